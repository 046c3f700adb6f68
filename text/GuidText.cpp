// GuidText.cpp - the braced form of a GUID written out.
#include "text/GuidText.h"

namespace PtIOLite::Text {

// Writes a GUID's fields as braced text, taking digits from a table by shifting, highest first.
std::string BracedGuidText(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3,
                           const unsigned char (&data4)[8]) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(BracedGuidLength);
    // Leading zeros are kept: put(0x2A, 4) shifts by 12, 8, 4 and 0 and writes 002A.
    const auto put = [&text](std::uint32_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            text.push_back(Digits[(value >> shift) & 0xF]);
    };
    text.push_back('{');
    put(data1, 8);
    text.push_back('-');
    put(data2, 4);
    text.push_back('-');
    put(data3, 4);
    text.push_back('-');
    for (int i = 0; i < 8; ++i) {
        // Splits the eight bytes into groups of 4 and 12 digits.
        if (i == 2)
            text.push_back('-');
        put(data4[i], 2);
    }
    text.push_back('}');
    return text;
}

} // namespace PtIOLite::Text
