// TextLayout.cpp - lays one file's answers out in aligned lines of labels and values.
#include "qdrinfo/TextLayout.h"

#include "answers/JsonLine.h"
#include "answers/UtcText.h"
#include "common/Unicode.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace PtIOLite::Qdrinfo {

using Answers::FileAnswers;
using Answers::PropertyAnswer;
using Tools::Printable;

namespace {

// A double that JSON has no number for (it is null there) shown by what it is.
std::string NonFiniteText(double number) {
    if (std::isnan(number))
        return "nan";
    return number < 0 ? "-inf" : "inf";
}

// A property's value for people: the kind, then the value written as in JSON, so that texts are
// quoted and escaped and line breaks or quotes inside them cannot break the layout; a date-time
// in UTC before its seconds; an infinite or NaN double as inf, -inf or nan.
std::string ValueText(const PropertyAnswer& property) {
    if (!property.found)
        return "absent";
    const PtQdrPropVariant& value = property.value;
    std::string shown = Answers::JsonValue(value);
    if (value.kind() == PtQdrPropVariant::KindDouble && !std::isfinite(value.getDouble())) {
        shown = NonFiniteText(value.getDouble());
    } else if (value.kind() == PtQdrPropVariant::KindTime) {
        const std::string utc = Answers::UtcText(value.getTime());
        shown = (utc.empty() ? std::string("out of range") : utc) + " (" + shown + " s)";
    }
    std::string kind = Answers::KindName(value.kind());
    kind.resize(std::max<std::size_t>(kind.size() + 1, 10), ' ');
    return kind + shown;
}

const char* YesNo(bool value) { return value ? "yes" : "no"; }

// Where reading stopped or what the file lacks: "no-sentinel (at byte 4096)",
// "entry-cut (entry 2, at byte 345)".
std::string WhyText(const FileAnswers& answers) {
    std::string why = PtIOLite_ReasonWord(answers.reason);
    if (answers.reason == PTIOLITE_REASON_ENTRY_CUT)
        why += " (entry " + std::to_string(answers.reasonEntry) + ", at byte " +
               std::to_string(answers.reasonOffset) + ")";
    else if (PtIOLite_ReasonHasOffset(answers.reason))
        why += " (at byte " + std::to_string(answers.reasonOffset) + ")";
    return why;
}

} // namespace

std::string TextReport(const FileAnswers& answers) {
    if (!answers.readable())
        return {};
    std::vector<std::pair<std::string, std::string>> lines;
    lines.emplace_back("extension", YesNo(answers.extension));
    lines.emplace_back("forgemont", YesNo(answers.forgemont));
    lines.emplace_back("version", answers.hasVersion
                                      ? answers.versionText + " (major " +
                                            std::to_string(answers.major) + ", minor " +
                                            std::to_string(answers.minor) + ")"
                                      : std::string("none"));
    lines.emplace_back("marlin", YesNo(answers.marlin));
    if (answers.marlin) {
        lines.emplace_back("marker", Answers::JsonString(answers.marlinMarker));
        lines.emplace_back("pair", answers.hasMarlinPair
                                       ? std::to_string(answers.beforeDot) + "." +
                                             std::to_string(answers.afterDot)
                                       : std::string("none"));
    }
    for (const PropertyAnswer& property : answers.properties)
        lines.emplace_back("prop " + std::to_string(property.id), ValueText(property));
    if (!answers.drawing()) {
        lines.emplace_back("drawing", "no: the library found no Forgemont or Marlin information");
        lines.emplace_back("why", WhyText(answers));
    }

    std::size_t width = 0;
    for (const auto& line : lines)
        width = std::max(width, line.first.size());
    std::string text = Printable(answers.name) + "\n";
    for (const auto& [label, value] : lines) {
        text += "  " + label;
        text.append(width + 2 - label.size(), ' ');
        text += value + "\n";
    }
    return text + "\n";
}

} // namespace PtIOLite::Qdrinfo
