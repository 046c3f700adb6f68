// Arguments.h - the Python arguments of the module's functions, checked and turned into what the
// library takes.
#ifndef PTIOLITE_PYTHON_ARGUMENTS_H
#define PTIOLITE_PYTHON_ARGUMENTS_H

#include <PtIOLite.h>

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

namespace PtIOLite::Python {

// The file name that a str, bytes or os.PathLike stands for, as the bytes the system takes (a
// str is encoded as os.fsencode encodes it). Raises TypeError for any other object and
// ValueError for a str that no file name encodes or a name holding a NUL.
std::string FileName(pybind11::handle path);

// A file name as the library takes it: in UTF-16 when its bytes are UTF-8; otherwise (only on
// POSIX, where a name is bytes) as the bytes alone, which the facts by a system name open as
// they are.
struct LibraryName {
    std::string bytes;
    bool utf16 = false;
    WideString path;  // when utf16
};

// The library's name for a query that opens the file. Raises ValueError on Windows when the
// name is not UTF-8: the library cannot be given it, and "false" would be an answer it never
// gave.
LibraryName LibraryNameOf(std::string name);

// The name in UTF-16 for the extension test, which does not open the file: ill-formed bytes
// become U+FFFD, as when qdrinfo looks for drawings in a folder and as the facts of a system
// name or of bytes read it.
WideString ExtensionPath(const std::string& name);

// A property id: an int (or an object with __index__) from 0 to 4294967295. Raises TypeError for
// any other object, ValueError for an int outside that range, and whatever __index__ raises.
std::uint32_t PropertyId(pybind11::handle id);

} // namespace PtIOLite::Python

#endif // PTIOLITE_PYTHON_ARGUMENTS_H
