// ChildProcess.cpp, Windows: CreateProcessW with inherited handles on the capture files and an
// environment block of its own.
#include "support/ChildProcess.h"
#include "support/CaptureFiles.h"

#include <windows.h>

#include <cwchar>
#include <stdexcept>
#include <string>

namespace PtIOLite::TestSupport {

namespace {

// One argument quoted so that the child's C runtime (and CommandLineToArgvW) splits it out again
// unchanged: backslashes are doubled only where they stand before a double quote or the closing
// quote.
std::wstring Quote(const std::wstring& argument) {
    // An empty argument falls through to the quoting and comes out as two double quotes; left bare
    // it would vanish from the command line and shift the arguments after it.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a double quote, n backslashes become 2n + 1: the pairs stand for the n themselves
        // and the odd one escapes the quote. Before any other character they are literal and keep
        // their number.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    // These stand before the closing quote, so "C:\my dir\" ends in two backslashes; a single one
    // would escape that quote and join the next argument on.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// The environment block: every variable but PATH as it is, PATH with searchFolder first.
std::wstring EnvironmentBlock(const std::filesystem::path& searchFolder) {
    std::wstring block;
    std::wstring searchList = searchFolder.native();
    wchar_t* environment = GetEnvironmentStringsW();
    // Each entry ends with a null and an empty entry ends the block, which is what stops the loop.
    for (const wchar_t* entry = environment; *entry != 0; entry += std::wcslen(entry) + 1) {
        // Windows ignores letter case in variable names and often spells this one "Path".
        // Comparing the "=" too keeps PATHEXT out of the match.
        if (_wcsnicmp(entry, L"PATH=", 5) == 0) {
            searchList += L';';
            searchList += entry + 5;
            continue;
        }
        block += entry;
        block += L'\0';
    }
    FreeEnvironmentStringsW(environment);
    block += L"PATH=" + searchList;
    block += L'\0';
    // The second null is the empty entry that ends the block.
    block += L'\0';
    return block;
}

// Closes its handle at the end of the scope, also when an exception leaves it. CreateFileW reports
// failure as INVALID_HANDLE_VALUE, which must not be closed. A copy would close the same handle
// twice.
struct Handle {
    HANDLE handle;
    ~Handle() {
        if (handle != INVALID_HANDLE_VALUE && handle != nullptr)
            CloseHandle(handle);
    }
};

// The TRUE in the attributes marks the handle inheritable; without it the child could not use it
// as a standard stream.
HANDLE Inheritable(const std::wstring& path, DWORD access, DWORD creation) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                       creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

// Waits for the child without a time limit. An empty input gives the child NUL to read, and an
// empty searchFolder leaves it this process's environment. Failures to open, start or wait throw
// std::runtime_error; a nonzero exit code is only reported in the result.
ChildResult RunChild(const std::filesystem::path& program,
                     const std::vector<std::filesystem::path>& arguments,
                     const std::filesystem::path& workFolder,
                     const std::filesystem::path& searchFolder,
                     const std::filesystem::path& input) {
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
        for (const std::filesystem::path& argument : arguments)
            commandLine += L" " + Quote(argument.native());
        std::wstring environment;
        if (!searchFolder.empty())
            environment = EnvironmentBlock(searchFolder);

        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // Without this flag the three handles below are ignored.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in.handle;
        startup.hStdOutput = out.handle;
        startup.hStdError = err.handle;
        PROCESS_INFORMATION process{};
        // CreateProcessW may write into the command line, hence the mutable data(). The flag tells
        // it that the environment block is UTF-16.
        if (!CreateProcessW(program.native().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                            CREATE_UNICODE_ENVIRONMENT,
                            environment.empty() ? nullptr : environment.data(),
                            workFolder.native().c_str(), &startup, &process))
            throw std::runtime_error("cannot start " + program.string() + ": error " +
                                     std::to_string(GetLastError()));
        Handle processHandle{process.hProcess};
        Handle threadHandle{process.hThread};
        DWORD code = 0;
        if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(process.hProcess, &code))
            throw std::runtime_error("cannot wait for " + program.string());
        // Codes above INT_MAX turn negative: 0xC0000005 becomes -1073741819.
        result.status = static_cast<int>(code);
    }
    // Read after the child has ended and the block above has closed this process's handles on the
    // files.
    result.out = CaptureFiles::read(capture.out);
    result.err = CaptureFiles::read(capture.err);
    return result;
}

} // namespace PtIOLite::TestSupport
