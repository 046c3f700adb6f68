// Unicode.h - conversions between the tools' UTF-8 texts and the library's UTF-16 texts, over the
// library's own text component, and the printable form of a name.
#ifndef PTIOLITE_TOOLS_UNICODE_H
#define PTIOLITE_TOOLS_UNICODE_H

#include <PtIOLite.h>

#include "text/Utf.h"

#include <string>
#include <string_view>

namespace PtIOLite::Tools {

// How DecodeUtf8 treats what is not UTF-8: Strict, KeepSurrogates or Replace.
using Utf8Decoding = PtIOLite::Text::Utf8Decoding;

// Decodes text into UTF-16. Returns true when the text was well formed for the chosen decoding.
// Strict and KeepSurrogates leave out unchanged on false; Replace always fills out.
// Ill-formed: overlong forms, encoded surrogates (except under KeepSurrogates), code points above
// U+10FFFF, bytes that start no sequence, and sequences cut short.
inline bool DecodeUtf8(std::string_view text, PtIOLite::WideString& out, Utf8Decoding decoding) {
    return PtIOLite::Text::DecodeUtf8(text, out, decoding);
}

// How EncodeUtf8 treats a UTF-16 unit that is a lone surrogate: Keep or Replace.
using LoneSurrogates = PtIOLite::Text::LoneSurrogates;

// Encodes UTF-16 units as UTF-8. Never fails.
inline std::string EncodeUtf8(PtIOLite::WideString::const_pointer text, std::size_t units,
                              LoneSurrogates loneSurrogates) {
    return PtIOLite::Text::EncodeUtf8(text, units, loneSurrogates);
}
inline std::string EncodeUtf8(const PtIOLite::WideString& text, LoneSurrogates loneSurrogates) {
    return EncodeUtf8(text.data(), text.size(), loneSurrogates);
}

// A name as it can be shown in a message or on a terminal: well-formed UTF-8 stays as it is, and
// each byte of an ill-formed sequence or of a control character (C0, DEL, C1) is written as \xHH,
// so that nothing is lost, the result is valid UTF-8 and it cannot steer a terminal. Never fails.
std::string Printable(std::string_view name);
// The same form appended to out.
void AppendPrintable(std::string& out, std::string_view name);

// The name in single quotes, as messages show it: "'" + Printable(name) + "'". Never fails.
inline std::string Quoted(std::string_view name) { return "'" + Printable(name) + "'"; }

} // namespace PtIOLite::Tools

#endif // PTIOLITE_TOOLS_UNICODE_H
