// TextLayout.cpp - lays one file's answers out in aligned lines of labels and values.
#include "qdrinfo/TextLayout.h"

#include "answers/JsonLine.h"
#include "answers/UtcText.h"
#include "common/Unicode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace PtIOLite::Qdrinfo {

using Answers::FileAnswers;
using Answers::PropertyAnswer;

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
    std::string text;
    AppendTextReport(answers, text);
    return text;
}

void AppendTextReport(const FileAnswers& answers, std::string& text) {
    if (!answers.readable())
        return;
    // The values start in one column, two spaces after the longest label: "extension" and
    // "forgemont" are the longest fixed ones, a property's may be longer.
    std::size_t width = sizeof "extension" - 1;
    for (const PropertyAnswer& property : answers.properties)
        width = std::max(width, sizeof "prop " - 1 + std::to_string(property.id).size());
    // Starts a line with its label; the caller appends the value and the line break.
    const auto line = [&](std::string_view label) -> std::string& {
        text += "  ";
        text += label;
        text.append(width + 2 - label.size(), ' ');
        return text;
    };
    const auto row = [&](std::string_view label, std::string_view value) {
        line(label) += value;
        text += '\n';
    };
    // Two numbers, each followed by its text: "12, minor 3)", "4.2\n".
    const auto numbers = [&](auto first, std::string_view between, auto second,
                             std::string_view after) {
        char digits[24];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, first).ptr);
        text += between;
        text.append(digits, std::to_chars(digits, digits + sizeof digits, second).ptr);
        text += after;
    };

    Tools::AppendPrintable(text, answers.name);
    text += '\n';
    row("extension", YesNo(answers.extension));
    row("forgemont", YesNo(answers.forgemont));
    if (answers.hasVersion) {
        line("version") += answers.versionText;
        text += " (major ";
        numbers(answers.major, ", minor ", answers.minor, ")\n");
    } else {
        row("version", "none");
    }
    row("marlin", YesNo(answers.marlin));
    if (answers.marlin) {
        row("marker", Answers::JsonString(answers.marlinMarker));
        if (answers.hasMarlinPair) {
            line("pair");
            numbers(answers.beforeDot, ".", answers.afterDot, "\n");
        } else {
            row("pair", "none");
        }
    }
    for (const PropertyAnswer& property : answers.properties)
        row("prop " + std::to_string(property.id), ValueText(property));
    if (!answers.drawing()) {
        row("drawing", "no: the library found no Forgemont or Marlin information");
        row("why", WhyText(answers));
    }
    text += '\n';
}

} // namespace PtIOLite::Qdrinfo
