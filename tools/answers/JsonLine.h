// JsonLine.h - the JSON line of one file's answers, for qdrinfo --json and the Python package
// alike: one field order, one set of kind names, one spelling of every value.
#ifndef PTIOLITE_ANSWERS_JSONLINE_H
#define PTIOLITE_ANSWERS_JSONLINE_H

#include "answers/FileAnswers.h"

#include <PtIOLite.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace PtIOLite::Answers {

// The name of a value kind in the output ("text", "int", "uint", "double", "bool", "datetime";
// "unknown" for another), and the kind of such a name.
const char* KindName(std::uint32_t kind);
std::optional<std::uint32_t> KindOfName(std::string_view name);

// The reason of a reason's word (PtIOLite_ReasonWord), if it is one.
std::optional<std::int32_t> ReasonOfWord(std::string_view word);

// The version of the line's JSON Schema (tools/answers/JsonLine.schema.json), which grows with
// every field added; a field's meaning never changes.
constexpr const char* JsonLineSchemaVersion = "2";

// A UTF-8 text as a JSON string, quotes included. Never fails.
std::string JsonString(std::string_view text);
// The same string appended to out.
void AppendJsonString(std::string& out, std::string_view text);

// A property's value as a JSON value: a string, a number (seconds since 1970 for a date-time), a
// boolean; null for an infinite or NaN double and for a kind that is not known.
std::string JsonValue(const PtQdrPropVariant& value);
// The same value appended to out.
void AppendJsonValue(std::string& out, const PtQdrPropVariant& value);

// The JSON object for one file on one line, ending in "\n". The fields are described in
// README.md.
std::string JsonLine(const FileAnswers& answers);
// The same line appended to line, as a scan writes it straight into what it sends on.
void AppendJsonLine(const FileAnswers& answers, std::string& line);

} // namespace PtIOLite::Answers

#endif // PTIOLITE_ANSWERS_JSONLINE_H
