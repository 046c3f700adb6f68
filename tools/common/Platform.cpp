// Platform.cpp - the Windows and the POSIX side of Platform.h, the tools' only platform test.
#include "common/Platform.h"

#include "common/Unicode.h"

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

#include <unistd.h>

namespace PtIOLite::Tools {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::filesystem::path NativePath(const std::string& name) { return std::filesystem::path(name); }

std::string NameOf(const std::filesystem::path& path) { return path.native(); }

bool IsSeparator(char c) { return c == '/'; }

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

void UseUtf8Output() {}

} // namespace PtIOLite::Tools

#endif
