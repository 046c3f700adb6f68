// Utf.cpp - the UTF-8 <-> UTF-16 conversions that build strings.
#include "text/Utf.h"

#include <cwchar>

namespace PtIOLite::Text {

// Converts between UTF-8 and UTF-16 by walking the input once and collecting the result in a local
// string. Decoding takes its sequences from ReadUtf8Sequence and passes code points to PutUtf16;
// encoding joins surrogate pairs itself and passes code points to PutUtf8. The two enums decide
// what becomes of ill-formed input.
template <typename Unit>
bool DecodeUtf8(std::string_view text, std::basic_string<Unit>& out, Utf8Decoding decoding) {
    const bool allowSurrogates = decoding == Utf8Decoding::KeepSurrogates;
    std::basic_string<Unit> decoded;
    // Enough for any input: no sequence yields more units than it has bytes.
    decoded.reserve(text.size());
    const auto append = [&decoded](Unit unit) { decoded.push_back(unit); };
    bool wellFormed = true;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Sequence sequence = ReadUtf8Sequence(text, at, allowSurrogates);
        at += sequence.length;
        if (sequence.wellFormed) {
            PutUtf16<Unit>(sequence.codePoint, append);
            continue;
        }
        wellFormed = false;
        if (decoding != Utf8Decoding::Replace)
            return false;
        // In E2 82 41 the cut sequence covers two bytes, giving one U+FFFD and then 'A'.
        PutUtf16<Unit>(ReplacementCharacter, append);
    }
    out = std::move(decoded);
    return wellFormed;
}

template <typename Unit>
std::string EncodeUtf8(const Unit* text, std::size_t units, LoneSurrogates loneSurrogates) {
    std::string out;
    out.reserve(units);
    const auto append = [&out](char byte) { out.push_back(byte); };
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t unit = static_cast<std::uint16_t>(text[i]);
        if (IsHighSurrogate(unit) && i + 1 < units &&
            IsLowSurrogate(static_cast<std::uint16_t>(text[i + 1]))) {
            // Advancing i consumes the low surrogate, which would otherwise be handled again as a
            // lone one.
            const std::uint32_t low = static_cast<std::uint16_t>(text[++i]);
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            PutUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), append);
        } else if ((IsHighSurrogate(unit) || IsLowSurrogate(unit)) &&
                   loneSurrogates == LoneSurrogates::Replace) {
            PutUtf8(ReplacementCharacter, append);
        } else {
            // A kept lone surrogate also lands here: D800 becomes ED A0 80.
            PutUtf8(unit, append);
        }
    }
    return out;
}

// The template bodies are visible only here, so another unit type needs its own instantiation.
template bool DecodeUtf8<char16_t>(std::string_view, std::u16string&, Utf8Decoding);
template std::string EncodeUtf8<char16_t>(const char16_t*, std::size_t, LoneSurrogates);
#if WCHAR_MAX <= 0xFFFF
template bool DecodeUtf8<wchar_t>(std::string_view, std::wstring&, Utf8Decoding);
template std::string EncodeUtf8<wchar_t>(const wchar_t*, std::size_t, LoneSurrogates);
#endif

} // namespace PtIOLite::Text
