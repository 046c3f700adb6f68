// WideLiteral.h - wide text literals for tests: PT_W("text") is a literal of PtIOLite::WideChar.
#ifndef PTIOLITE_TESTS_SUPPORT_WIDELITERAL_H
#define PTIOLITE_TESTS_SUPPORT_WIDELITERAL_H

#include "PtIOLite.h"

#include <cstdint>
#include <initializer_list>
#include <string>

// WideChar is wchar_t on Windows and char16_t elsewhere, so the literal's prefix follows it.
#ifdef _WIN32
#define PT_W_PREFIX(text) L##text
#else
#define PT_W_PREFIX(text) u##text
#endif
#define PT_W(text) PT_W_PREFIX(text)

namespace PtIOLite::TestSupport {

// A wide text made of the given code units, for texts that a literal cannot spell portably
// (unpaired surrogates, noncharacters).
inline WideString Units(std::initializer_list<unsigned> units) {
    WideString text;
    for (unsigned unit : units)
        text += static_cast<WideChar>(unit);
    return text;
}

// The ASCII text as wide text: for messages and for texts assembled at run time.
inline WideString Widen(const std::string& ascii) { return WideString(ascii.begin(), ascii.end()); }

// The wide text as ASCII, each unit outside ASCII written \uXXXX, for test messages.
inline std::string Printable(const WideString& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (WideChar c : text) {
        const unsigned unit = static_cast<std::uint16_t>(c);
        if (unit >= 0x20 && unit < 0x7F) {
            out += static_cast<char>(unit);
        } else {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(unit >> shift) & 0xF];
        }
    }
    return out;
}

} // namespace PtIOLite::TestSupport

#endif // PTIOLITE_TESTS_SUPPORT_WIDELITERAL_H
