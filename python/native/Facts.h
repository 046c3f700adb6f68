// Facts.h - everything the library says about a file, as the dict of one qdrinfo --json --all line.
#ifndef PTIOLITE_PYTHON_FACTS_H
#define PTIOLITE_PYTHON_FACTS_H

#include <PtIOLite.h>

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace ptiolite_python {

// One input to answer for: the name to show, and the name to open with its UTF-16 form, which
// differ when a relative name is read from another folder than the one it was listed in; or the
// problem of an input that cannot be read (as qdrinfo words it).
struct FileToRead {
    std::string name;
    std::string opened;
    PtIOLite::WideString libraryPath;
    std::string problem;
};

// The answers about one input: why it could not be read (empty when it was), and the facts.
struct FileAnswer {
    std::string name;
    std::string problem;
    PtIOLite::QdrFileFacts facts;
};

// A property value as Python has it: str, int, float, bool, or a datetime in UTC (None for a time
// the library could not represent, and for a kind it does not know). Needs the interpreter lock.
pybind11::object PropertyValue(const PtIOLite::PtQdrPropVariant& value);

// A text of the library as a str, its lone surrogates as U+FFFD (as qdrinfo writes them).
pybind11::str Text(const PtIOLite::WideString& text);

// Reads the facts of every input, in order, and as qdrinfo does, whether a file whose header the
// library did not read opens and gives a byte: an unreadable file is told from one that is no
// drawing. Touches no Python object, so that it runs with the interpreter lock released. An
// allocation failure passes out as std::bad_alloc, every file closed.
std::vector<FileAnswer> ReadAnswers(const std::vector<FileToRead>& inputs);

// The dict of one answer: the fields, names, order and null rules of qdrinfo's JSON line, with a
// date-time's value as a datetime in UTC (None for one the library could not represent) and
// infinite or NaN doubles as floats; the JSON writer of the package turns those back into
// seconds and null. Needs the interpreter lock.
pybind11::dict FactsDict(const FileAnswer& answer);

} // namespace ptiolite_python

#endif // PTIOLITE_PYTHON_FACTS_H
