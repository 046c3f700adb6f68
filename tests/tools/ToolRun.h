// ToolRun.h - runs a tool as a child process with its arguments written as a person types them.
#ifndef PTIOLITE_TESTS_TOOLS_TOOLRUN_H
#define PTIOLITE_TESTS_TOOLS_TOOLRUN_H

#include "support/ChildProcess.h"

#ifdef _WIN32
#include "common/Unicode.h"
#endif

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace PtIOLite::TestSupport {

// Runs tool in workFolder, its standard input empty or the file input. The arguments are byte
// strings: given to a POSIX child unchanged, and to
// a Windows child as the UTF-16 decoded from them (a three-byte encoded surrogate stands for that
// lone surrogate), which is how the tests name files that only one system can hold. Throws
// std::runtime_error when an argument is no such text or the tool cannot be started.
inline ChildResult RunTool(const std::filesystem::path& tool,
                           const std::vector<std::string>& arguments,
                           const std::filesystem::path& workFolder,
                           const std::filesystem::path& input = {}) {
    std::vector<std::filesystem::path> native;
    for (const std::string& argument : arguments) {
#ifdef _WIN32
        std::wstring wide;
        if (!PtIOLite::Tools::DecodeUtf8(argument, wide, PtIOLite::Tools::Utf8Decoding::KeepSurrogates))
            throw std::runtime_error("argument is not UTF-8: " + argument);
        native.emplace_back(wide);
#else
        native.emplace_back(argument);
#endif
    }
    return RunChild(tool, native, workFolder, {}, input);
}

} // namespace PtIOLite::TestSupport

#endif // PTIOLITE_TESTS_TOOLS_TOOLRUN_H
