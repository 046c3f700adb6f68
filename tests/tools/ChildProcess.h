// ChildProcess.h - starts a program as a child process and collects its exit status and output.
#ifndef PTIOLITE_TESTS_TOOLS_CHILDPROCESS_H
#define PTIOLITE_TESTS_TOOLS_CHILDPROCESS_H

#include <filesystem>
#include <string>
#include <vector>

namespace tool_tests {

struct ChildResult {
    int status = -1;  // the exit status; 128 + the signal for a child killed by one
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error, byte for byte
};

// Runs program with the arguments in the folder workFolder, standard input empty, or the file
// input when one is named (a relative name is taken in the test's own folder). Arguments are
// byte strings: given to a POSIX child unchanged, and to a Windows child as UTF-16 decoded from
// them (a three-byte encoded surrogate stands for that lone surrogate). Throws std::runtime_error
// when the child cannot be started.
ChildResult RunChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& workFolder,
                     const std::filesystem::path& input = {});

} // namespace tool_tests

#endif // PTIOLITE_TESTS_TOOLS_CHILDPROCESS_H
