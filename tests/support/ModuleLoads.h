// ModuleLoads.h - what the tests of the loader need from the system beyond the library's own module
// service: the program's own folder, loads that the loader must never make, and a function looked
// up by name. One implementation per system.
#ifndef PTIOLITE_TESTS_SUPPORT_MODULELOADS_H
#define PTIOLITE_TESTS_SUPPORT_MODULELOADS_H

#include <filesystem>

#include "PtIOLite.h"

namespace PtIOLite::TestSupport {

// The folder that holds the running program's file. Empty when the system does not tell.
std::filesystem::path ProgramFolder();

// Loads the library by its bare file name through the system's own search of folders, which the
// full-library loader must never use; null when the search does not find it.
HINSTANCE LoadBySearch(const WideChar* fileName);

// Loads the library by a path relative to the working folder, as a host may; null when that
// fails.
HINSTANCE LoadByRelativePath(const std::filesystem::path& relativePath);

// The address of the exported function of that name in module; null when it has none.
void* FindFunction(HINSTANCE module, const char* name);

} // namespace PtIOLite::TestSupport

#endif // PTIOLITE_TESTS_SUPPORT_MODULELOADS_H
