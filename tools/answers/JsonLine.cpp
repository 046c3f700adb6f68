// JsonLine.cpp - writes one file's answers as a JSON object on one line.
#include "answers/JsonLine.h"

#include "answers/UtcText.h"
#include "common/Unicode.h"
#include "text/Utf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace PtIOLite::Answers {

using Tools::EncodeUtf8;
using Tools::LoneSurrogates;

namespace {

constexpr std::pair<std::uint32_t, const char*> KindNames[] = {
    {PtQdrPropVariant::KindString, "text"},   {PtQdrPropVariant::KindInt, "int"},
    {PtQdrPropVariant::KindUInt, "uint"},     {PtQdrPropVariant::KindDouble, "double"},
    {PtQdrPropVariant::KindBool, "bool"},     {PtQdrPropVariant::KindTime, "datetime"},
};

// An integer in decimal, appended without a string of its own.
template <typename Integer>
void AppendNumber(std::string& out, Integer number) {
    char digits[24];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, written.ptr);
}

void AppendEscape(std::string& out, std::uint32_t unit) {
    static const char Hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += Hex[unit >> shift & 0xF];
}

// Whether an ASCII byte stands for itself in a JSON string.
constexpr bool PlainInString(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; }

void AppendString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        // A run of bytes that stand for themselves, most of a text, goes at once.
        std::size_t end = i;
        while (end < text.size() && PlainInString(static_cast<unsigned char>(text[end])))
            ++end;
        if (end != i) {
            out.append(text.data() + i, end - i);
            i = end;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // DEL is escaped with the other controls, so that a line cannot steer a terminal.
                if (c < 0x20 || c == 0x7F)
                    AppendEscape(out, c);
                else
                    out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // Encoded surrogates are how the answers keep a lone surrogate of the library's UTF-16.
        const Text::Utf8Sequence sequence = Text::ReadUtf8Sequence(text, i, true);
        if (!sequence.wellFormed) {
            out += "\xEF\xBF\xBD";  // U+FFFD for bytes that no answer holds
        } else if (Text::IsControl(sequence.codePoint) ||
                   (sequence.codePoint >= 0xD800 && sequence.codePoint <= 0xDFFF)) {
            // C1 controls, and a lone surrogate as the escape that JSON has for it.
            AppendEscape(out, sequence.codePoint);
        } else {
            out.append(text, i, sequence.length);
        }
        i += sequence.length;
    }
    out += '"';
}

// A finite double in the fewest significant digits that read back to the same double, written
// in whichever of the plain and the exponent form is shorter (the plain one on a tie). A whole
// number in the plain form gets ".0", so that a reader of the line takes it for a floating-point
// number: 100.0, 2.5, 1e+15, 2.95708847e+19, 1e-07, 5e-324, -0.0.
void AppendDouble(std::string& out, double number) {
    if (!std::isfinite(number)) {
        out += "null";  // JSON has no number for it
        return;
    }
    // The exponent form without a precision has the fewest digits that read back.
    char buffer[64];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
    const std::string_view exponentForm(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t e = exponentForm.find('e');
    std::string_view mantissa = exponentForm.substr(0, e);
    const bool negative = !mantissa.empty() && mantissa.front() == '-';
    if (negative)
        mantissa.remove_prefix(1);
    std::string digits;
    for (const char c : mantissa)
        if (c != '.')
            digits += c;
    int exponent = 0;
    std::from_chars(exponentForm.data() + e + 1 + (exponentForm[e + 1] == '+' ? 1 : 0),
                    exponentForm.data() + exponentForm.size(), exponent);

    std::string plain = negative ? "-" : "";
    const int count = static_cast<int>(digits.size());
    if (exponent < 0) {
        plain += "0.";
        plain.append(static_cast<std::size_t>(-exponent - 1), '0');
        plain += digits;
    } else if (exponent + 1 >= count) {
        plain += digits;
        plain.append(static_cast<std::size_t>(exponent + 1 - count), '0');
        plain += ".0";
    } else {
        plain += digits.substr(0, static_cast<std::size_t>(exponent + 1));
        plain += '.';
        plain += digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    if (plain.size() <= exponentForm.size())
        out += plain;
    else
        out += exponentForm;
}

void AppendValue(std::string& out, const PtQdrPropVariant& value) {
    switch (value.kind()) {
    case PtQdrPropVariant::KindString:
        AppendString(out, EncodeUtf8(value.getString(),
                                     std::char_traits<WideChar>::length(value.getString()),
                                     LoneSurrogates::Keep));
        break;
    case PtQdrPropVariant::KindInt: AppendNumber(out, value.getInt()); break;
    case PtQdrPropVariant::KindUInt: AppendNumber(out, value.getUInt()); break;
    case PtQdrPropVariant::KindDouble: AppendDouble(out, value.getDouble()); break;
    case PtQdrPropVariant::KindBool: out += value.getBool() ? "true" : "false"; break;
    case PtQdrPropVariant::KindTime: AppendNumber(out, value.getTime()); break;
    default: out += "null"; break;
    }
}

// The fields of one object, written in the order they are given.
class ObjectWriter {
public:
    explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
    ~ObjectWriter() { out_ += '}'; }
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    // Starts a field, its name written at once; its value is appended to out() next.
    template <std::size_t N>
    std::string& field(const char (&name)[N]) {
        char head[N + 3];  // a comma, the quoted name without its terminator, and the colon
        std::size_t size = 0;
        if (!first_)
            head[size++] = ',';
        first_ = false;
        head[size++] = '"';
        std::memcpy(head + size, name, N - 1);
        size += N - 1;
        head[size++] = '"';
        head[size++] = ':';
        out_.append(head, size);
        return out_;
    }
    template <std::size_t N>
    void text(const char (&name)[N], std::string_view value) { AppendString(field(name), value); }
    template <std::size_t N>
    void boolean(const char (&name)[N], bool value) {
        field(name).append(value ? std::string_view("true") : std::string_view("false"));
    }
    template <std::size_t N>
    void null(const char (&name)[N]) { field(name).append(std::string_view("null")); }

private:
    std::string& out_;
    bool first_ = true;
};

// The reason of the answers, with its offset and entry where it has them.
void AppendReason(ObjectWriter& object, const FileAnswers& answers) {
    object.text("reason", PtIOLite_ReasonWord(answers.reason));
    if (PtIOLite_ReasonHasOffset(answers.reason))
        AppendNumber(object.field("reason_offset"), answers.reasonOffset);
    if (answers.reason == PTIOLITE_REASON_ENTRY_CUT)
        AppendNumber(object.field("reason_entry"), answers.reasonEntry);
}

void AppendProperty(std::string& out, const PropertyAnswer& property) {
    ObjectWriter object(out);
    AppendNumber(object.field("id"), property.id);
    if (!property.found) {
        object.text("kind", "absent");
        return;
    }
    object.text("kind", KindName(property.value.kind()));
    AppendValue(object.field("value"), property.value);
    if (property.value.kind() == PtQdrPropVariant::KindTime) {
        const std::string utc = UtcText(property.value.getTime());
        if (utc.empty())
            object.null("utc");
        else
            object.text("utc", utc);
    }
}

} // namespace

const char* KindName(std::uint32_t kind) {
    for (const auto& [code, name] : KindNames)
        if (code == kind)
            return name;
    return "unknown";
}

std::optional<std::int32_t> ReasonOfWord(std::string_view word) {
    for (std::int32_t reason = 0; reason < PTIOLITE_REASON_COUNT; ++reason)
        if (word == PtIOLite_ReasonWord(reason))
            return reason;
    return std::nullopt;
}

std::optional<std::uint32_t> KindOfName(std::string_view name) {
    for (const auto& [code, kindName] : KindNames)
        if (name == kindName)
            return code;
    return std::nullopt;
}

std::string JsonString(std::string_view text) {
    std::string out;
    AppendString(out, text);
    return out;
}

void AppendJsonString(std::string& out, std::string_view text) { AppendString(out, text); }

std::string JsonValue(const PtQdrPropVariant& value) {
    std::string out;
    AppendValue(out, value);
    return out;
}

void AppendJsonValue(std::string& out, const PtQdrPropVariant& value) { AppendValue(out, value); }

std::string JsonLine(const FileAnswers& answers) {
    std::string line;
    AppendJsonLine(answers, line);
    return line;
}

void AppendJsonLine(const FileAnswers& answers, std::string& line) {
    {
        ObjectWriter object(line);
        // A name of printable ASCII without quotes or backslashes, most names, is its own
        // printable form and its own JSON string.
        if (std::all_of(answers.name.begin(), answers.name.end(),
                        [](char c) { return PlainInString(static_cast<unsigned char>(c)); }))
            object.text("path", answers.name);
        else
            object.text("path", Tools::Printable(answers.name));
        object.boolean("readable", answers.readable());
        if (!answers.readable()) {
            object.text("error", answers.problem);
            AppendReason(object, answers);
        } else {
            object.boolean("extension", answers.extension);
            object.boolean("drawing", answers.drawing());
            object.boolean("forgemont", answers.forgemont);
            if (answers.hasVersion) {
                ObjectWriter version(object.field("version"));
                version.text("text", answers.versionText);
                AppendNumber(version.field("major"), answers.major);
                AppendNumber(version.field("minor"), answers.minor);
            } else {
                object.null("version");
            }
            object.boolean("marlin", answers.marlin);
            if (answers.marlin)
                object.text("marlin_marker", answers.marlinMarker);
            else
                object.null("marlin_marker");
            if (answers.hasMarlinPair) {
                std::string& pair = object.field("marlin_pair");
                pair += '[';
                AppendNumber(pair, answers.beforeDot);
                pair += ',';
                AppendNumber(pair, answers.afterDot);
                pair += ']';
            } else
                object.null("marlin_pair");
            std::string& props = object.field("props");
            props += '[';
            for (std::size_t i = 0; i < answers.properties.size(); ++i) {
                if (i != 0)
                    props += ',';
                AppendProperty(props, answers.properties[i]);
            }
            props += ']';
            AppendReason(object, answers);
        }
    }
    line += '\n';
}

} // namespace PtIOLite::Answers
