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

std::FILE* OpenForReading(const std::string& name) {
    return _wfopen(NativePath(name).c_str(), L"rb");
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

FileCheck CheckRegularFile(const std::string& name) {
    // A plain open neither waits for a pipe's other end nor takes a lock of its own.
    const HANDLE file =
        CreateFileW(NativePath(name).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Only a named pipe is busy: its one instance serves another reader.
        if (error == ERROR_PIPE_BUSY)
            return Failed(FileCheck::CannotOpen, NotARegularFile);
        // A folder opens only for its attributes, and is refused here as access to a file.
        const DWORD attributes = GetFileAttributesW(NativePath(name).c_str());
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
