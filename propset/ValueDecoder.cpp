// ValueDecoder.cpp - reads the value element at the start of a property's content into a variant.
#include "propset/ValueDecoder.h"

#include "platform/WideText.h"
#include "propset/ElementNames.h"

namespace PtIOLite {

namespace WideText = Norvane::Plotrane::PAL::WideText;

namespace {

constexpr MarkupText<4> TrueText = "true";

// A date-time's fields are read as local time; false, with value unchanged, when one is outside
// its range. The day is not held to its month's length: the conversion carries it into the next
// month, and day 0 is the last day of the previous month.
bool DecodeDateTime(const WideString& text, PtQdrPropVariant& value) {
    std::int32_t f[6] = {0, 0, 0, 0, 0, 0};   // year, month, day, hour, minute, second
    // The count of fields read is not looked at: a field that is not reached stays 0, so a date
    // without its time is local midnight.
    WideText::ScanDateTime(text.c_str(), f);
    const bool inRange = f[0] >= 1900 && f[1] >= 1 && f[1] <= 12 && f[2] >= 0 && f[2] <= 31 &&
                         f[3] >= 0 && f[3] <= 23 && f[4] >= 0 && f[4] <= 59 && f[5] >= 0 &&
                         f[5] <= 59;
    if (!inRange)
        return false;
    // -1, a time the conversion cannot represent, is stored like any other time.
    value.setTime(WideText::LocalTimeToSeconds(f[0], f[1], f[2], f[3], f[4], f[5]));
    return true;
}

// The numbers start from 0 and the count of fields read is not looked at: a text that is no
// number stores 0, and a number followed by other text stores the number.
double ReadDouble(const WideString& text) {
    double number = 0.0;
    WideText::ScanDouble(text.c_str(), number);
    return number;
}

std::int32_t ReadInt(const WideString& text) {
    std::int32_t number = 0;
    WideText::ScanInt(text.c_str(), number);
    return number;
}

std::uint32_t ReadUInt(const WideString& text) {
    std::uint32_t number = 0;
    WideText::ScanUInt(text.c_str(), number);
    return number;
}

// Stores the value text of a value element of the given name.
bool Store(Element element, const WideString& text, PtQdrPropVariant& value) {
    switch (element) {
    case Element::String:
        value.setString(text.c_str());
        return true;
    case Element::Double:
        value.setDouble(ReadDouble(text));
        return true;
    case Element::Int:
        value.setInt(ReadInt(text));
        return true;
    case Element::UInt:
        value.setUInt(ReadUInt(text));
        return true;
    case Element::DateTime:
        return DecodeDateTime(text, value);
    case Element::BoolVal:
        value.setBool(WideView(text) == TrueText.view());
        return true;
    case Element::Prop:   // no value element: DecodeValue matches the value elements' names only
        break;
    }
    return false;
}

} // namespace

bool DecodeValue(const WideString& content, PtQdrPropVariant& value) {
    if (content.empty() || content[0] != '<')
        return false;
    const std::size_t nameEnd = content.find(WideChar('>'));
    if (nameEnd == WideString::npos)
        return false;
    const WideView name = WideView(content).substr(1, nameEnd - 1);

    std::size_t index = static_cast<std::size_t>(Element::String);
    while (index < ElementCount && ElementNames[index].view() != name)
        ++index;
    if (index == ElementCount)
        return false;

    const WideString closingTag = ClosingTag(name);
    const std::size_t textStart = nameEnd + 1;
    const std::size_t textEnd = content.find(closingTag, textStart);
    if (textEnd == WideString::npos)
        return false;
    const WideString text = content.substr(textStart, textEnd - textStart);

    return Store(static_cast<Element>(index), text, value);
}

} // namespace PtIOLite
