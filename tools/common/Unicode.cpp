// Unicode.cpp - UTF-8 decoding and encoding for the tools, strict by default.
#include "common/Unicode.h"

#include <cstdint>

namespace PtIOLite::Tools {

namespace {

using PtIOLite::WideChar;
using PtIOLite::WideString;

constexpr char32_t ReplacementCharacter = 0xFFFD;

// One sequence read from a UTF-8 text: its code point when well formed, and how many bytes it
// covers. An ill-formed sequence covers its longest well-formed prefix, at least one byte, so
// that each such piece is replaced (or shown) once.
struct Sequence {
    char32_t codePoint;
    std::size_t length;
    bool wellFormed;
};

Sequence ReadSequence(std::string_view text, std::size_t at, bool allowSurrogates) {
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

void AppendUtf16(char32_t codePoint, WideString& out) {
    if (codePoint < 0x10000) {
        out.push_back(static_cast<WideChar>(codePoint));
        return;
    }
    const char32_t offset = codePoint - 0x10000;
    out.push_back(static_cast<WideChar>(0xD800 + (offset >> 10)));
    out.push_back(static_cast<WideChar>(0xDC00 + (offset & 0x3FF)));
}

void AppendUtf8(char32_t codePoint, std::string& out) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// C0 controls, DEL and C1 controls.
bool IsControl(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

bool IsHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

} // namespace

bool DecodeUtf8(std::string_view text, WideString& out, Utf8Decoding decoding) {
    const bool allowSurrogates = decoding == Utf8Decoding::KeepSurrogates;
    WideString decoded;
    decoded.reserve(text.size());
    bool wellFormed = true;
    for (std::size_t at = 0; at < text.size();) {
        const Sequence sequence = ReadSequence(text, at, allowSurrogates);
        at += sequence.length;
        if (sequence.wellFormed) {
            AppendUtf16(sequence.codePoint, decoded);
            continue;
        }
        wellFormed = false;
        if (decoding != Utf8Decoding::Replace)
            return false;
        AppendUtf16(ReplacementCharacter, decoded);
    }
    out = std::move(decoded);
    return wellFormed;
}

std::string EncodeUtf8(WideString::const_pointer text, std::size_t units,
                       LoneSurrogates loneSurrogates) {
    std::string out;
    out.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t unit = static_cast<std::uint16_t>(text[i]);
        if (IsHighSurrogate(unit) && i + 1 < units &&
            IsLowSurrogate(static_cast<std::uint16_t>(text[i + 1]))) {
            const std::uint32_t low = static_cast<std::uint16_t>(text[++i]);
            AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
        } else if ((IsHighSurrogate(unit) || IsLowSurrogate(unit)) &&
                   loneSurrogates == LoneSurrogates::Replace) {
            AppendUtf8(ReplacementCharacter, out);
        } else {
            AppendUtf8(unit, out);
        }
    }
    return out;
}

std::string Printable(std::string_view name) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const Sequence sequence = ReadSequence(name, at, false);
        // Control characters would move the cursor, ring or recolour a terminal: they are shown
        // as their bytes like ill-formed ones.
        const bool shown = sequence.wellFormed && !IsControl(sequence.codePoint);
        for (std::size_t i = 0; i < sequence.length; ++i) {
            const auto byte = static_cast<unsigned char>(name[at + i]);
            if (shown) {
                out.push_back(static_cast<char>(byte));
            } else {
                out += "\\x";
                out.push_back(Hex[byte >> 4]);
                out.push_back(Hex[byte & 0x0F]);
            }
        }
        at += sequence.length;
    }
    return out;
}

} // namespace PtIOLite::Tools
