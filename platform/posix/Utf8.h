// Utf8.h - UTF-16 texts in the UTF-8 form that POSIX system calls take for names.
#ifndef PTIOLITE_PLATFORM_POSIX_UTF8_H
#define PTIOLITE_PLATFORM_POSIX_UTF8_H

#include <cstddef>
#include <cstdint>

namespace Norvane::Plotrane::PAL::Posix {

// Hands each UTF-8 byte of the zero-terminated UTF-16 text to put, in order. False, part of the
// bytes handed out, for a lone surrogate (no UTF-8 name stands for one) and for a text of more
// than maxUnits units.
template <typename Put>
bool EncodeUtf8(const char16_t* text, std::size_t maxUnits, Put&& put) {
    for (std::size_t i = 0; text[i] != 0; ++i) {
        if (i >= maxUnits)
            return false;
        std::uint32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF) {
            // The pair's second unit counts against the limit too.
            if (i + 1 >= maxUnits)
                return false;
            const std::uint32_t low = text[i + 1];
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
        }
        if (code < 0x80) {
            put(static_cast<char>(code));
        } else if (code < 0x800) {
            put(static_cast<char>(0xC0 | (code >> 6)));
            put(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            put(static_cast<char>(0xE0 | (code >> 12)));
            put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            put(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            put(static_cast<char>(0xF0 | (code >> 18)));
            put(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            put(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return true;
}

} // namespace Norvane::Plotrane::PAL::Posix

#endif // PTIOLITE_PLATFORM_POSIX_UTF8_H
