// Facts.h - one file's answers as the dict of its qdrinfo --json --all line, and back.
#ifndef PTIOLITE_PYTHON_FACTS_H
#define PTIOLITE_PYTHON_FACTS_H

#include "answers/FileAnswers.h"
#include "answers/Inputs.h"

#include <PtIOLite.h>

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace PtIOLite::Python {

// A property value as Python has it: str, int, float, bool, or a datetime in UTC (None for a time
// the library could not represent, and for a kind it does not know). Needs the interpreter lock.
pybind11::object PropertyValue(const PtQdrPropVariant& value);

// The answers' UTF-8 as a str, a lone surrogate kept as that code point: a str can hold it, and
// the JSON line writes it as its escape.
pybind11::str Utf8Text(const std::string& text);

// A text of the library as a str, its lone surrogates kept (qdrinfo writes them as escapes).
pybind11::str Text(const WideString& text);

// The answers of every input, in order, with every Forgemont property, as qdrinfo --all asks
// them. Touches no Python object, so that it runs with the interpreter lock released. An
// allocation failure passes out as std::bad_alloc, every file closed.
std::vector<Answers::FileAnswers> ReadAnswers(const std::vector<Answers::Input>& inputs);

// The dict of one file's answers: the fields, names, order and null rules of qdrinfo's JSON line,
// with a date-time's value as a datetime in UTC (None for one the library could not represent)
// and infinite or NaN doubles as floats. Needs the interpreter lock.
pybind11::dict FactsDict(const Answers::FileAnswers& answers);

// FactsDict with the path field's text given: the name made printable (Tools::Printable), which
// needs no interpreter lock and may be made beforehand on another thread.
pybind11::dict FactsDict(const Answers::FileAnswers& answers, const std::string& shownPath);

// The answers that a dict of FactsDict holds, so that its JSON line is written by qdrinfo's own
// writer. A date-time's value may also be its seconds (a dict read back from a JSON line) and a
// double's None. Raises TypeError or KeyError (as the dict's own lookups do) for a dict of
// another shape. Needs the interpreter lock.
Answers::FileAnswers AnswersOfDict(pybind11::handle facts);

} // namespace PtIOLite::Python

#endif // PTIOLITE_PYTHON_FACTS_H
