// CaptureFiles.h - the files that take a child's standard output and error, for the child runners
// of both systems.
#ifndef PTIOLITE_TESTS_SUPPORT_CAPTUREFILES_H
#define PTIOLITE_TESTS_SUPPORT_CAPTUREFILES_H

#include "fixture/TempFolder.h"

#include <filesystem>
#include <string>

namespace PtIOLite::TestSupport {

// Output goes to files rather than pipes: nothing can block, however much the child writes, and
// nothing that the child leaves running can hold the caller's pipe. They lie in a folder of their
// own, unique to this process, so that runs at once cannot meet.
struct CaptureFiles {
    Fixture::TempFolder folder;
    std::filesystem::path out = folder.path() / "child.out";
    std::filesystem::path err = folder.path() / "child.err";

    // The file's bytes; empty when it cannot be read.
    static std::string read(const std::filesystem::path& file);
};

} // namespace PtIOLite::TestSupport

#endif // PTIOLITE_TESTS_SUPPORT_CAPTUREFILES_H
