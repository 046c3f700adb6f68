// Platform.cpp - the Windows and the POSIX side of Platform.h, the tools' only platform test.
#include "common/Platform.h"

#include "common/Unicode.h"

#include <cerrno>
#include <system_error>
#include <utility>

namespace PtIOLite::Tools {

namespace {

constexpr const char* NotARegularFile = "not a regular file";

FileCheck Failed(FileCheck::Outcome outcome, std::string reason) {
    return FileCheck{outcome, std::move(reason)};
}

std::FILE* OpenForReading(const std::string& name);  // each platform's below

} // namespace

bool ReadWholeFile(const std::string& name, std::string& content, std::string& reason) {
    const bool standardInput = name == "-";
    errno = 0;
    std::FILE* file = standardInput ? stdin : OpenForReading(name);
    if (file == nullptr) {
        reason = std::generic_category().message(errno);
        return false;
    }
    if (standardInput)
        MakeBinary(file);
    content.clear();
    char buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, count);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    if (!standardInput)
        std::fclose(file);
    if (failed) {
        reason = error != 0 ? std::generic_category().message(error) : "the read failed";
        return false;
    }
    return true;
}

} // namespace PtIOLite::Tools

#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <windows.h>

namespace PtIOLite::Tools {

std::vector<std::string> CommandLineArguments(int, char**) {
    // The narrow argv of a Windows program holds the arguments in the ANSI code page, which loses
    // every character outside it; the wide command line holds them as they were given.
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return arguments;
    try {
        for (int i = 1; i < count; ++i)
            arguments.push_back(EncodeUtf8(wide[i], wcslen(wide[i]), LoneSurrogates::Keep));
    } catch (...) {
        LocalFree(wide);
        throw;
    }
    LocalFree(wide);
    return arguments;
}

std::filesystem::path NativePath(const std::string& name) {
    // Names come from CommandLineArguments or NameOf, so they always decode.
    std::wstring wide;
    DecodeUtf8(name, wide, Utf8Decoding::KeepSurrogates);
    return std::filesystem::path(wide);
}

std::string NameOf(const std::filesystem::path& path) {
    return EncodeUtf8(path.native(), LoneSurrogates::Keep);
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

namespace {

bool IsWideSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// Where the element that begins at at ends: at the next separator or the end.
std::size_t ElementEnd(const std::wstring& path, std::size_t at) {
    while (at < path.size() && !IsWideSeparator(path[at]))
        ++at;
    return at;
}

// The system's own full path of a name, or nothing where it gives none. It resolves what only it
// knows: the current folder, the current drive of "\x", a drive's own current folder for "X:x",
// and under Wine a name that begins with '/' as the host's path.
std::wstring SystemFullPath(const std::wstring& name) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        // The length without the terminator, or the room needed with it when there is too little.
        const DWORD length =
            GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return {};
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

// The long form's root of an absolute path ("\\?\X:", "\\?\UNC\server\share", or the
// system's form as it is), and where the elements after it begin. False for a path that has no
// such root: a relative one, one rooted on the current drive, a share without its share name.
bool LongRoot(const std::wstring& path, std::wstring& root, std::size_t& rest) {
    const auto share = [&](std::size_t server, const std::wstring& prefix) {
        const std::size_t serverEnd = ElementEnd(path, server);
        const std::size_t shareEnd = ElementEnd(path, serverEnd + 1);
        if (serverEnd == server || serverEnd >= path.size() || shareEnd == serverEnd + 1)
            return false;
        root = prefix + path.substr(server, serverEnd - server) + L'\\' +
               path.substr(serverEnd + 1, shareEnd - serverEnd - 1);
        rest = shareEnd;
        return true;
    };
    if (path.size() >= 3 && path[1] == L':' && IsWideSeparator(path[2])) {
        root = L"\\\\?\\" + path.substr(0, 2);
        rest = 2;
        return true;
    }
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return share(8, L"\\\\?\\UNC\\");
    if (path.rfind(L"\\\\?\\", 0) == 0) {  // a drive or a volume in the system's own form
        rest = ElementEnd(path, 4);
        root = path.substr(0, rest);
        return true;
    }
    if (path.size() >= 2 && IsWideSeparator(path[0]) && IsWideSeparator(path[1]))
        return share(2, L"\\\\?\\UNC\\");
    return false;
}

// Appends the elements of path from at, resolved as the system resolves them: empty and "."
// elements dropped, ".." taking back the element before it, never the root. Every other element
// is kept as written: the system then takes it so, where its own reading would strip a trailing
// dot or space and take a device's name for the device.
void AppendElements(const std::wstring& path, std::size_t at,
                    std::vector<std::wstring>& elements) {
    while (at < path.size()) {
        const std::size_t end = ElementEnd(path, at);
        const std::wstring_view element(path.data() + at, end - at);
        if (element == L"..") {
            if (!elements.empty())
                elements.pop_back();
        } else if (!element.empty() && element != L".") {
            elements.emplace_back(element);
        }
        at = end + 1;
    }
}

std::wstring LongForm(const std::wstring& name) {
    // Already the system's own form ("\\?\", "\\.\" for a device such as a named pipe, "\\??\").
    if (name.size() >= 4 && IsWideSeparator(name[0]) && IsWideSeparator(name[1]) &&
        (name[2] == L'?' || name[2] == L'.') && IsWideSeparator(name[3]))
        return name;
    if (name.rfind(L"\\??\\", 0) == 0 || name.empty())
        return name;
    const bool drive = name.size() >= 2 && name[1] == L':';
    if (!drive && ElementEnd(name, 0) == name.size() &&
        SystemFullPath(name).rfind(L"\\\\.\\", 0) == 0)
        return name;  // a device as the system reads it, named alone ("NUL", "CON")

    std::wstring root;
    std::size_t rest = 0;
    std::vector<std::wstring> elements;
    if (!LongRoot(name, root, rest)) {
        if (name.size() >= 2 && IsWideSeparator(name[0]) && IsWideSeparator(name[1]))
            return name;  // a share without its share name: no long form names it
        // Relative to the current folder, to the current drive's root ("\x") or to a drive's
        // own current folder ("X:x"): the system tells where that is.
        rest = IsWideSeparator(name[0]) ? 1 : drive ? 2 : 0;
        const std::wstring base = SystemFullPath(rest > 0 ? name.substr(0, rest) : L".");
        std::size_t baseRest = 0;
        if (base.empty() || !LongRoot(base, root, baseRest))
            return name;
        AppendElements(base, baseRest, elements);
    }
    AppendElements(name, rest, elements);
    std::wstring path = std::move(root);
    for (const std::wstring& element : elements)
        path.append(1, L'\\').append(element);
    if (elements.empty())
        path += L'\\';
    return path;
}

} // namespace

std::wstring LongPath(const std::string& name) { return LongForm(NativePath(name).native()); }

bool IsFolder(const std::string& name) {
    const DWORD attributes = GetFileAttributesW(LongPath(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

std::FILE* OpenForReading(const std::string& name) {
    return _wfopen(LongPath(name).c_str(), L"rb");
}

} // namespace

void MakeBinary(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

namespace {

// The system's reason for an error code, in the C library's words where the two systems mean the
// same thing, so that a message reads the same on both.
std::string SystemReason(DWORD error) {
    switch (error) {
    case ERROR_SUCCESS:
        return "the system gave no reason";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return std::generic_category().message(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return std::generic_category().message(EACCES);
    case ERROR_TOO_MANY_OPEN_FILES:
        return std::generic_category().message(EMFILE);
    default:
        return std::system_category().message(static_cast<int>(error));
    }
}

} // namespace

std::string SystemErrorText(int code) { return SystemReason(static_cast<DWORD>(code)); }

namespace {

// Closes a folder's listing on every path.
struct FolderSearch {
    HANDLE handle;
    ~FolderSearch() {
        if (handle != INVALID_HANDLE_VALUE)
            FindClose(handle);
    }
};

FolderEntry::Type TypeOf(const WIN32_FIND_DATAW& found) {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return FolderEntry::File;  // a link to a file is read as the file it leads to
    // A symbolic link or a junction stands for another name; a folder that merely carries a
    // reparse point (one whose files a cloud service keeps) is a folder. Wine lists a link to a
    // folder without its tag: taken as a link, so that no link makes a cycle.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (found.dwReserved0 == 0 || IsReparseTagNameSurrogate(found.dwReserved0)))
        return FolderEntry::LinkedFolder;
    return FolderEntry::Folder;
}

} // namespace

bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries, std::string& reason) {
    std::wstring pattern = LongPath(folder);
    if (pattern.empty() || !IsWideSeparator(pattern.back()))
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    const FolderSearch search{FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                               FindExSearchNameMatch, nullptr,
                                               FIND_FIRST_EX_LARGE_FETCH)};
    if (search.handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return true;  // not even "." and "..": the root of an empty drive
        reason = SystemReason(error);
        return false;
    }
    do {
        const std::wstring_view leaf(found.cFileName);
        if (leaf != L"." && leaf != L"..")
            entries.push_back({EncodeUtf8(leaf.data(), leaf.size(), LoneSurrogates::Keep),
                               TypeOf(found)});
    } while (FindNextFileW(search.handle, &found));
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES) {
        reason = SystemReason(error);
        return false;
    }
    return true;
}

FileCheck CheckRegularFile(const std::string& name) {
    // A plain open neither waits for a pipe's other end nor takes a lock of its own.
    const std::wstring path = LongPath(name);
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Only a named pipe is busy: its one instance serves another reader.
        if (error == ERROR_PIPE_BUSY)
            return Failed(FileCheck::CannotOpen, NotARegularFile);
        // A folder opens only for its attributes, and is refused here as access to a file.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return Failed(FileCheck::Folder, {});
        return Failed(FileCheck::CannotOpen, SystemReason(error));
    }
    FileCheck check;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        check = Failed(FileCheck::CannotOpen, NotARegularFile);
    } else {
        char first = 0;
        DWORD count = 0;
        if (!ReadFile(file, &first, 1, &count, nullptr))
            check = Failed(FileCheck::CannotRead, SystemReason(GetLastError()));
    }
    CloseHandle(file);
    return check;
}

bool IsTerminal(std::FILE* stream) {
    // _isatty is also true for the NUL device; only a console answers GetConsoleMode.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

namespace {

// Puts the console's output code page back when the program ends.
struct ConsoleCodePage {
    UINT saved = 0;
    ~ConsoleCodePage() {
        if (saved != 0)
            SetConsoleOutputCP(saved);
    }
};

} // namespace

void UseUtf8Output() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    static ConsoleCodePage restore;
    const UINT current = GetConsoleOutputCP();
    if (current != 0 && current != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        restore.saved = current;
}

} // namespace PtIOLite::Tools

#else

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PtIOLite::Tools {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::filesystem::path NativePath(const std::string& name) { return std::filesystem::path(name); }

std::string NameOf(const std::filesystem::path& path) { return path.native(); }

bool IsSeparator(char c) { return c == '/'; }

bool IsFolder(const std::string& name) {
    std::error_code error;
    return std::filesystem::is_directory(name, error);
}

std::string SystemErrorText(int code) {
    return code != 0 ? std::generic_category().message(code) : "the system gave no reason";
}

namespace {

std::FILE* OpenForReading(const std::string& name) { return std::fopen(name.c_str(), "rb"); }

} // namespace

void MakeBinary(std::FILE*) {}

FileCheck CheckRegularFile(const std::string& name) {
    // Without O_NONBLOCK the open of a FIFO waits for a writer; a terminal must not become the
    // controlling one.
    const int file = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0)
        return Failed(FileCheck::CannotOpen, std::generic_category().message(errno));
    FileCheck check;
    struct stat status {};
    if (::fstat(file, &status) != 0) {
        check = Failed(FileCheck::CannotOpen, std::generic_category().message(errno));
    } else if (S_ISDIR(status.st_mode)) {
        check = Failed(FileCheck::Folder, {});
    } else if (!S_ISREG(status.st_mode)) {
        check = Failed(FileCheck::CannotOpen, NotARegularFile);
    } else {
        char first = 0;
        ssize_t count = 0;
        do
            count = ::read(file, &first, 1);
        while (count < 0 && errno == EINTR);
        if (count < 0)
            check = Failed(FileCheck::CannotRead, std::generic_category().message(errno));
    }
    ::close(file);
    return check;
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

void UseUtf8Output() {}

} // namespace PtIOLite::Tools

#endif
