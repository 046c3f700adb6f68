// ChildProcess.cpp - what both systems' child runners share: the files that take the output.
#include "support/ChildProcess.h"
#include "support/CaptureFiles.h"

#include <fstream>
#include <iterator>

namespace PtIOLite::TestSupport {

std::string CaptureFiles::read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Describe(const ChildResult& result) {
    return "exit status " + std::to_string(result.status) + "\n--- standard output:\n" +
           result.out + "\n--- standard error:\n" + result.err;
}

} // namespace PtIOLite::TestSupport
