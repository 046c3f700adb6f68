// PropertyLookup.cpp - finds one property of a property set in the set's text.
//
// The lookup searches for exact sequences of code units; it is not a markup parser. Nothing is
// unescaped, no white space is skipped and letter case matters, so a tag is found only as written
// here.
#include "propset/PropertyLookup.h"

#include "platform/PAL.h"
#include "platform/WideText.h"
#include "propset/ElementNames.h"
#include "propset/FindUnits.h"
#include "propset/GuidKey.h"
#include "propset/ValueDecoder.h"
#include "text/GuidText.h"

#include <algorithm>
#include <cstdint>

namespace PtIOLite {

namespace {

constexpr MarkupText<18> SetMarker = "<prop_set fmt_id=\"";
constexpr MarkupText<4> NumberAttribute = " id=";
constexpr MarkupText<8> NameAttribute = " id_str=";
constexpr WideChar Quote = '"';

// The highest number that the opening tag can carry: it is printed as a signed 32-bit number.
constexpr std::uint32_t HighestPropertyNumber = 0x7FFFFFFF;

// The opening tag that a lookup searches for: <prop id="number"> or <prop id_str="name">, with
// nothing between the pieces. Because the closing quote and ">" belong to the tag, identifier 1 is
// never found inside the tag of identifier 10. A numeric tag is made without the heap; a name
// may be of any length, so its tag is a text of its own.
class OpeningTag {
public:
    // The tag of id; empty when id cannot name a property.
    explicit OpeningTag(const PropertyId& id) {
        if (id.kind() == PropertyId::Numeric) {
            if (id.number() > HighestPropertyNumber)
                return;
            WideChar digits[11];   // 10 digits and the terminator
            if (!PAL::WideText::FormatDecimal(digits, 11, static_cast<std::int32_t>(id.number())))
                return;
            numeric += WideChar('<');
            numeric += ElementName(Element::Prop);
            numeric += NumberAttribute.view();
            numeric += Quote;
            numeric += WideView(digits);
            numeric += Quote;
            numeric += WideChar('>');
            tag = numeric.view();
        } else if (id.kind() == PropertyId::Named) {
            const WideChar* name = id.name();
            if (name == nullptr || name[0] == 0)
                return;
            const WideView prop = ElementName(Element::Prop);
            const WideView identifier(name);
            named.reserve(prop.size() + NameAttribute.length + identifier.size() + 4);
            named += WideChar('<');
            named += prop;
            named += NameAttribute.view();
            named += Quote;
            named += identifier;
            named += Quote;
            named += WideChar('>');
            tag = named;
        }
    }
    OpeningTag(const OpeningTag&) = delete;
    OpeningTag& operator=(const OpeningTag&) = delete;

    WideView view() const noexcept { return tag; }

private:
    MarkupText<1 + 4 + 4 + 1 + 10 + 2> numeric;
    WideString named;
    WideView tag;
};

// The beginning of every numeric opening tag, <prop id=" before the digits, assembled from the
// element's name at compile time.
constexpr MarkupText<16> NumericTagStart() {
    MarkupText<16> start("<");
    for (const WideChar unit : ElementName(Element::Prop))
        start.units[start.length++] = unit;
    for (const WideChar unit : NumberAttribute.view())
        start.units[start.length++] = unit;
    start.units[start.length++] = Quote;
    return start;
}

// Reads the rest of a numeric opening tag whose digits begin at digits: the number written as
// "%d" prints it (1 to 10 decimal digits, no sign, no leading zero), at most
// HighestPropertyNumber, then the closing quote and ">". On true, contentStart is the position
// just behind the tag. Any other writing is a tag that no numeric lookup searches for.
bool ReadNumericTag(WideView text, std::size_t digits, std::uint32_t& number,
                    std::size_t& contentStart) {
    std::uint64_t value = 0;
    std::size_t at = digits;
    while (at < text.size() && at - digits <= 10 && text[at] >= '0' && text[at] <= '9')
        value = value * 10 + static_cast<std::uint64_t>(text[at++] - '0');
    const std::size_t count = at - digits;
    if (count == 0 || count > 10 || (text[digits] == '0' && count > 1) ||
        value > HighestPropertyNumber)
        return false;
    if (text.size() - at < 2 || text[at] != Quote || text[at + 1] != WideChar('>'))
        return false;
    number = static_cast<std::uint32_t>(value);
    contentStart = at + 2;
    return true;
}

// The value of the property whose content runs from contentStart to contentEnd, where its
// closing tag begins.
bool DecodeContent(WideView setText, std::size_t contentStart, std::size_t contentEnd,
                   PtQdrPropVariant& value) {
    return DecodeValue(setText.substr(contentStart, contentEnd - contentStart), value);
}

} // namespace

bool ParseSetGuid(WideView setText, GUID& setGuid) {
    const std::size_t marker = FindUnits(setText, SetMarker.view());
    if (marker == WideString::npos)
        return false;
    const std::size_t start = marker + SetMarker.length;
    const std::size_t end = FindUnit(setText, Quote, start);
    if (end == WideString::npos)
        return false;
    const WideView identifier = setText.substr(start, end - start);
    std::uint32_t f[11];
    // The reading is lenient: either letter case, white space before a field, fewer digits where
    // a non-digit follows, and the closing brace is not examined. A GUID written in its braced
    // form, as nearly every set writes it, reads the same without the formatted input: every
    // field is full, so no field stops early, and with no sign, blank or "0x" among the digits
    // there is nothing else for the formatted input to accept.
    if (!Text::ReadBracedGuidFields(identifier, f)) {
        const WideString terminated(identifier);
        if (PAL::WideText::ScanGuidFields(terminated.c_str(), f) != 11)
            return false;
    }
    setGuid = Text::GuidOfFields<GUID>(f);
    return true;
}

namespace {

// True when the units at identifier, of which at least Text::BracedGuidLength - 1 follow, begin
// with the braced form of guid, its digits in either letter case, up to the closing brace, which
// is not examined: what the lenient reading of such a text finds is then guid itself. Comparing
// against the known digits spares reading the text's digits into numbers on every lookup.
bool BeginsWithBracedForm(const WideChar* identifier, const GUID& guid) noexcept {
    static constexpr char LowerDigits[] = "0123456789abcdef";
    static constexpr char UpperDigits[] = "0123456789ABCDEF";
    unsigned char bytes[16];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(guid.Data1 >> (24 - 8 * i));
    bytes[4] = static_cast<unsigned char>(guid.Data2 >> 8);
    bytes[5] = static_cast<unsigned char>(guid.Data2);
    bytes[6] = static_cast<unsigned char>(guid.Data3 >> 8);
    bytes[7] = static_cast<unsigned char>(guid.Data3);
    for (int i = 0; i < 8; ++i)
        bytes[8 + i] = guid.Data4[i];
    const WideChar* at = identifier;
    if (*at++ != WideChar('{'))
        return false;
    for (int i = 0; i < 16; ++i) {
        // The dashes stand before the fields of Data2, Data3 and the two groups of Data4.
        if ((i == 4 || i == 6 || i == 8 || i == 10) && *at++ != WideChar('-'))
            return false;
        for (const int nibble : {bytes[i] >> 4, bytes[i] & 0xF}) {
            const WideChar unit = *at++;
            if (unit != WideChar(LowerDigits[nibble]) && unit != WideChar(UpperDigits[nibble]))
                return false;
        }
    }
    return true;
}

} // namespace

bool TextNamesSet(WideView setText, const GUID& setGuid) {
    // The usual text names its set in the braced form: recognised by comparison alone. Any other
    // writing, another GUID's included, takes the full reading.
    const std::size_t marker = FindUnits(setText, SetMarker.view());
    if (marker == WideString::npos)
        return false;
    const std::size_t start = marker + SetMarker.length;
    constexpr std::size_t Compared = Text::BracedGuidLength - 1;
    // The compared units hold no quote, so a quote after them ends an identifier long enough for
    // the braced reading, which then finds exactly setGuid.
    if (setText.size() - start >= Compared && BeginsWithBracedForm(setText.data() + start, setGuid) &&
        FindUnit(setText, Quote, start + Compared) != WideString::npos)
        return true;
    GUID textGuid{};
    return ParseSetGuid(setText, textGuid) && SameGuid(textGuid, setGuid);
}

bool FindProperty(const GUID& setGuid, WideView setText, const PropertyId& id,
                  PtQdrPropVariant& value) {
    // The identifier is checked before anything of the text is read.
    const OpeningTag opening(id);
    const WideView openingTag = opening.view();
    if (openingTag.empty())
        return false;

    // A text stored under one GUID whose marker names another does not yield its properties.
    if (!TextNamesSet(setText, setGuid))
        return false;

    // The property element is looked for from the start of the whole text, so it is found also
    // when it stands before the set marker; the first of several with the same identifier wins.
    const std::size_t tag = FindUnits(setText, openingTag);
    if (tag == WideString::npos)
        return false;
    const std::size_t contentStart = tag + openingTag.size();

    const std::size_t contentEnd = FindUnits(setText, ClosingTag(Element::Prop).view(), contentStart);
    if (contentEnd == WideString::npos)
        return false;
    return DecodeContent(setText, contentStart, contentEnd, value);
}

void ListNumberedProperties(const GUID& setGuid, const WideString& setText,
                            std::vector<NumberedProperty>& properties) {
    if (!TextNamesSet(setText, setGuid))
        return;

    // Every place where a numeric opening tag begins is visited in text order, so the first
    // occurrence of each number's tag, the one FindProperty finds, is the first one met here.
    constexpr MarkupText<16> tagStartText = NumericTagStart();
    const WideView tagStart = tagStartText.view();
    constexpr MarkupText<11> closingTagText = ClosingTag(Element::Prop);
    const WideView closingTag = closingTagText.view();
    // The numbers met so far are those listed from here on and those whose first element did
    // not decode.
    const std::size_t firstListed = properties.size();
    std::vector<std::uint32_t> undecoded;
    const auto met = [&](std::uint32_t number) {
        for (std::size_t i = firstListed; i < properties.size(); ++i)
            if (properties[i].id == number)
                return true;
        return std::find(undecoded.begin(), undecoded.end(), number) != undecoded.end();
    };
    // The first closing tag at or after the latest content start; content starts only grow, so
    // it is searched again only once the content has passed it.
    std::size_t closing = 0;
    bool closingSearched = false;
    // A numeric opening tag holds no "<" after its first unit, so the next one may begin anywhere
    // after the first unit of a tag that does not read, or behind a tag that does.
    std::size_t next = 0;
    for (std::size_t at = FindUnits(setText, tagStart); at != WideString::npos;
         at = FindUnits(setText, tagStart, next)) {
        std::uint32_t number = 0;
        std::size_t contentStart = 0;
        if (!ReadNumericTag(setText, at + tagStart.size(), number, contentStart)) {
            next = at + 1;
            continue;
        }
        next = contentStart;
        // A later element with a number already met is never found by a lookup.
        if (met(number))
            continue;

        if (!closingSearched || (closing != WideString::npos && closing < contentStart)) {
            closing = FindUnits(setText, closingTag, contentStart);
            closingSearched = true;
        }
        PtQdrPropVariant value;
        if (closing == WideString::npos ||
            !DecodeContent(setText, contentStart, closing, value)) {
            undecoded.push_back(number);
            continue;
        }
        properties.emplace_back();
        properties.back().id = number;
        properties.back().value = std::move(value);
    }
}

} // namespace PtIOLite
