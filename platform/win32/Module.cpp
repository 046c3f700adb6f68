// Module service, Win32 implementation: the system's module list and loader, and the shell's path
// functions.
#include "platform/Module.h"

#include <shlwapi.h>

#include <string>

namespace Norvane::Plotrane::PAL::Module {
namespace {

std::size_t Length(const WideChar* text) noexcept {
    return std::char_traits<WideChar>::length(text);
}

// A drive letter with its root ("C:\...") or a network share ("\\server\..."); a name that leans
// on the current drive or folder is none.
bool IsFullPath(const WideChar* path) noexcept {
    const bool letter =
        (path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z');
    return (letter && path[1] == L':' && path[2] == L'\\') ||
           (path[0] == L'\\' && path[1] == L'\\');
}

} // namespace

Handle FindLoaded(const WideChar* fileName) noexcept {
    // The system matches the file name against its module list with letter case ignored, and
    // takes no reference.
    return GetModuleHandleW(fileName);
}

bool ModuleFilePath(Handle module, PathBuffer& path) noexcept {
    path.units[0] = 0;
    if (module == nullptr)
        return false;
    const DWORD units = GetModuleFileNameW(module, path.units, PathCapacity);
    // A path that does not fit comes back cut short, with the full room as its length: no use.
    if (units == 0 || units >= PathCapacity) {
        path.units[0] = 0;
        return false;
    }
    return true;
}

bool RemoveFileName(PathBuffer& path) noexcept { return PathRemoveFileSpecW(path.units) != FALSE; }

bool AppendFileName(PathBuffer& path, const WideChar* fileName) noexcept {
    // The room is checked here, by the same rule as on the other targets, instead of leaving it to
    // the shell function's own limit.
    const std::size_t units = Length(path.units);
    if (!AppendedPathFits(units, units > 0 && path.units[units - 1] != L'\\', Length(fileName)))
        return false;
    PathBuffer appended = path;
    if (PathAppendW(appended.units, fileName) == FALSE)
        return false;
    path = appended;
    return true;
}

Handle LoadByPath(const WideChar* path) noexcept {
    // Only a full path: the system searches its folder list for a bare or relative name.
    if (!IsFullPath(path) || Length(path) > PathCapacity - 1)
        return nullptr;
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

} // namespace Norvane::Plotrane::PAL::Module
