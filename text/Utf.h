// Utf.h - UTF-8 <-> UTF-16 for the library, its tools and its Python module: one reading of a
// UTF-8 sequence, one writing of a code point, and the conversions built on them.
//
// Texts are UTF-16 in units of any 16-bit type (char16_t, or wchar_t where it is 16 bits wide);
// nothing here depends on more than the C++ standard library.
#ifndef PTIOLITE_TEXT_UTF_H
#define PTIOLITE_TEXT_UTF_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace PtIOLite::Text {

constexpr char32_t ReplacementCharacter = 0xFFFD;

constexpr bool IsHighSurrogate(std::uint32_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(std::uint32_t unit) noexcept { return unit >= 0xDC00 && unit <= 0xDFFF; }

// C0 controls, DEL and C1 controls: what would steer a terminal.
constexpr bool IsControl(char32_t codePoint) noexcept {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

// One sequence read from a UTF-8 text: its code point when well formed, and how many bytes it
// covers. An ill-formed sequence covers its longest well-formed prefix, at least one byte, so
// that each such piece is replaced (or shown) once.
struct Utf8Sequence {
    char32_t codePoint;
    std::size_t length;
    bool wellFormed;
};

// The sequence that starts at byte at (< text.size()) of text. Ill-formed: overlong forms,
// encoded surrogates (unless allowSurrogates), code points above U+10FFFF, bytes that start no
// sequence, and sequences cut short.
inline Utf8Sequence ReadUtf8Sequence(std::string_view text, std::size_t at,
                                     bool allowSurrogates) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return {lead, 1, true};

    // The length of the sequence and the range of its second byte follow from the lead byte;
    // the narrowed ranges exclude overlong forms, surrogates and code points above U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED && !allowSurrogates)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return {0, 1, false};
    }

    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= text.size())
            return {0, i, false};
        const unsigned char next = byte(i);
        const unsigned char lo = i == 1 ? low : 0x80;
        const unsigned char hi = i == 1 ? high : 0xBF;
        if (next < lo || next > hi)
            return {0, i, false};
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return {codePoint, length, true};
}

// Hands the UTF-8 bytes of codePoint (at most U+10FFFF) to put, in order.
template <typename Put>
void PutUtf8(char32_t codePoint, Put&& put) {
    if (codePoint < 0x80) {
        put(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        put(static_cast<char>(0xC0 | (codePoint >> 6)));
        put(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        put(static_cast<char>(0xE0 | (codePoint >> 12)));
        put(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        put(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        put(static_cast<char>(0xF0 | (codePoint >> 18)));
        put(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        put(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        put(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// Hands the UTF-16 units of codePoint to put: one unit, or a surrogate pair above U+FFFF.
template <typename Unit, typename Put>
void PutUtf16(char32_t codePoint, Put&& put) {
    static_assert(sizeof(Unit) == 2, "UTF-16 units are 16 bits wide");
    if (codePoint < 0x10000) {
        put(static_cast<Unit>(codePoint));
        return;
    }
    const char32_t offset = codePoint - 0x10000;
    put(static_cast<Unit>(0xD800 + (offset >> 10)));
    put(static_cast<Unit>(0xDC00 + (offset & 0x3FF)));
}

// Hands each UTF-8 byte of the zero-terminated UTF-16 text to put, in order, without the heap:
// the form in which a name goes to a POSIX system call. False, part of the bytes handed out, for
// a lone surrogate (no UTF-8 name stands for one) and for a text of more than maxUnits units.
template <typename Unit, typename Put>
bool EncodeUtf8Strict(const Unit* text, std::size_t maxUnits, Put&& put) {
    static_assert(sizeof(Unit) == 2, "UTF-16 units are 16 bits wide");
    for (std::size_t i = 0; text[i] != 0; ++i) {
        if (i >= maxUnits)
            return false;
        std::uint32_t code = static_cast<std::uint16_t>(text[i]);
        if (IsHighSurrogate(code)) {
            // The pair's second unit counts against the limit too.
            if (i + 1 >= maxUnits)
                return false;
            const std::uint32_t low = static_cast<std::uint16_t>(text[i + 1]);
            if (!IsLowSurrogate(low))
                return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (IsLowSurrogate(code)) {
            return false;
        }
        PutUtf8(code, put);
    }
    return true;
}

// Hands the UTF-16 units of the well-formed UTF-8 text to put, without the heap. False, part of
// the units handed out, at the first ill-formed sequence (encoded surrogates included).
template <typename Unit, typename Put>
bool DecodeUtf8Strict(std::string_view text, Put&& put) {
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Sequence sequence = ReadUtf8Sequence(text, at, false);
        if (!sequence.wellFormed)
            return false;
        PutUtf16<Unit>(sequence.codePoint, put);
        at += sequence.length;
    }
    return true;
}

// How DecodeUtf8 treats what is not UTF-8.
enum class Utf8Decoding {
    Strict,          // any ill-formed sequence makes the decoding fail
    KeepSurrogates,  // as Strict, but an encoded lone surrogate (ED A0..BF xx) stands for itself:
                     // the form in which Windows file names that are not valid UTF-16 travel
    Replace,         // every ill-formed sequence becomes U+FFFD
};

// Decodes text into UTF-16. Returns true when the text was well formed for the chosen decoding.
// Strict and KeepSurrogates leave out unchanged on false; Replace always fills out. Throws
// std::bad_alloc when memory runs out, with out unchanged. Instantiated for char16_t, and for
// wchar_t where it is 16 bits wide.
template <typename Unit>
bool DecodeUtf8(std::string_view text, std::basic_string<Unit>& out, Utf8Decoding decoding);

// How EncodeUtf8 treats a UTF-16 unit that is a lone surrogate.
enum class LoneSurrogates {
    Keep,     // encoded as its own three bytes, so that DecodeUtf8 with KeepSurrogates restores it
    Replace,  // written as U+FFFD, which keeps the result valid UTF-8
};

// Encodes units UTF-16 units as UTF-8. Never fails but for std::bad_alloc. Instantiated as
// DecodeUtf8 is.
template <typename Unit>
std::string EncodeUtf8(const Unit* text, std::size_t units, LoneSurrogates loneSurrogates);

} // namespace PtIOLite::Text

#endif // PTIOLITE_TEXT_UTF_H
