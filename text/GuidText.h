// GuidText.h - a GUID written as text in its braced form, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX},
// read and written for the library, its tools and its tests.
#ifndef PTIOLITE_TEXT_GUIDTEXT_H
#define PTIOLITE_TEXT_GUIDTEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace PtIOLite::Text {

// Units of the braced form: the braces, 32 digits and 4 dashes.
constexpr std::size_t BracedGuidLength = 38;

// The value of a hexadecimal digit of either letter case, or -1.
template <typename Unit>
constexpr int HexDigitValue(Unit unit) noexcept {
    if (unit >= Unit('0') && unit <= Unit('9'))
        return static_cast<int>(unit - Unit('0'));
    if (unit >= Unit('a') && unit <= Unit('f'))
        return static_cast<int>(unit - Unit('a')) + 10;
    if (unit >= Unit('A') && unit <= Unit('F'))
        return static_cast<int>(unit - Unit('A')) + 10;
    return -1;
}

// Reads the opening brace and the five groups of 8, 4, 4, 4 and 12 hexadecimal digits (either
// letter case) separated by dashes at the start of text into the eleven numbers of a GUID:
// Data1, Data2, Data3 and the eight bytes of Data4. False for any other writing. What follows the
// last digit, the closing brace included, is not examined. Inline: a property lookup reads one.
template <typename Unit>
bool ReadBracedGuidFields(std::basic_string_view<Unit> text, std::uint32_t (&fields)[11]) noexcept {
    // Field widths in digits; a dash stands before the fields marked.
    static constexpr struct {
        unsigned char digits;
        bool dashBefore;
    } Layout[11] = {{8, false}, {4, true}, {4, true}, {2, true}, {2, false}, {2, true},
                    {2, false}, {2, false}, {2, false}, {2, false}, {2, false}};
    std::size_t at = 0;
    if (text.size() < BracedGuidLength - 1 || text[at++] != Unit('{'))
        return false;
    for (int field = 0; field < 11; ++field) {
        if (Layout[field].dashBefore && text[at++] != Unit('-'))
            return false;
        std::uint32_t value = 0;
        for (int digit = 0; digit < Layout[field].digits; ++digit) {
            const int nibble = HexDigitValue(text[at++]);
            if (nibble < 0)
                return false;
            value = value << 4 | static_cast<std::uint32_t>(nibble);
        }
        fields[field] = value;
    }
    return true;
}

// True when text is exactly the braced form, closing brace included and nothing after it.
template <typename Unit>
bool ReadWholeBracedGuid(std::basic_string_view<Unit> text, std::uint32_t (&fields)[11]) noexcept {
    return text.size() == BracedGuidLength && text[BracedGuidLength - 1] == Unit('}') &&
           ReadBracedGuidFields(text, fields);
}

// The GUID of the eleven numbers: Data1, then Data2 and Data3 cut to their low 16 bits, then the
// eight bytes of Data4 cut to their low 8 bits. Guid is the platform's GUID structure.
template <typename Guid>
Guid GuidOfFields(const std::uint32_t (&fields)[11]) noexcept {
    Guid guid{};
    guid.Data1 = fields[0];
    guid.Data2 = static_cast<std::uint16_t>(fields[1]);
    guid.Data3 = static_cast<std::uint16_t>(fields[2]);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<unsigned char>(fields[3 + i]);
    return guid;
}

// The braced form of a GUID's fields, in upper-case digits. Throws only std::bad_alloc.
std::string BracedGuidText(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3,
                           const unsigned char (&data4)[8]);

template <typename Guid>
std::string BracedGuidText(const Guid& guid) {
    return BracedGuidText(guid.Data1, guid.Data2, guid.Data3, guid.Data4);
}

} // namespace PtIOLite::Text

#endif // PTIOLITE_TEXT_GUIDTEXT_H
