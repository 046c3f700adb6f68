// SetTexts.h - property-set texts and drawings for the query tests, written as a Forgemont or
// Marlin application stores them.
#ifndef PTIOLITE_TESTS_LITE_SETTEXTS_H
#define PTIOLITE_TESTS_LITE_SETTEXTS_H

#include "PtIOLite.h"
#include "fixture/DrawingWriter.h"

#include <cstdint>
#include <string>

namespace PtIOLite {
namespace Testing {

// The Forgemont and Marlin ids each stand twice in this header, as a GUID here and as braced text
// in ForgemontText or MarlinText, so a change to one form must be made to the other. The last two
// groups of the text are the eight bytes in order: 89E6-FB89C7CF723F is 0x89, 0xE6, 0xFB and so
// on.
constexpr GUID ForgemontSet = {0xDE84900D, 0x6D4B, 0x7345, {0x89, 0xE6, 0xFB, 0x89, 0xC7, 0xCF, 0x72, 0x3F}};
constexpr GUID MarlinSet = {0x8F5676F7, 0xEFE7, 0x42FD, {0x96, 0x31, 0xC2, 0xBD, 0x17, 0xAD, 0xB4, 0x08}};
constexpr GUID OtherSet = {0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};

// Widens each char by itself with no decoding, so the input must be ASCII: where char is signed,
// byte 0xE9 would become unit 0xFFE9.
inline std::u16string Ascii16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// <prop id="ID"><ELEMENT>VALUE</ELEMENT></prop>
inline std::u16string Prop(std::uint32_t id, const std::u16string& element,
                           const std::u16string& value) {
    // The id is written in decimal. Element and value go in unescaped, so a value holding < or &
    // must come already escaped unless the test wants it as markup.
    return u"<prop id=\"" + Ascii16(std::to_string(id)) + u"\"><" + element + u">" + value +
           u"</" + element + u"></prop>";
}

inline std::u16string TextProp(std::uint32_t id, const std::u16string& value) {
    return Prop(id, u"string", value);
}

// The set text: the set marker naming fmtId, then the properties.
inline std::u16string SetText(const std::u16string& fmtId, const std::u16string& props) {
    // fmtId brings its own braces; empty props leave a set with no properties.
    return u"<prop_set fmt_id=\"" + fmtId + u"\">" + props + u"</prop_set>";
}

inline std::u16string ForgemontText(const std::u16string& props) {
    return SetText(u"{DE84900D-6D4B-7345-89E6-FB89C7CF723F}", props);
}

inline std::u16string MarlinText(const std::u16string& props) {
    return SetText(u"{8F5676F7-EFE7-42FD-9631-C2BD17ADB408}", props);
}

// The set's GUID and the fmt_id inside its text agree here; a test that needs them to differ must
// call DrawingWithSets itself.
inline Fixture::Drawing ForgemontDrawing(const std::u16string& props) {
    return Fixture::DrawingWithSets({{ForgemontSet, ForgemontText(props)}});
}

inline Fixture::Drawing MarlinDrawing(const std::u16string& props) {
    return Fixture::DrawingWithSets({{MarlinSet, MarlinText(props)}});
}

} // namespace Testing
} // namespace PtIOLite

#endif // PTIOLITE_TESTS_LITE_SETTEXTS_H
