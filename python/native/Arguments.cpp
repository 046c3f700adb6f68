// Arguments.cpp - checks the Python arguments and converts them for the library.
#include "Arguments.h"

#include "common/Unicode.h"

#include <limits>

namespace PtIOLite::Python {

namespace py = pybind11;
using Tools::DecodeUtf8;
using Tools::Quoted;
using Tools::Utf8Decoding;

namespace {

std::string TypeName(py::handle object) { return Py_TYPE(object.ptr())->tp_name; }

} // namespace

std::string FileName(py::handle path) {
    // os.fspath's own rule: str and bytes stand for themselves, anything else must be PathLike.
    py::object native = py::reinterpret_steal<py::object>(PyOS_FSPath(path.ptr()));
    if (!native) {
        if (!PyErr_ExceptionMatches(PyExc_TypeError))
            throw py::error_already_set();
        PyErr_Clear();
        throw py::type_error("path must be a str, bytes or os.PathLike, not " + TypeName(path));
    }
    if (PyUnicode_Check(native.ptr())) {
        // Lone surrogates other than those of undecodable bytes (U+DC80..U+DCFF) encode to no
        // file name.
        native = py::reinterpret_steal<py::object>(PyUnicode_EncodeFSDefault(native.ptr()));
        if (!native) {
            PyErr_Clear();
            throw py::value_error("path holds characters that no file name can hold");
        }
    }
    std::string name = py::bytes(native);
    if (name.find('\0') != std::string::npos)
        throw py::value_error("path holds a NUL character, which no file name can hold: " +
                              Quoted(name));
    return name;
}

LibraryName LibraryNameOf(std::string name) {
    LibraryName library;
    library.utf16 = DecodeUtf8(name, library.path, Utf8Decoding::Strict);
#ifdef _WIN32
    if (!library.utf16)
        throw py::value_error("path is not valid UTF-8, so the library cannot be given it: " +
                              Quoted(name));
#endif
    library.bytes = std::move(name);
    return library;
}

WideString ExtensionPath(const std::string& name) {
    WideString wide;
    DecodeUtf8(name, wide, Utf8Decoding::Replace);
    return wide;
}

std::uint32_t PropertyId(py::handle id) {
    // An object without __index__ is the caller's wrong type; one whose __index__ raises keeps
    // its own error, which says more than ours could.
    if (!PyIndex_Check(id.ptr()))
        throw py::type_error("property id must be an int, not " + TypeName(id));
    py::object number = py::reinterpret_steal<py::object>(PyNumber_Index(id.ptr()));
    if (!number)
        throw py::error_already_set();
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0 || value < 0 || value > std::numeric_limits<std::uint32_t>::max())
        throw py::value_error("property id must be from 0 to 4294967295, not " +
                              py::str(number).cast<std::string>());
    return static_cast<std::uint32_t>(value);
}

} // namespace PtIOLite::Python
