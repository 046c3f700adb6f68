// ModuleLoads.cpp, Windows: GetModuleFileNameW, LoadLibraryW and GetProcAddress.
#include "support/ModuleLoads.h"

namespace PtIOLite::TestSupport {

std::filesystem::path ProgramFolder() {
    wchar_t path[32768];
    const DWORD units = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
    if (units == 0 || units >= sizeof path / sizeof path[0])
        return {};
    return std::filesystem::path(path).parent_path();
}

HINSTANCE LoadBySearch(const WideChar* fileName) { return LoadLibraryW(fileName); }

HINSTANCE LoadByRelativePath(const std::filesystem::path& relativePath) {
    // A name without a separator would be searched for instead.
    const std::filesystem::path path =
        relativePath.has_parent_path() ? relativePath : std::filesystem::path(".") / relativePath;
    return LoadLibraryW(path.c_str());
}

void* FindFunction(HINSTANCE module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(module, name));
}

} // namespace PtIOLite::TestSupport
