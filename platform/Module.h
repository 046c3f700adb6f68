// Module.h - platform layer service: find, locate and load the modules (shared libraries) of the
// process, for the loader of the full library.
#ifndef PTIOLITE_PLATFORM_MODULE_H
#define PTIOLITE_PLATFORM_MODULE_H

#include "PtIOLiteTypes.h"

#include <cstddef>

namespace Norvane::Plotrane::PAL::Module {

using PtIOLite::WideChar;

// A module of the process. Windows: the module's HINSTANCE. POSIX: the handle that dlopen gives
// for it. Null means "no module".
using Handle = HINSTANCE;

// Room of a path buffer in UTF-16 units, the terminator included: the longest path this service
// handles has PathCapacity - 1 units. The same rule holds on both targets; on POSIX it is applied
// to the UTF-16 length of the UTF-8 path, so that one path fits on one target exactly when it
// fits on the other.
constexpr std::size_t PathCapacity = 260;

// A zero-terminated UTF-16 path of at most PathCapacity - 1 units. Starts empty.
struct PathBuffer {
    WideChar units[PathCapacity] = {};
};

// The module loaded in the process whose file name (the last path element) is fileName, letter
// case ignored (ASCII letters on POSIX; the system's rule on Windows), from whatever folder it
// was loaded. On POSIX a file name that carries a version after it also matches: "libx.so" finds
// "libx.so.1" and "libx.so.1.0.0", the names under which shared libraries are linked and
// installed there. Adds no reference to the module. Null when no such module is loaded (and on
// POSIX for a name of PathCapacity units or more, or with a lone surrogate).
Handle FindLoaded(const WideChar* fileName) noexcept;

// The full path of the file of a loaded module, into path, also when the module was loaded by a
// relative path. False, with path emptied, when the path cannot be obtained, does not fit
// PathCapacity, or (POSIX) is not valid UTF-8.
bool ModuleFilePath(Handle module, PathBuffer& path) noexcept;

// Cuts the last element (the file name) and its separator off path, leaving the folder; a root
// folder keeps its separator. False, with path unchanged, when there was nothing to cut.
bool RemoveFileName(PathBuffer& path) noexcept;

// The room rule of AppendFileName on every target: whether a folder of folderUnits units, one
// separator when needsSeparator, and a file name of nameUnits units fit a PathBuffer.
constexpr bool AppendedPathFits(std::size_t folderUnits, bool needsSeparator,
                                std::size_t nameUnits) noexcept {
    return nameUnits <= PathCapacity - 1 &&
           folderUnits + (needsSeparator ? 1 : 0) + nameUnits <= PathCapacity - 1;
}

// Appends one separator and fileName to the folder in path. False, with path unchanged, when the
// result would not fit PathCapacity.
bool AppendFileName(PathBuffer& path, const WideChar* fileName) noexcept;

// Loads the module from the full path, never searching any list of folders; the module's own
// dependencies are looked for first in its own folder (Windows: LOAD_WITH_ALTERED_SEARCH_PATH;
// POSIX: through the run path $ORIGIN that such a module carries, see LoadFullLibrary). The
// reference the load takes is kept: the module stays loaded. Null when path is not a full path
// (a bare or relative name is refused), is longer than PathCapacity - 1 units, or the module
// cannot be loaded.
Handle LoadByPath(const WideChar* path) noexcept;

} // namespace Norvane::Plotrane::PAL::Module

#endif // PTIOLITE_PLATFORM_MODULE_H
