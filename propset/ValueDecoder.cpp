// ValueDecoder.cpp - reads the value element at the start of a property's content into a variant.
#include "propset/ValueDecoder.h"

#include "platform/PAL.h"
#include "platform/WideText.h"
#include "propset/ElementNames.h"
#include "propset/FindUnits.h"

#include <algorithm>
#include <iterator>

namespace PtIOLite {


namespace {

constexpr MarkupText<4> TrueText = "true";

// A value element's text, zero-terminated for the formatted reads. Texts of up to LocalUnits
// units are held without the heap. A unit 0 inside the text ends what the reads see, as it would
// in any zero-terminated copy.
class TerminatedText {
public:
    explicit TerminatedText(WideView text) {
        if (text.size() < LocalUnits) {
            text.copy(local, text.size());
            local[text.size()] = 0;
            units = local;
        } else {
            heap.assign(text);
            units = heap.c_str();
        }
    }
    TerminatedText(const TerminatedText&) = delete;
    TerminatedText& operator=(const TerminatedText&) = delete;

    const WideChar* c_str() const noexcept { return units; }

private:
    static constexpr std::size_t LocalUnits = 256;
    WideChar local[LocalUnits];
    WideString heap;
    const WideChar* units;
};

// The date-time as nearly every set writes it, "2024-05-17T09:30:00", each field's ASCII digits
// in full, read as the formatted reading would, without it: no such field leaves the int range,
// and with no blank or sign before a digit there is nothing else for the reading to accept;
// behind the seconds it stops at the first unit that is no ASCII digit, as the reading does.
// False, fields untouched, for any other writing.
bool ReadUsualDateTime(const WideChar* text, std::int32_t (&fields)[6]) noexcept {
    // 'd' stands for a digit, anything else for itself; a unit 0 matches neither, so the text is
    // never read beyond its end.
    static constexpr char Form[] = "dddd-dd-ddTdd:dd:dd";
    constexpr std::size_t Length = sizeof Form - 1;
    std::int32_t read[6];
    std::size_t field = 0;
    std::int32_t number = 0;
    for (std::size_t i = 0; i < Length; ++i) {
        const WideChar unit = text[i];
        if (Form[i] != 'd') {
            if (unit != WideChar(Form[i]))
                return false;
            read[field++] = number;
            number = 0;
        } else if (unit >= '0' && unit <= '9') {
            number = number * 10 + (unit - '0');
        } else {
            return false;
        }
    }
    if (text[Length] >= '0' && text[Length] <= '9')
        return false;
    read[field] = number;
    std::copy(std::begin(read), std::end(read), std::begin(fields));
    return true;
}

// A date-time's fields are read as local time; false, with value unchanged, when one is outside
// its range. The day is not held to its month's length: the conversion carries it into the next
// month, and day 0 is the last day of the previous month.
bool DecodeDateTime(const WideChar* text, PtQdrPropVariant& value) {
    std::int32_t f[6] = {0, 0, 0, 0, 0, 0};   // year, month, day, hour, minute, second
    // The count of fields read is not looked at: a field that is not reached stays 0, so a date
    // without its time is local midnight.
    if (!ReadUsualDateTime(text, f))
        PAL::WideText::ScanDateTime(text, f);
    const bool inRange = f[0] >= 1900 && f[1] >= 1 && f[1] <= 12 && f[2] >= 0 && f[2] <= 31 &&
                         f[3] >= 0 && f[3] <= 23 && f[4] >= 0 && f[4] <= 59 && f[5] >= 0 &&
                         f[5] <= 59;
    if (!inRange)
        return false;
    // -1, a time the conversion cannot represent, is stored like any other time.
    value.setTime(PAL::WideText::LocalTimeToSeconds(f[0], f[1], f[2], f[3], f[4], f[5]));
    return true;
}

// The numbers start from 0 and the count of fields read is not looked at: a text that is no
// number stores 0, and a number followed by other text stores the number.
double ReadDouble(const WideChar* text) {
    double number = 0.0;
    PAL::WideText::ScanDouble(text, number);
    return number;
}

std::int32_t ReadInt(const WideChar* text) {
    std::int32_t number = 0;
    PAL::WideText::ScanInt(text, number);
    return number;
}

std::uint32_t ReadUInt(const WideChar* text) {
    std::uint32_t number = 0;
    PAL::WideText::ScanUInt(text, number);
    return number;
}

// An integer written as plain decimal digits, as nearly every set writes it: 1 to 10 digits, the
// first not 0, after a "-" or "+" where signed allows one, then the end of the text or an ASCII
// unit that is no digit, its value within the 32-bit range of its kind. Neither "%i" (which reads
// a leading 0 as octal or hex, so such a text is not taken here) nor "%u" reads such a text
// otherwise than as its value, so the formatted read is spared. False for every other writing
// (white space before the number, a value beyond the range among them), which the formatted read
// then takes.
bool ReadPlainDecimal(WideView text, bool signedNumber, std::int64_t& number) noexcept {
    constexpr std::size_t MostDigits = 10;
    std::size_t at = 0;
    bool negative = false;
    if (signedNumber && !text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        at = 1;
    }
    if (at == text.size() || text[at] < '1' || text[at] > '9')
        return false;
    const std::size_t first = at;
    std::int64_t read = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - first < MostDigits)
        read = read * 10 + (text[at++] - '0');
    // A unit beyond ASCII behind the digits is left to the formatted read, which decides whether
    // it counts as a digit.
    if (at < text.size() && ((text[at] >= '0' && text[at] <= '9') || text[at] > 0x7F))
        return false;
    const std::int64_t highest = !signedNumber ? 4294967295 : negative ? 2147483648 : 2147483647;
    if (read > highest)
        return false;
    number = negative ? -read : read;
    return true;
}

} // namespace

bool StoreValue(Element element, WideView text, PtQdrPropVariant& value) {
    // A boolean compares the whole text, so it needs no terminated copy; nor does an integer in
    // plain decimal, nor a text.
    if (element == Element::BoolVal) {
        value.setBool(text == TrueText.view());
        return true;
    }
    std::int64_t plain = 0;
    if (element == Element::Int && ReadPlainDecimal(text, true, plain)) {
        value.setInt(static_cast<std::int32_t>(plain));
        return true;
    }
    if (element == Element::UInt && ReadPlainDecimal(text, false, plain)) {
        value.setUInt(static_cast<std::uint32_t>(plain));
        return true;
    }
    // A text is copied from where it lies, up to its first unit 0 as a terminated copy would be.
    if (element == Element::String) {
        value.setString(text.data(), text.size());
        return true;
    }
    const TerminatedText terminated(text);
    switch (element) {
    case Element::String:   // stored above
        break;
    case Element::Double:
        value.setDouble(ReadDouble(terminated.c_str()));
        return true;
    case Element::Int:
        value.setInt(ReadInt(terminated.c_str()));
        return true;
    case Element::UInt:
        value.setUInt(ReadUInt(terminated.c_str()));
        return true;
    case Element::DateTime:
        return DecodeDateTime(terminated.c_str(), value);
    case Element::BoolVal:  // stored above
    case Element::Prop:     // no value element: DecodeValue matches the value elements' names only
        break;
    }
    return false;
}

bool ReadValueElement(WideView content, Element& element, WideView& text) noexcept {
    if (content.empty() || content[0] != '<')
        return false;
    const std::size_t nameEnd = FindUnit(content, WideChar('>'));
    if (nameEnd == WideView::npos)
        return false;
    Element named = Element::String;
    if (!ValueElementNamed(content.substr(1, nameEnd - 1), named))
        return false;

    const std::size_t textStart = nameEnd + 1;
    const std::size_t textEnd = FindUnits(content, ClosingTagOf(named), textStart);
    if (textEnd == WideView::npos)
        return false;
    element = named;
    text = content.substr(textStart, textEnd - textStart);
    return true;
}

bool DecodeValue(WideView content, PtQdrPropVariant& value) {
    Element element = Element::String;
    WideView text;
    return ReadValueElement(content, element, text) && StoreValue(element, text, value);
}

} // namespace PtIOLite
