// ModuleLoads.cpp, POSIX: /proc for the program's own file, dlopen and dlsym.
#include "support/ModuleLoads.h"

#include <dlfcn.h>

#include <string>
#include <system_error>

namespace PtIOLite::TestSupport {

std::filesystem::path ProgramFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

HINSTANCE LoadBySearch(const WideChar* fileName) {
    std::string name;
    for (const WideChar* unit = fileName; *unit != 0; ++unit)
        name += static_cast<char>(*unit); // the library's names are ASCII
    return static_cast<HINSTANCE>(dlopen(name.c_str(), RTLD_NOW));
}

HINSTANCE LoadByRelativePath(const std::filesystem::path& relativePath) {
    // A name without a separator would be searched for instead.
    const std::filesystem::path path =
        relativePath.has_parent_path() ? relativePath : std::filesystem::path(".") / relativePath;
    return static_cast<HINSTANCE>(dlopen(path.c_str(), RTLD_NOW));
}

void* FindFunction(HINSTANCE module, const char* name) {
    return dlsym(static_cast<void*>(module), name);
}

} // namespace PtIOLite::TestSupport
