// PropertyLookup.cpp - finds one property of a property set in the set's text.
//
// The lookup searches for exact sequences of code units; it is not a markup parser. Nothing is
// unescaped, no white space is skipped and letter case matters, so a tag is found only as written
// here.
#include "propset/PropertyLookup.h"

#include "drawing/LittleEndian.h"
#include "platform/PAL.h"
#include "platform/WideText.h"
#include "propset/ElementNames.h"
#include "propset/FindUnits.h"
#include "propset/GuidKey.h"
#include "propset/ValueDecoder.h"
#include "text/Decimal.h"
#include "text/GuidText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace PtIOLite {

namespace {

constexpr MarkupText<18> SetMarker = "<prop_set fmt_id=\"";
constexpr MarkupText<4> NumberAttribute = " id=";
constexpr MarkupText<8> NameAttribute = " id_str=";
constexpr WideChar Quote = '"';

// The highest number that the opening tag can carry: it is printed as a signed 32-bit number.
constexpr std::uint32_t HighestPropertyNumber = 0x7FFFFFFF;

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

// The opening tags that a lookup searches for: <prop id="number"> or <prop id_str="name">, with
// nothing between the pieces. Because the closing quote and ">" belong to the tag, identifier 1 is
// never found inside the tag of identifier 10.

// The numeric tag, made without the heap: what "%d" prints of a number of 0 to
// HighestPropertyNumber is its decimal digits alone, at most ten of them. Only the first length
// units are written and read.
struct NumericTag {
    WideChar units[1 + 4 + 4 + 1 + 10 + 2];
    std::size_t length;

    WideView view() const noexcept { return WideView(units, length); }
};

constexpr MarkupText<16> NumericTagStartText = NumericTagStart();

NumericTag NumericOpeningTag(std::uint32_t number) noexcept {
    NumericTag tag;
    std::memcpy(tag.units, NumericTagStartText.units, NumericTagStartText.length * sizeof(WideChar));
    tag.length = NumericTagStartText.length;
    Text::AppendDecimal(tag.units, tag.length, number);
    tag.units[tag.length++] = Quote;
    tag.units[tag.length++] = WideChar('>');
    return tag;
}

// The named tag: a name may be of any length, so its tag is a text of its own.
WideString NamedOpeningTag(WideView name) {
    const WideView prop = ElementName(Element::Prop);
    WideString tag;
    tag.reserve(prop.size() + NameAttribute.length + name.size() + 4);
    tag += WideChar('<');
    tag += prop;
    tag += NameAttribute.view();
    tag += Quote;
    tag += name;
    tag += Quote;
    tag += WideChar('>');
    return tag;
}

// Reads the rest of a numeric opening tag whose digits begin at digits: the number written as
// "%d" prints it (1 to 10 decimal digits, no sign, no leading zero), at most
// HighestPropertyNumber, then the closing quote and ">". On true, contentStart is the position
// just behind the tag. Any other writing is a tag that no numeric lookup searches for.
bool ReadNumericTag(WideView text, std::size_t digits, std::uint32_t& number,
                    std::size_t& contentStart) {
    // Up to eleven digits are read, so that a twelfth is never looked at: eleven are too many.
    const std::size_t end = std::min(text.size(), digits + 11);
    std::uint64_t value = 0;
    std::size_t at = digits;
    for (; at < end; ++at) {
        const std::uint32_t digit = static_cast<std::uint32_t>(text[at]) - '0';
        if (digit > 9)
            break;
        value = value * 10 + digit;
    }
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

// True when piece stands in text at position at.
bool StandsAt(WideView text, std::size_t at, WideView piece) noexcept {
    return at <= text.size() && text.size() - at >= piece.size() &&
           SameUnits(text.data() + at, piece.data(), piece.size());
}

// A property element's value element as nearly every set writes it: where it lies in the text,
// and where the property element's closing tag begins and ends.
struct CompactValue {
    Element element = Element::String;
    WideView text;
    std::size_t closing = 0;  // where the closing tag </prop> begins
    std::size_t end = 0;      // behind it
};

// Reads the content that begins at contentStart when it is written <name>text</name></prop>, with
// no "<" in the text, without searching it for its end first. The content's only "<" units are
// then those of its three tags, so the first </prop> behind contentStart is the element's own and
// the first </name> behind the opening tag the value's end: the reading of the content up to the
// first closing tag </prop> finds the same element and text. False, with nothing read, for any
// other writing.
bool ReadCompactValue(WideView text, std::size_t contentStart, CompactValue& value) noexcept {
    if (contentStart + 1 >= text.size() || text[contentStart] != '<')
        return false;
    // The value element's name is known by its first letter, but for the two that begin with "d";
    // its opening tag then stands whole at the start of the content.
    Element named = Element::Prop;
    switch (text[contentStart + 1]) {
    case 's': named = Element::String; break;
    case 'i': named = Element::Int; break;
    case 'u': named = Element::UInt; break;
    case 'b': named = Element::BoolVal; break;
    case 'd':
        named = StandsAt(text, contentStart, OpeningTagOf(Element::Double)) ? Element::Double
                                                                            : Element::DateTime;
        break;
    default:
        return false;
    }
    const WideView opening = OpeningTagOf(named);
    if (!StandsAt(text, contentStart, opening))
        return false;
    const std::size_t textStart = contentStart + opening.size();
    const std::size_t valueEnd = FindUnit(text, WideChar('<'), textStart);
    const WideView end = ValueAndPropertyEndOf(named);
    if (valueEnd == WideView::npos || !StandsAt(text, valueEnd, end))
        return false;
    value.element = named;
    value.text = text.substr(textStart, valueEnd - textStart);
    value.closing = valueEnd + ClosingTagOf(named).size();
    value.end = valueEnd + end.size();
    return true;
}

} // namespace

namespace {

// ParseSetGuid, telling also where the identifier's closing quote stands.
bool ParseSetGuidAt(WideView setText, GUID& setGuid, std::size_t& quote) {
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
    quote = end;
    return true;
}

// The 16 bytes of guid in the order in which its braced form writes their digits: Data1, Data2
// and Data3 from their highest byte down, then Data4.
void BytesInBracedOrder(const GUID& guid, unsigned char (&bytes)[16]) noexcept {
    // Each field's bytes, highest first: its big-endian copy, made with one byte swap a field.
    std::uint32_t data1 = guid.Data1;
    std::uint16_t data2 = guid.Data2;
    std::uint16_t data3 = guid.Data3;
    if constexpr (HostIsLittleEndian) {
        data1 = __builtin_bswap32(data1);
        data2 = __builtin_bswap16(data2);
        data3 = __builtin_bswap16(data3);
    }
    std::memcpy(bytes, &data1, 4);
    std::memcpy(bytes + 4, &data2, 2);
    std::memcpy(bytes + 6, &data3, 2);
    std::memcpy(bytes + 8, guid.Data4, 8);
}

#if defined(__SSE2__)

// The units of the braced form of guid's 32 digits, in lower case, as four groups of eight
// digits, and the bits by which letter case may change each: 0x20 for the digits a to f, which
// may be written in either case, nothing for 0 to 9, which stand only as they are.
struct BracedDigits {
    __m128i digits[4];
    __m128i caseBits[4];
};

BracedDigits DigitsOf(const GUID& guid) noexcept {
    unsigned char bytes[16];
    BytesInBracedOrder(guid, bytes);
    const __m128i all = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(all, 4), nibble);
    const __m128i low = _mm_and_si128(all, nibble);
    // Each byte's high digit first.
    const __m128i values[2] = {_mm_unpacklo_epi8(high, low), _mm_unpackhi_epi8(high, low)};
    const __m128i none = _mm_setzero_si128();
    BracedDigits braced;
    for (int half = 0; half < 2; ++half) {
        const __m128i letter = _mm_cmpgt_epi8(values[half], _mm_set1_epi8(9));
        // '0' + n for a digit, 'a' + n - 10 for a letter.
        const __m128i ascii = _mm_add_epi8(_mm_add_epi8(values[half], _mm_set1_epi8('0')),
                                           _mm_and_si128(letter, _mm_set1_epi8('a' - '0' - 10)));
        const __m128i caseBit = _mm_and_si128(letter, _mm_set1_epi8(0x20));
        braced.digits[2 * half] = _mm_unpacklo_epi8(ascii, none);
        braced.digits[2 * half + 1] = _mm_unpackhi_epi8(ascii, none);
        braced.caseBits[2 * half] = _mm_unpacklo_epi8(caseBit, none);
        braced.caseBits[2 * half + 1] = _mm_unpackhi_epi8(caseBit, none);
    }
    return braced;
}

// Eight units at at; four at at and four at then, side by side.
__m128i EightUnits(const WideChar* at) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
__m128i FourAndFour(const WideChar* at, const WideChar* then) noexcept {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(then)));
}

#else

// The two units that each value of a byte is written as in a braced GUID, high digit first, in
// lower case, and the bits by which letter case may change them, as above.
struct HexUnitTable {
    WideChar digits[256][2] = {};
    WideChar caseBits[256][2] = {};
};

constexpr HexUnitTable MakeHexUnitTable() {
    HexUnitTable table;
    for (int byte = 0; byte < 256; ++byte) {
        const int nibbles[2] = {byte >> 4, byte & 0xF};
        for (int i = 0; i < 2; ++i) {
            table.digits[byte][i] = static_cast<WideChar>("0123456789abcdef"[nibbles[i]]);
            table.caseBits[byte][i] = static_cast<WideChar>(nibbles[i] >= 10 ? 0x20 : 0);
        }
    }
    return table;
}

constexpr HexUnitTable HexUnits = MakeHexUnitTable();

// Where the two digits of each of the 16 bytes stand in the braced form: "{", Data1, "-", Data2,
// "-", Data3, "-", the first two bytes of Data4, "-", its last six.
constexpr std::uint8_t DigitsAt[16] = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};

#endif

// True when the units at identifier, of which at least Text::BracedGuidLength - 1 follow, begin
// with the braced form of guid, its digits in either letter case, up to the closing brace, which
// is not examined: what the lenient reading of such a text finds is then guid itself. Comparing
// against the known digits spares reading the text's digits into numbers on every lookup; the
// units are compared with a letter's case bit set on both sides (a unit that differs from a
// digit only in that bit is that digit's other case only where it is a letter).
bool BeginsWithBracedForm(const WideChar* identifier, const GUID& guid) noexcept {
    if (identifier[0] != WideChar('{') || identifier[9] != WideChar('-') ||
        identifier[14] != WideChar('-') || identifier[19] != WideChar('-') ||
        identifier[24] != WideChar('-'))
        return false;
#if defined(__SSE2__)
    // The digits stand at 1 to 8, 10 to 13, 15 to 18, 20 to 23 and 25 to 36: eight units at a
    // time, the groups of four side by side.
    const BracedDigits braced = DigitsOf(guid);
    const __m128i written[4] = {EightUnits(identifier + 1), FourAndFour(identifier + 10, identifier + 15),
                                FourAndFour(identifier + 20, identifier + 25), EightUnits(identifier + 29)};
    __m128i differ = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i)
        differ = _mm_or_si128(differ, _mm_xor_si128(_mm_or_si128(written[i], braced.caseBits[i]),
                                                    braced.digits[i]));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF;
#else
    unsigned char bytes[16];
    BytesInBracedOrder(guid, bytes);
    // Each byte's two units at once.
    std::uint32_t differ = 0;
    for (int i = 0; i < 16; ++i) {
        std::uint32_t written;
        std::uint32_t digits;
        std::uint32_t caseBits;
        std::memcpy(&written, identifier + DigitsAt[i], sizeof written);
        std::memcpy(&digits, HexUnits.digits[bytes[i]], sizeof digits);
        std::memcpy(&caseBits, HexUnits.caseBits[bytes[i]], sizeof caseBits);
        differ |= (written | caseBits) ^ digits;
    }
    return differ == 0;
#endif
}

// Where the first set marker of a set's text stands, and what its identifier tells.
struct SetMarkerFound {
    // Where the identifier's closing quote stands when the marker names the set; npos when it
    // names another set or none.
    std::size_t quote = WideString::npos;
    // Where the marker begins, and behind the units that were compared with the braced form of
    // the set's GUID (0 when they were not): they hold no "<", so no tag begins among them.
    std::size_t marker = 0;
    std::size_t compared = 0;
};

SetMarkerFound FindSetMarker(WideView setText, const GUID& setGuid) {
    // The usual text names its set in the braced form: recognised by comparison alone. Any other
    // writing, another GUID's included, takes the full reading.
    SetMarkerFound found;
    // Sets begin with their marker: found there without a search, which is the first occurrence.
    const std::size_t marker =
        StandsAt(setText, 0, SetMarker.view()) ? 0 : FindUnits(setText, SetMarker.view());
    if (marker == WideString::npos)
        return found;
    found.marker = marker;
    const std::size_t start = marker + SetMarker.length;
    constexpr std::size_t Compared = Text::BracedGuidLength - 1;
    // The compared units hold no quote, so a quote after them ends an identifier long enough for
    // the braced reading, which then finds exactly setGuid. It usually stands right behind the
    // closing brace.
    if (setText.size() - start >= Compared && BeginsWithBracedForm(setText.data() + start, setGuid)) {
        const std::size_t brace = start + Compared;
        found.quote = brace + 1 < setText.size() && setText[brace] == WideChar('}') &&
                              setText[brace + 1] == Quote
                          ? brace + 1
                          : FindUnit(setText, Quote, brace);
        found.compared = brace;
        return found;
    }
    GUID textGuid{};
    std::size_t quote = 0;
    if (ParseSetGuidAt(setText, textGuid, quote) && SameGuid(textGuid, setGuid))
        found.quote = quote;
    return found;
}

// Where the identifier of setText's first set marker ends (its closing quote) when the marker
// names setGuid; npos when it names another set or none.
std::size_t MarkerNamingSet(WideView setText, const GUID& setGuid) {
    return FindSetMarker(setText, setGuid).quote;
}

// The first occurrence of the opening tag in units: what FindUnits finds, without a look for
// one that begins in the marker or in the units compared with the braced form. None does: every
// opening tag begins "<prop " and the marker "<prop_", and the compared units hold no "<".
std::size_t FindTag(WideView units, WideView tag, const SetMarkerFound& found) {
    if (found.compared == 0)
        return FindUnits(units, tag);
    // A tag that begins before the marker may reach into it (a name may hold any unit).
    const std::size_t before = FindUnits(units.substr(0, found.marker + tag.size() - 1), tag);
    return before != WideString::npos ? before : FindUnits(units, tag, found.compared);
}

// Where a property's value lies in a set's units, as the lookup finds it before it decodes.
struct FoundContent {
    std::size_t start = 0;  // the content, behind the opening tag
    std::size_t end = 0;    // where the closing tag begins
    bool compact = false;   // the value element as sets write it, read where it lies:
    CompactValue value;     // its name and text
};

// FindProperty over units that may hold a unit 0, where the set's text ends, when untilZero is
// true: where the property's content lies, without decoding it. The lookup is made on all the
// units, and its answer is the text's when no unit 0 stands before the last unit it reached:
// every search finds the first match, so a match that ends before the unit 0 is the text's own,
// and one that reaches beyond it means that the text has none. Otherwise the text lacks what was
// found, and the lookup fails.
bool LocateTag(const GUID& setGuid, WideView units, WideView openingTag, bool untilZero,
               FoundContent& found) {
    // A text stored under one GUID whose marker names another does not yield its properties.
    const SetMarkerFound marker = FindSetMarker(units, setGuid);
    if (marker.quote == WideString::npos)
        return false;

    // The property element is looked for from the start of the whole text, so it is found also
    // when it stands before the set marker; the first of several with the same identifier wins.
    const std::size_t tag = FindTag(units, openingTag, marker);
    if (tag == WideString::npos)
        return false;
    found.start = tag + openingTag.size();

    // The value element as sets write it is read where it lies; any other writing takes the
    // search for the closing tag and the reading of the content, which find the same.
    constexpr MarkupText<11> closingTag = ClosingTag(Element::Prop);
    found.compact = ReadCompactValue(units, found.start, found.value);
    found.end = found.compact ? found.value.closing : FindUnits(units, closingTag.view(), found.start);
    if (found.end == WideString::npos)
        return false;
    if (untilZero) {
        const std::size_t reached = std::max(marker.quote + 1, found.end + closingTag.length);
        if (UnitsBefore(units.data(), reached, 0) != reached)
            return false;
    }
    return true;
}

// LocateTag of the tag of a name. Kept out of the numbered lookup's way: every query of this
// library looks a number up, and the code it runs is fetched anew after its system calls.
__attribute__((cold, noinline)) bool LocateNamed(const GUID& setGuid, WideView units,
                                                 const WideChar* name, bool untilZero,
                                                 FoundContent& found) {
    const WideString tag = NamedOpeningTag(name);
    return LocateTag(setGuid, units, tag, untilZero, found);
}

// The identifier is checked before anything of the text is read: a number that the tag cannot
// carry, a missing or empty name, finds nothing.
bool LocateProperty(const GUID& setGuid, WideView units, const PropertyId& id, bool untilZero,
                    FoundContent& found) {
    if (id.kind() == PropertyId::Numeric) {
        if (id.number() > HighestPropertyNumber)
            return false;
        const NumericTag tag = NumericOpeningTag(id.number());
        return LocateTag(setGuid, units, tag.view(), untilZero, found);
    }
    if (id.kind() != PropertyId::Named || id.name() == nullptr || id.name()[0] == 0)
        return false;
    return LocateNamed(setGuid, units, id.name(), untilZero, found);
}

// The units that decoding the property found in units reads: the text of a value element read
// in place, else the property's whole content.
WideView DecodedUnits(WideView units, const FoundContent& found) noexcept {
    return found.compact ? found.value.text : units.substr(found.start, found.end - found.start);
}

// The value of those units: the text of a value element named element when compact, else a
// property's content. value is written only when it decodes.
bool DecodeUnits(bool compact, Element element, WideView decoded, PtQdrPropVariant& value) {
    return compact ? StoreValue(element, decoded, value) : DecodeValue(decoded, value);
}

// The value of the property found in units: value is written only when it decodes.
bool DecodeFound(WideView units, const FoundContent& found, PtQdrPropVariant& value) {
    return DecodeUnits(found.compact, found.value.element, DecodedUnits(units, found), value);
}

bool LookUpProperty(const GUID& setGuid, WideView units, const PropertyId& id,
                    PtQdrPropVariant& value, bool untilZero) {
    FoundContent found;
    return LocateProperty(setGuid, units, id, untilZero, found) && DecodeFound(units, found, value);
}

} // namespace

bool ParseSetGuid(WideView setText, GUID& setGuid) {
    std::size_t quote = 0;
    return ParseSetGuidAt(setText, setGuid, quote);
}

bool TextNamesSet(WideView setText, const GUID& setGuid) {
    return MarkerNamingSet(setText, setGuid) != WideString::npos;
}

bool FindProperty(const GUID& setGuid, WideView setText, const PropertyId& id,
                  PtQdrPropVariant& value) {
    return LookUpProperty(setGuid, setText, id, value, false);
}

bool FindStoredProperty(const GUID& setGuid, WideView storedUnits, const PropertyId& id,
                        PtQdrPropVariant& value) {
    return LookUpProperty(setGuid, storedUnits, id, value, true);
}

void FoundValue::keep(WideView units, bool compactValue, Element name) {
    if (units.size() > InlineUnits)
        longer.assign(units);
    else if (!units.empty())
        std::memcpy(inlineUnits, units.data(), units.size() * sizeof(WideChar));
    length = units.size();
    compact = compactValue;
    element = name;
}

bool FoundValue::decode(PtQdrPropVariant& value) const {
    return DecodeUnits(compact, element, units(), value);
}

namespace {

bool KeepFound(const GUID& setGuid, WideView units, const PropertyId& id, bool untilZero,
               FoundValue& kept) {
    FoundContent found;
    if (!LocateProperty(setGuid, units, id, untilZero, found))
        return false;
    kept.keep(DecodedUnits(units, found), found.compact, found.value.element);
    return true;
}

} // namespace

bool FindStoredValue(const GUID& setGuid, WideView storedUnits, const PropertyId& id,
                     FoundValue& found) {
    return KeepFound(setGuid, storedUnits, id, true, found);
}

bool FindValue(const GUID& setGuid, WideView setText, const PropertyId& id, FoundValue& found) {
    return KeepFound(setGuid, setText, id, false, found);
}

namespace {

// The numeric opening tags of a set's text, visited in text order, each with its content: the
// place where every numbered property that a lookup can find begins. Every occurrence is visited,
// also one inside another element's content, since a lookup finds the first occurrence of its
// tag wherever it stands.
class NumberedElements {
public:
    explicit NumberedElements(WideView text) noexcept : text(text) {}

    // Moves to the next numeric opening tag; false when there is none.
    bool next() noexcept {
        constexpr WideView tagStart = NumericTagStartText.view();
        // A numeric opening tag holds no "<" after its first unit, so the next one may begin
        // anywhere after the first unit of a tag that does not read, or behind a tag that does.
        while (from < text.size()) {
            // After an element read whole the next tag usually follows at once.
            const std::size_t at =
                text[from] == tagStart[0] ? from : FindUnit(text, tagStart[0], from);
            if (at == WideView::npos)
                break;
            if (StandsAt(text, at, tagStart) &&
                ReadNumericTag(text, at + tagStart.size(), number_, contentStart)) {
                from = contentStart;
                return true;
            }
            from = at + 1;
        }
        from = text.size();
        return false;
    }

    std::uint32_t number() const noexcept { return number_; }

    // The value element at the start of the content of the element whose tag next() reached, as
    // ReadValueElement reads it from that content (up to the first closing tag </prop> behind
    // the tag). False when there is no such content or it does not start with a value element.
    bool valueElement(Element& element, WideView& valueText) noexcept {
        if (readCompactElement(element, valueText))
            return true;
        WideView content;
        return this->content(content) && ReadValueElement(content, element, valueText);
    }

private:
    // The content of the element whose tag next() reached: up to the first closing tag </prop>
    // behind the tag. False when there is none.
    bool content(WideView& out) noexcept {
        // Content starts only grow, so the closing tag is searched again only once the content
        // has passed it, and a text without one is searched once.
        if (!closingSearched || (closing != WideView::npos && closing < contentStart)) {
            closing = FindUnits(text, ClosingTagOf(Element::Prop), contentStart);
            closingSearched = true;
        }
        if (closing == WideView::npos)
            return false;
        out = text.substr(contentStart, closing - contentStart);
        return true;
    }

    // The element as nearly every set writes it, read where it lies (ReadCompactValue); the
    // search for the next numeric tag goes on behind it. False, with nothing read, for any
    // other writing.
    bool readCompactElement(Element& element, WideView& valueText) noexcept {
        CompactValue compact;
        if (!ReadCompactValue(text, contentStart, compact))
            return false;
        closing = compact.closing;
        closingSearched = true;
        from = compact.end;
        element = compact.element;
        valueText = compact.text;
        return true;
    }

private:
    WideView text;
    std::size_t from = 0;
    std::size_t contentStart = 0;
    std::uint32_t number_ = 0;
    std::size_t closing = 0;
    bool closingSearched = false;
};

// The text that the text getter gives for the property whose tag elements reached: the value
// text of a "string" element, up to its first unit 0 as in the variant's copy; empty for a value
// of another kind and for an element that does not decode.
WideView StoredText(NumberedElements& elements) noexcept {
    Element element = Element::String;
    WideView text;
    if (!elements.valueElement(element, text) || element != Element::String)
        return WideView();
    return text.substr(0, UnitsBefore(text.data(), text.size(), WideChar(0)));
}

} // namespace

void ListNumberedProperties(const GUID& setGuid, WideView setText,
                            std::vector<NumberedProperty>& properties) {
    // The properties held are rewritten in place, from the first on, so that a text they hold
    // lends its storage to a text listed at its place; those behind the last listed are removed
    // when the listing ends, also when an exception passes.
    std::size_t listed = 0;
    struct RemoveUnlisted {
        std::vector<NumberedProperty>& properties;
        const std::size_t& listed;
        ~RemoveUnlisted() {
            const auto end = properties.begin() + static_cast<std::ptrdiff_t>(listed);
            properties.erase(end, properties.end());
        }
    } removeUnlisted{properties, listed};
    if (!TextNamesSet(setText, setGuid))
        return;

    // The first occurrence of each number's tag, the one FindProperty finds, is the first one
    // met here. The numbers met so far are those listed and those whose first element did not
    // decode. Sets usually write their properties in rising order, so a number above all met so
    // far is known to be new without a look at them.
    std::vector<std::uint32_t> undecoded;
    bool anyMet = false;
    std::uint32_t highestMet = 0;
    const auto met = [&](std::uint32_t number) {
        if (!anyMet || number > highestMet)
            return false;
        for (std::size_t i = 0; i < listed; ++i)
            if (properties[i].id == number)
                return true;
        return std::find(undecoded.begin(), undecoded.end(), number) != undecoded.end();
    };
    NumberedElements elements(setText);
    while (elements.next()) {
        const std::uint32_t number = elements.number();
        // A later element with a number already met is never found by a lookup.
        if (met(number))
            continue;
        anyMet = true;
        highestMet = std::max(highestMet, number);
        Element element = Element::String;
        WideView valueText;
        if (!elements.valueElement(element, valueText)) {
            undecoded.push_back(number);
            continue;
        }
        // The value is decoded into its place in the list, which counts as listed once it
        // decoded.
        if (listed == properties.size())
            properties.emplace_back();
        NumberedProperty& property = properties[listed];
        if (!StoreValue(element, valueText, property.value)) {
            undecoded.push_back(number);
            continue;
        }
        property.id = number;
        ++listed;
    }
}

void FindPropertyTexts(const GUID& setGuid, WideView setText, const std::uint32_t* ids,
                       std::size_t count, WideView* texts) noexcept {
    count = std::min(count, MaxWantedTexts);
    std::fill(texts, texts + count, WideView());
    if (!TextNamesSet(setText, setGuid))
        return;
    // Each wanted number is settled by its first element, decoded or not.
    std::size_t settled = 0;
    bool done[MaxWantedTexts] = {};
    NumberedElements elements(setText);
    while (settled < count && elements.next()) {
        for (std::size_t i = 0; i < count; ++i) {
            if (done[i] || ids[i] != elements.number())
                continue;
            done[i] = true;
            ++settled;
            texts[i] = StoredText(elements);
        }
    }
}

} // namespace PtIOLite
