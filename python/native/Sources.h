// Sources.h - the facts of a drawing that is no file of its own: bytes in memory, or a binary file
// object that can seek.
#ifndef PTIOLITE_PYTHON_SOURCES_H
#define PTIOLITE_PYTHON_SOURCES_H

#include <pybind11/pybind11.h>

namespace PtIOLite::Python {

// True for an object to be read as a binary file object rather than named as a path: it is no
// str, bytes or os.PathLike, and has seek and readinto or read.
bool IsFileObject(pybind11::handle object);

// The facts dict of the bytes of data (any object of the buffer protocol whose bytes lie in one
// piece: bytes, bytearray, memoryview, mmap), held for the call and decoded with the interpreter
// lock released. name (a path, or None for none) gives the extension and the path field.
pybind11::dict FactsOfBuffer(pybind11::handle data, pybind11::handle name);

// The facts dict of the drawing that a binary file object holds from its offset 0, read through
// its readinto (or read) and seek, which are called with the interpreter lock taken; the library
// works with it released. The object is asked for the first 4 KiB and then only for the bytes of
// the block. name (None: the object's own name when it is a str or bytes, else none) gives the
// extension and the path field. An exception raised by the object passes out as it is.
pybind11::dict FactsOfFileObject(pybind11::handle file, pybind11::handle name);

} // namespace PtIOLite::Python

#endif // PTIOLITE_PYTHON_SOURCES_H
