// PropertyLookup.cpp - finds one property of a property set in the set's text.
//
// The lookup searches for exact sequences of code units; it is not a markup parser. Nothing is
// unescaped, no white space is skipped and letter case matters, so a tag is found only as written
// here.
#include "propset/PropertyLookup.h"

#include "platform/WideText.h"
#include "propset/ElementNames.h"
#include "propset/GuidKey.h"
#include "propset/ValueDecoder.h"

namespace PtIOLite {

namespace WideText = Norvane::Plotrane::PAL::WideText;

namespace {

constexpr MarkupText<18> SetMarker = "<prop_set fmt_id=\"";
constexpr MarkupText<4> NumberAttribute = " id=";
constexpr MarkupText<8> NameAttribute = " id_str=";
constexpr WideChar Quote = '"';

// The highest number that the opening tag can carry: it is printed as a signed 32-bit number.
constexpr std::uint32_t HighestPropertyNumber = 0x7FFFFFFF;

// <prop id="number"> or <prop id_str="name">, with nothing between the pieces. Because the closing
// quote and ">" belong to the tag, identifier 1 is never found inside the tag of identifier 10.
WideString OpeningTag(WideView attribute, WideView identifier) {
    const WideView prop = ElementName(Element::Prop);
    WideString tag;
    tag.reserve(prop.size() + attribute.size() + identifier.size() + 4);
    tag += WideChar('<');
    tag += prop;
    tag += attribute;
    tag += Quote;
    tag += identifier;
    tag += Quote;
    tag += WideChar('>');
    return tag;
}

// The opening tag of id, or an empty text when id cannot name a property.
WideString OpeningTagOf(const PropertyId& id) {
    if (id.kind() == PropertyId::Numeric) {
        if (id.number() > HighestPropertyNumber)
            return WideString();
        WideChar digits[11];   // 10 digits and the terminator
        if (!WideText::FormatDecimal(digits, 11, static_cast<std::int32_t>(id.number())))
            return WideString();
        return OpeningTag(NumberAttribute.view(), digits);
    }
    if (id.kind() == PropertyId::Named) {
        const WideChar* name = id.name();
        if (name == nullptr || name[0] == 0)
            return WideString();
        return OpeningTag(NameAttribute.view(), name);
    }
    return WideString();
}

} // namespace

bool ParseSetGuid(const WideString& setText, GUID& setGuid) {
    const std::size_t marker = setText.find(SetMarker.view());
    if (marker == WideString::npos)
        return false;
    const std::size_t start = marker + SetMarker.length;
    const std::size_t end = setText.find(Quote, start);
    if (end == WideString::npos)
        return false;
    const WideString identifier = setText.substr(start, end - start);
    std::uint32_t f[11];
    // The reading is lenient: either letter case, white space before a field, fewer digits where
    // a non-digit follows, and the closing brace is not examined.
    if (WideText::ScanGuidFields(identifier.c_str(), f) != 11)
        return false;
    setGuid.Data1 = f[0];
    setGuid.Data2 = static_cast<std::uint16_t>(f[1]);
    setGuid.Data3 = static_cast<std::uint16_t>(f[2]);
    for (int i = 0; i < 8; ++i)
        setGuid.Data4[i] = static_cast<unsigned char>(f[3 + i]);
    return true;
}

bool FindProperty(const GUID& setGuid, const WideString& setText, const PropertyId& id,
                  PtQdrPropVariant& value) {
    // The identifier is checked before anything of the text is read.
    const WideString openingTag = OpeningTagOf(id);
    if (openingTag.empty())
        return false;

    // A text stored under one GUID whose marker names another does not yield its properties.
    GUID textGuid{};
    if (!ParseSetGuid(setText, textGuid) || !SameGuid(textGuid, setGuid))
        return false;

    // The property element is looked for from the start of the whole text, so it is found also
    // when it stands before the set marker; the first of several with the same identifier wins.
    const std::size_t tag = setText.find(openingTag);
    if (tag == WideString::npos)
        return false;
    const std::size_t contentStart = tag + openingTag.size();

    const std::size_t contentEnd = setText.find(ClosingTag(ElementName(Element::Prop)), contentStart);
    if (contentEnd == WideString::npos)
        return false;
    return DecodeValue(setText.substr(contentStart, contentEnd - contentStart), value);
}

} // namespace PtIOLite
