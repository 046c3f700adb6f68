// System services of the bridge's scenario tests, Win32 implementation: CreateProcessW with an
// environment block of its own, GetModuleFileNameW, LoadLibraryW and GetProcAddress.
#include "bridge/System.h"

#include <cwchar>
#include <string>

namespace PtIOLiteTest {
namespace {

// One argument as the C runtime of the child splits the command line again: quoted, with the
// backslashes before a quote doubled.
void AppendArgument(std::wstring& line, const std::wstring& arg) {
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t unit : arg) {
        if (unit == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(unit == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += unit;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

} // namespace

std::filesystem::path ProgramFolder() {
    wchar_t path[32768];
    const DWORD units = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
    if (units == 0 || units >= sizeof path / sizeof path[0])
        return {};
    return std::filesystem::path(path).parent_path();
}

int RunChild(const std::filesystem::path& program, const std::vector<std::filesystem::path>& args,
             const std::filesystem::path& workingFolder,
             const std::filesystem::path& searchFolder) {
    std::wstring line;
    AppendArgument(line, program.native());
    for (const auto& arg : args) {
        line += L' ';
        AppendArgument(line, arg.native());
    }

    // The environment block: every variable but PATH as it is, PATH with searchFolder first.
    std::wstring block;
    std::wstring searchList = searchFolder.native();
    wchar_t* environment = GetEnvironmentStringsW();
    for (const wchar_t* entry = environment; *entry != 0; entry += std::wcslen(entry) + 1) {
        const bool isPath = _wcsnicmp(entry, L"PATH=", 5) == 0;
        if (isPath && !searchFolder.empty()) {
            searchList += L';';
            searchList += entry + 5;
            continue;
        }
        block += entry;
        block += L'\0';
    }
    FreeEnvironmentStringsW(environment);
    if (!searchFolder.empty()) {
        block += L"PATH=" + searchList;
        block += L'\0';
    }
    block += L'\0';

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT, block.data(), workingFolder.c_str(), &startup,
                        &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(process.hProcess, &code) != FALSE;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended ? static_cast<int>(code) : -1;
}

HINSTANCE LoadBySearch(const PtIOLite::WideChar* fileName) { return LoadLibraryW(fileName); }

HINSTANCE LoadByRelativePath(const std::filesystem::path& relativePath) {
    // A name without a separator would be searched for instead.
    const std::filesystem::path path =
        relativePath.has_parent_path() ? relativePath : std::filesystem::path(".") / relativePath;
    return LoadLibraryW(path.c_str());
}

void* FindFunction(HINSTANCE module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(module, name));
}

} // namespace PtIOLiteTest
