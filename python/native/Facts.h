// Facts.h - one file's answers as the dict of its qdrinfo --json --all line, and back.
#ifndef PTIOLITE_PYTHON_FACTS_H
#define PTIOLITE_PYTHON_FACTS_H

#include "answers/FileAnswers.h"
#include "answers/Inputs.h"

#include <PtIOLite.h>

#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace PtIOLite::Python {

// A property value as Python has it: str, int, float, bool, or a datetime in UTC (None for a time
// the library could not represent, and for a kind it does not know). Needs the interpreter lock.
pybind11::object PropertyValue(const PtQdrPropVariant& value);

// The answers' UTF-8 as a str, a lone surrogate kept as that code point: a str can hold it, and
// the JSON line writes it as its escape.
pybind11::str Utf8Text(std::string_view text);

// A text of the library as a str, its lone surrogates kept (qdrinfo writes them as escapes).
pybind11::str Text(const WideString& text);

// The answers of every input, in order, with every Forgemont property, as qdrinfo --all asks
// them. Touches no Python object, so that it runs with the interpreter lock released. An
// allocation failure passes out as std::bad_alloc, every file closed.
std::vector<Answers::FileAnswers> ReadAnswers(const std::vector<Answers::Input>& inputs);

// The texts of one file's dict that its answers do not hold as they are shown, as UTF-8: the
// path made printable (Tools::Printable), and each property's text value or a date-time's UTC
// text. Made without the interpreter lock, so that a scan's reading threads make them and the
// caller's thread only copies them into strs.
class DictTexts {
public:
    // Throws std::bad_alloc when memory runs out.
    explicit DictTexts(const Answers::FileAnswers& answers);

    // Where a text lies in bytes_, and whether it is ASCII, so that its str is a copy.
    struct Span {
        std::size_t begin = 0;
        std::size_t end = 0;
        bool ascii = true;
    };

    // The text of a span as a str, lone surrogates kept as Utf8Text keeps them.
    pybind11::str str(const Span& span) const;

    const Span& path() const noexcept { return path_; }
    // The text of the property at index: its text value, or its UTC text for a date-time (empty
    // for one the library could not represent); empty for a value of another kind.
    const Span& property(std::size_t index) const noexcept { return properties_[index]; }

private:
    Span add(std::size_t begin);

    std::string bytes_;  // every text, one after the other
    Span path_;
    std::vector<Span> properties_;
};

// The dict of one file's answers: the fields, names, order and null rules of qdrinfo's JSON line,
// with a date-time's value as a datetime in UTC (None for one the library could not represent)
// and infinite or NaN doubles as floats. Needs the interpreter lock.
pybind11::dict FactsDict(const Answers::FileAnswers& answers);

// FactsDict with the texts of the answers made beforehand, maybe on another thread.
pybind11::dict FactsDict(const Answers::FileAnswers& answers, const DictTexts& texts);

// The answers that a dict of FactsDict holds, so that its JSON line is written by qdrinfo's own
// writer. A date-time's value may also be its seconds (a dict read back from a JSON line) and a
// double's None. Raises TypeError or KeyError (as the dict's own lookups do) for a dict of
// another shape. Needs the interpreter lock.
Answers::FileAnswers AnswersOfDict(pybind11::handle facts);

} // namespace PtIOLite::Python

#endif // PTIOLITE_PYTHON_FACTS_H
