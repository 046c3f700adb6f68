// System.h - what the bridge's scenario tests need from the operating system beyond the library's
// own module service: child processes, the program's own folder, a load by the system's search and
// a function looked up by name. One implementation per target, picked by CMake.
#ifndef PTIOLITE_TESTS_BRIDGE_SYSTEM_H
#define PTIOLITE_TESTS_BRIDGE_SYSTEM_H

#include <filesystem>
#include <vector>

#include "PtIOLite.h"

namespace PtIOLiteTest {

// The folder that holds the running program's file. Empty when the system does not tell.
std::filesystem::path ProgramFolder();

// Runs program with args in the working folder, waits for it to end and gives its exit code; -1
// when it could not be started or did not end by itself. The child gets this process's
// environment, with searchFolder put first in the list of folders the system searches for
// libraries (LD_LIBRARY_PATH on Linux, PATH on Windows) unless searchFolder is empty.
int RunChild(const std::filesystem::path& program, const std::vector<std::filesystem::path>& args,
             const std::filesystem::path& workingFolder, const std::filesystem::path& searchFolder);

// Loads the library by its bare file name through the system's own search of folders, which the
// full-library loader must never use; null when the search does not find it.
HINSTANCE LoadBySearch(const PtIOLite::WideChar* fileName);

// Loads the library by a path relative to the working folder, as a host may; null when that
// fails.
HINSTANCE LoadByRelativePath(const std::filesystem::path& relativePath);

// The address of the exported function of that name in module; null when it has none.
void* FindFunction(HINSTANCE module, const char* name);

} // namespace PtIOLiteTest

#endif // PTIOLITE_TESTS_BRIDGE_SYSTEM_H
