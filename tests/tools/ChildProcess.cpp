// ChildProcess.cpp - the Windows and the POSIX way of running a child with captured output.
#include "ChildProcess.h"

#include "fixture/TempFolder.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tool_tests {

namespace {

// Output goes to files rather than pipes: nothing can block, however much the child writes. They
// lie in a folder of their own, unique to this process, so that runs at once cannot meet.
struct CaptureFiles {
    // Declared before the two paths because members are initialised in order of declaration and
    // both paths are built from folder.path().
    PtIOLite::Fixture::TempFolder folder;
    std::filesystem::path out = folder.path() / "child.out";
    std::filesystem::path err = folder.path() / "child.err";
};

// Binary mode keeps line ends as the child wrote them. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

} // namespace tool_tests

#ifdef _WIN32

#include "common/Unicode.h"

#include <windows.h>

namespace tool_tests {

namespace {

std::wstring Wide(const std::string& text) {
    std::wstring wide;
    if (!PtIOLite::Tools::DecodeUtf8(text, wide, PtIOLite::Tools::Utf8Decoding::KeepSurrogates))
        throw std::runtime_error("argument is not UTF-8: " + text);
    return wide;
}

// One argument quoted so that CommandLineToArgvW gives it back unchanged: backslashes are
// doubled only where they stand before a double quote or the closing quote.
std::wstring Quote(const std::wstring& argument) {
    // An empty argument must take the quoted way, or it would vanish from the command line.
    // Backslashes alone need no quotes, since they are literal unless a double quote follows.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // The held-back backslashes are written once the next character is known. Before a quote,
        // a\"b has one of them and gets 1 * 2 + 1 = 3, the last one escaping the quote; before any
        // other character the count stays as it is.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// Closes its handle at the end of the scope, also when an exception leaves it. Build it in place
// and do not copy it: a copy would close the same handle twice.
struct Handle {
    HANDLE handle;
    ~Handle() {
        if (handle != INVALID_HANDLE_VALUE && handle != nullptr)
            CloseHandle(handle);
    }
};

HANDLE Inheritable(const std::wstring& path, DWORD access, DWORD creation) {
    // TRUE marks the handle as inheritable; CreateProcessW below passes on only handles marked so.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                       creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

ChildResult RunChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& workFolder, const std::filesystem::path& input) {
    CaptureFiles capture;
    ChildResult result;
    {
        Handle in{Inheritable(input.empty() ? std::wstring(L"NUL") : input.native(), GENERIC_READ,
                              OPEN_EXISTING)};
        Handle out{Inheritable(capture.out.native(), GENERIC_WRITE, CREATE_ALWAYS)};
        Handle err{Inheritable(capture.err.native(), GENERIC_WRITE, CREATE_ALWAYS)};
        if (in.handle == INVALID_HANDLE_VALUE || out.handle == INVALID_HANDLE_VALUE ||
            err.handle == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot open the input or create the capture files");

        std::wstring commandLine = Quote(program.native());
        for (const std::string& argument : arguments)
            commandLine += L" " + Quote(Wide(argument));

        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in.handle;
        startup.hStdOutput = out.handle;
        startup.hStdError = err.handle;
        PROCESS_INFORMATION process{};
        // The command line goes in as data() because CreateProcessW may write into that buffer, so
        // it must be a modifiable string.
        if (!CreateProcessW(program.native().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                            0, nullptr, workFolder.native().c_str(), &startup, &process))
            throw std::runtime_error("cannot start " + program.string());
        Handle processHandle{process.hProcess};
        Handle threadHandle{process.hThread};
        // The wait has no time limit and must come first: the exit code of a process still running
        // reads as STILL_ACTIVE.
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        // Codes above the range of int turn negative: 0xC0000005 becomes -1073741819.
        result.status = static_cast<int>(code);
    }
    // The block above has closed this process's handles, and the child has ended.
    result.out = ReadAll(capture.out);
    result.err = ReadAll(capture.err);
    return result;
}

} // namespace tool_tests

#else

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace tool_tests {

ChildResult RunChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& workFolder, const std::filesystem::path& input) {
    CaptureFiles capture;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                     O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, capture.out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, capture.err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order they were added, so the change of folder comes after the
    // opens; placed earlier, it would make a relative input name resolve in workFolder.
    posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str());

    // argv will point into these strings, so texts must be complete before the pointers are taken
    // and must outlive the spawn.
    std::vector<std::string> texts{program.string()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    // The result is itself the error number, with zero for success; errno is not the place to
    // look.
    const int started = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        throw std::runtime_error("cannot start " + program.string());
    int wait = 0;
    // A signal handled by this process can interrupt the wait, which is then simply repeated.
    // Success also reaps the child, so no zombie stays behind.
    while (waitpid(child, &wait, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("cannot wait for " + program.string());
    }

    ChildResult result;
    // Without WUNTRACED the wait ends only for a finished child, so one that did not exit was
    // killed: exit(3) gives 3, SIGKILL gives 128 + 9 = 137.
    result.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
    result.out = ReadAll(capture.out);
    result.err = ReadAll(capture.err);
    return result;
}

} // namespace tool_tests

#endif
