// ChildProcess.h - runs a program as a child process and collects its exit status and output.
#ifndef PTIOLITE_TESTS_SUPPORT_CHILDPROCESS_H
#define PTIOLITE_TESTS_SUPPORT_CHILDPROCESS_H

#include <filesystem>
#include <string>
#include <vector>

namespace PtIOLite::TestSupport {

struct ChildResult {
    int status = -1;  // the exit status; 128 + the signal for a POSIX child killed by one
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error, byte for byte
};

// Runs program with the arguments in the folder workFolder, standard input empty or, when input
// names one, that file (a relative name is taken in this process's folder), and waits for it to
// end. The arguments reach the child as the system keeps them: a path's bytes on POSIX, its
// UTF-16 units on Windows (lone surrogates included). The child gets this process's environment,
// with searchFolder put first in the list of folders that the system searches for libraries
// (LD_LIBRARY_PATH on POSIX, PATH on Windows) unless searchFolder is empty. Throws
// std::runtime_error when the child cannot be started or waited for.
ChildResult RunChild(const std::filesystem::path& program,
                     const std::vector<std::filesystem::path>& arguments,
                     const std::filesystem::path& workFolder,
                     const std::filesystem::path& searchFolder = {},
                     const std::filesystem::path& input = {});

// The status and both outputs in a few lines, for the message of a failed expectation.
std::string Describe(const ChildResult& result);

} // namespace PtIOLite::TestSupport

#endif // PTIOLITE_TESTS_SUPPORT_CHILDPROCESS_H
