// TextLayout.cpp - lays one file's answers out in aligned lines of labels and values.
#include "qdrinfo/TextLayout.h"

#include "answers/JsonLine.h"
#include "answers/UtcText.h"
#include "common/Unicode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace PtIOLite::Qdrinfo {

using Answers::FileAnswers;
using Answers::PropertyAnswer;

namespace {

// A double that JSON has no number for (it is null there) shown by what it is.
const char* NonFiniteText(double number) {
    if (std::isnan(number))
        return "nan";
    return number < 0 ? "-inf" : "inf";
}

std::string_view YesNo(bool value) { return value ? std::string_view("yes") : std::string_view("no"); }

// A number's decimal digits, held where they are written.
class Digits {
public:
    template <typename Integer>
    explicit Digits(Integer number)
        : length_(static_cast<std::size_t>(
              std::to_chars(digits_, digits_ + sizeof digits_, number).ptr - digits_)) {}
    operator std::string_view() const { return {digits_, length_}; }

private:
    char digits_[24];
    std::size_t length_;
};

// The rows of one file's block, "  LABEL  VALUE\n", the values in one column two spaces after
// the longest label. The rows are laid out on the stack and go to the text together, so that a
// scan's every file costs the text a growth or two, not one per piece; a value of unbounded size
// goes to the text itself (begin), behind the rows before it.
class Rows {
public:
    Rows(std::string& text, std::size_t width) : text_(text), width_(width) {}
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    // A whole row, its value the pieces one after the other.
    void row(std::string_view label, std::initializer_list<std::string_view> value) {
        std::size_t size = 0;
        for (const std::string_view piece : value)
            size += piece.size();
        if (2 + width_ + 2 + size + 1 > sizeof rows_ - used_)
            flush();
        if (2 + width_ + 2 + size + 1 > sizeof rows_) {  // a property's long label, a long version
            begin(label);
            for (const std::string_view piece : value)
                text_ += piece;
            text_ += '\n';
            return;
        }
        labelColumn(label);
        for (const std::string_view piece : value) {
            std::memcpy(rows_ + used_, piece.data(), piece.size());
            used_ += piece.size();
        }
        rows_[used_++] = '\n';
    }
    // A row whose value the caller then appends to the text, and its line break.
    void begin(std::string_view label) {
        if (2 + width_ + 2 > sizeof rows_ - used_)
            flush();
        labelColumn(label);
        flush();
    }
    // A line break, after the name or after a value that the caller appended.
    void lineBreak() {
        if (used_ == sizeof rows_)
            flush();
        rows_[used_++] = '\n';
    }
    // The rows laid out so far, into the text.
    void flush() {
        text_.append(rows_, used_);
        used_ = 0;
    }

private:
    // The label's column; it fits, as the callers made sure.
    void labelColumn(std::string_view label) {
        char* out = rows_ + used_;
        std::memset(out, ' ', 2 + width_ + 2);
        std::memcpy(out + 2, label.data(), label.size());
        used_ += 2 + width_ + 2;
    }

    std::string& text_;
    std::size_t width_;
    char rows_[512];
    std::size_t used_ = 0;
};

// A property's value for people, appended: the kind, then the value written as in JSON, so that
// texts are quoted and escaped and line breaks or quotes inside them cannot break the layout; a
// date-time in UTC before its seconds; an infinite or NaN double as inf, -inf or nan.
void AppendValueText(std::string& text, const PropertyAnswer& property) {
    if (!property.found) {
        text += "absent";
        return;
    }
    const PtQdrPropVariant& value = property.value;
    const std::string_view kind = Answers::KindName(value.kind());
    text += kind;
    text.append(std::max<std::size_t>(1, 10 - std::min<std::size_t>(kind.size(), 10)), ' ');
    if (value.kind() == PtQdrPropVariant::KindDouble && !std::isfinite(value.getDouble())) {
        text += NonFiniteText(value.getDouble());
    } else if (value.kind() == PtQdrPropVariant::KindTime) {
        const std::string utc = Answers::UtcText(value.getTime());
        text += utc.empty() ? std::string_view("out of range") : std::string_view(utc);
        text += " (";
        Answers::AppendJsonValue(text, value);
        text += " s)";
    } else {
        Answers::AppendJsonValue(text, value);
    }
}

// The label of a property's row: "prop 304".
class PropertyLabel {
public:
    explicit PropertyLabel(std::uint32_t id) {
        std::memcpy(label_, "prop ", 5);
        length_ = static_cast<std::size_t>(
            std::to_chars(label_ + 5, label_ + sizeof label_, id).ptr - label_);
    }
    operator std::string_view() const { return {label_, length_}; }

private:
    char label_[16];
    std::size_t length_;
};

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
        width = std::max(width, std::string_view(PropertyLabel(property.id)).size());
    Tools::AppendPrintable(text, answers.name);
    Rows rows(text, width);
    rows.lineBreak();
    rows.row("extension", {YesNo(answers.extension)});
    rows.row("forgemont", {YesNo(answers.forgemont)});
    if (answers.hasVersion)
        rows.row("version", {answers.versionText, " (major ", Digits(answers.major), ", minor ",
                             Digits(answers.minor), ")"});
    else
        rows.row("version", {"none"});
    rows.row("marlin", {YesNo(answers.marlin)});
    if (answers.marlin) {
        rows.begin("marker");
        Answers::AppendJsonString(text, answers.marlinMarker);
        rows.lineBreak();
        if (answers.hasMarlinPair)
            rows.row("pair", {Digits(answers.beforeDot), ".", Digits(answers.afterDot)});
        else
            rows.row("pair", {"none"});
    }
    for (const PropertyAnswer& property : answers.properties) {
        rows.begin(PropertyLabel(property.id));
        AppendValueText(text, property);
        rows.lineBreak();
    }
    if (!answers.drawing()) {
        rows.row("drawing", {"no: the library found no Forgemont or Marlin information"});
        // Where reading stopped or what the file lacks: "no-sentinel (at byte 4096)",
        // "entry-cut (entry 2, at byte 345)".
        const std::string_view word = PtIOLite_ReasonWord(answers.reason);
        if (answers.reason == PTIOLITE_REASON_ENTRY_CUT)
            rows.row("why", {word, " (entry ", Digits(answers.reasonEntry), ", at byte ",
                             Digits(answers.reasonOffset), ")"});
        else if (PtIOLite_ReasonHasOffset(answers.reason))
            rows.row("why", {word, " (at byte ", Digits(answers.reasonOffset), ")"});
        else
            rows.row("why", {word});
    }
    rows.lineBreak();  // the empty line that ends the block
    rows.flush();
}

} // namespace PtIOLite::Qdrinfo
