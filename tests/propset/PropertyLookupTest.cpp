// Tests of the property lookup: the set marker's GUID and the property element of one identifier.
#include "propset/PropertyLookup.h"

#include "propset/GuidKey.h"
#include "support/WideLiteral.h"

#include <gtest/gtest.h>

#include <optional>

namespace PtIOLite {
namespace {

using TestSupport::Printable;
using TestSupport::Units;

// The binary form here and the braced text below name the same set and must be changed together,
// since cases built from ForgemontText are compared with this value.
constexpr GUID Forgemont = {0xDE84900D, 0x6D4B, 0x7345, {0x89, 0xE6, 0xFB, 0x89, 0xC7, 0xCF, 0x72, 0x3F}};
const WideString ForgemontText = PT_W("{DE84900D-6D4B-7345-89E6-FB89C7CF723F}");
// Differs from ForgemontText in its last byte, 40 for 3F, so a comparison that stops short of the
// end of the GUID would take the two sets for one.
const WideString OtherText = PT_W("{DE84900D-6D4B-7345-89E6-FB89C7CF7240}");

// A set marker naming guidText, as the block of a drawing file holds it.
WideString Marker(const WideString& guidText) {
    // The text goes in unchecked, so a case can name a set with a missing brace, no digits or an
    // unpaired surrogate.
    return PT_W("<prop_set fmt_id=\"") + guidText + PT_W("\">");
}

// A property element with a numeric identifier written exactly as given.
WideString Prop(const WideString& id, const WideString& content) {
    return PT_W("<prop id=\"") + id + PT_W("\">") + content + PT_W("</prop>");
}

// Takes text and not a number, so a case can put units between the tags that no integer prints as,
// a unit 0 among them.
WideString Int(const WideString& number) { return PT_W("<int>") + number + PT_W("</int>"); }

// A set text of the Forgemont set around the given properties.
WideString ForgemontSet(const WideString& properties) {
    // A line break and blanks stand before the properties, so the lookup has to search for its tag
    // instead of expecting it right behind the marker. The closing "</prop_set>" must not pass for
    // a property's "</prop>": the two part at the unit behind "prop", "_" against ">".
    return Marker(ForgemontText) + PT_W("\r\n  ") + properties + PT_W("\r\n</prop_set>");
}

TEST(ParseSetGuid, ReadsTheFirstSetMarkersGuidLeniently) {
    // Eleven different non-zero values, so that a field written before the parse gives up shows.
    // The case short of the eleventh field needs this: ten of its fields can be read, and still
    // none may reach the caller's GUID.
    const GUID sentinel = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    struct Case {
        const char* why;
        WideString text;
        std::optional<GUID> guid;   // none: false with the GUID unchanged
    };
    // A field may carry a sign. In "{1--1--2-" the first hyphen separates and the second is a
    // sign, so -1 is kept as 0xFFFF and -2 as 0xFFFE. Data4 is taken two units at a time: in
    // "-102" the pair "-1" gives 0xFF and "02" gives 2. The marker's own units must match exactly,
    // its closing quote included, while the closing brace may be absent.
    const Case cases[] = {
        {"canonical", Marker(ForgemontText), Forgemont},
        {"lower-case digits", Marker(PT_W("{de84900d-6d4b-7345-89e6-fb89c7cf723f}")), Forgemont},
        {"no closing brace", Marker(PT_W("{DE84900D-6D4B-7345-89E6-FB89C7CF723F")), Forgemont},
        {"text before the marker", PT_W("<x/>") + Marker(ForgemontText), Forgemont},
        {"only the first marker counts", Marker(ForgemontText) + Marker(OtherText), Forgemont},
        {"first marker names another set", Marker(OtherText) + Marker(ForgemontText),
         GUID{0xDE84900D, 0x6D4B, 0x7345, {0x89, 0xE6, 0xFB, 0x89, 0xC7, 0xCF, 0x72, 0x40}}},
        {"Data2 and Data3 keep 16 bits", Marker(PT_W("{1--1--2-0304-05060708090A}")),
         GUID{1, 0xFFFF, 0xFFFE, {3, 4, 5, 6, 7, 8, 9, 10}}},
        {"Data4 keeps 8 bits", Marker(PT_W("{1-2-3--102-05060708090A}")),
         GUID{1, 2, 3, {0xFF, 2, 5, 6, 7, 8, 9, 10}}},
        {"short of the eleventh field", Marker(PT_W("{DE84900D-6D4B-7345-89E6-FB89C7CF72}")), {}},
        {"no marker", PT_W("<prop_set>"), {}},
        {"marker in other letter case", PT_W("<Prop_set fmt_id=\"") + ForgemontText + PT_W("\">"), {}},
        {"marker with two blanks", PT_W("<prop_set  fmt_id=\"") + ForgemontText + PT_W("\">"), {}},
        {"marker with single quotes", PT_W("<prop_set fmt_id='") + ForgemontText + PT_W("'>"), {}},
        {"no closing quote", PT_W("<prop_set fmt_id=\"") + ForgemontText, {}},
        {"empty identifier", Marker(PT_W("")), {}},
        {"unpaired surrogate", Marker(Units({'{', 0xD800, '}'})), {}},
        {"empty text", PT_W(""), {}},
    };
    for (const Case& c : cases) {
        // Reset for each case: a GUID left by the case before would differ from the sentinel that
        // a failing case is compared with.
        GUID guid = sentinel;
        EXPECT_EQ(ParseSetGuid(c.text, guid), c.guid.has_value()) << c.why;
        // One comparison covers both outcomes: the parsed GUID after a success, the unchanged
        // sentinel after a failure.
        EXPECT_TRUE(SameGuid(guid, c.guid.value_or(sentinel))) << c.why;
    }
}

// One lookup: the identifier (a number, or a name that may be null) and what it should find.
struct Lookup {
    const char* why;
    WideString text;
    std::optional<std::uint32_t> number;   // none: the named identifier below
    // Read only where number is empty. The pointer owns nothing, so the text behind it must live
    // until Check has run.
    const WideChar* name;
    std::optional<std::int32_t> found;     // none: false with the variant untouched
};

// Check goes by the number as soon as there is one. It asks whether the optional holds a value,
// not which, so identifier 0 is still a numeric lookup.
Lookup Numeric(const char* why, WideString text, std::uint32_t number, std::optional<std::int32_t> found) {
    return {why, std::move(text), number, nullptr, found};
}
Lookup Named(const char* why, WideString text, const WideChar* name, std::optional<std::int32_t> found) {
    return {why, std::move(text), std::nullopt, name, found};
}

// Runs a case in two stages: FindProperty against the expectation written in the case, then
// FindStoredProperty on altered copies of the text, with FindProperty on the shortened text as the
// measure.
void Check(const Lookup& c, const GUID& requested = Forgemont) {
    PropertyId id;
    if (c.number)
        id.setNumber(*c.number);
    else
        id.setName(c.name);
    PtQdrPropVariant value;
    // Filled beforehand, so a failed lookup that empties or overwrites the caller's variant is
    // noticed.
    value.setString(PT_W("untouched"));
    EXPECT_EQ(FindProperty(requested, c.text, id, value), c.found.has_value()) << c.why;
    // The cases that find something hold an int element, so kind and number settle the result.
    if (c.found) {
        EXPECT_EQ(value.kind(), PtQdrPropVariant::KindInt) << c.why;
        EXPECT_EQ(value.getInt(), *c.found) << c.why;
    } else {
        EXPECT_EQ(WideString(value.getString()), PT_W("untouched")) << c.why;
    }

    // The text as a block stores it, with a unit 0 and more units behind it anywhere (or none):
    // the stored lookup answers what the lookup of the units before the first unit 0 answers. At every
    // unit of the usual texts, at a few places of a long one.
    const std::size_t step = c.text.size() <= 1000 ? 1 : c.text.size() / 4;
    // The last stretch advances by 1, so the end of the text is met whatever the step. With 1003
    // units the step is 250 and the cuts are 0, 250, 500, 750, 1000, then 1001 to 1004. A cut at
    // each unit of a megabyte text would copy and search it a million times.
    for (std::size_t cut = 0; cut <= c.text.size() + 1; cut += cut + step > c.text.size() ? 1 : step) {
        WideString stored = c.text;
        // The whole text is appended behind the inserted unit 0, so a lookup that reads on past it
        // would find a complete marker and property there. A cut equal to the size puts the unit 0
        // right behind the text; a cut one greater inserts nothing and leaves a text that ends by
        // its length alone.
        if (cut <= c.text.size())
            stored.insert(cut, 1, WideChar(0)).append(c.text);
        // The block's text ends at the first unit 0, which may be one of the text's own.
        const WideString text = stored.substr(0, stored.find(WideChar(0)));
        PtQdrPropVariant expected;
        // The measure is the shortened text and not c.found, because a cut may remove the marker,
        // the tag or the closing tag. It also differs where the text has a unit 0 of its own:
        // FindProperty reads past that, the stored lookup does not.
        const bool expectedResult = FindProperty(requested, text, id, expected);
        PtQdrPropVariant got;
        got.setString(PT_W("untouched"));
        EXPECT_EQ(FindStoredProperty(requested, stored, id, got), expectedResult) << c.why << ", unit 0 at " << cut;
        // Holds after a failure too: expected is then still empty and got still a text, and both
        // answer 0 as an int.
        EXPECT_EQ(got.getInt(), expected.getInt()) << c.why << ", unit 0 at " << cut;
        if (!expectedResult) {
            EXPECT_EQ(WideString(got.getString()), PT_W("untouched")) << c.why << ", unit 0 at " << cut;
        }
    }
}

TEST(FindProperty, TheTextMustBelongToTheRequestedSet) {
    const WideString property = Prop(PT_W("258"), Int(PT_W("5")));
    // Two conditions are tested apart from each other: the first marker must give the requested
    // GUID, and the property may stand anywhere in the text, even before that marker. Units behind
    // the GUID's last field do not matter, which is why "}x}" is accepted, but a missing last
    // field leaves no GUID to compare.
    const Lookup cases[] = {
        Numeric("the set's own text", ForgemontSet(property), 258, 5),
        Numeric("no marker", property, 258, std::nullopt),
        Numeric("marker in other letter case",
                PT_W("<PROP_SET fmt_id=\"") + ForgemontText + PT_W("\">") + property, 258, std::nullopt),
        Numeric("another set's GUID", Marker(OtherText) + property, 258, std::nullopt),
        Numeric("lower-case GUID", Marker(PT_W("{de84900d-6d4b-7345-89e6-fb89c7cf723f}")) + property,
                258, 5),
        Numeric("GUID without closing brace",
                Marker(PT_W("{DE84900D-6D4B-7345-89E6-FB89C7CF723F")) + property, 258, 5),
        Numeric("units between the brace and the quote",
                Marker(PT_W("{DE84900D-6D4B-7345-89E6-FB89C7CF723F}x}")) + property, 258, 5),
        Numeric("GUID short of its last field",
                Marker(PT_W("{DE84900D-6D4B-7345-89E6-FB89C7CF72}")) + property, 258, std::nullopt),
        Numeric("first of two markers names the set", Marker(ForgemontText) + Marker(OtherText) + property,
                258, 5),
        Numeric("first of two markers names another set",
                Marker(OtherText) + Marker(ForgemontText) + property, 258, std::nullopt),
        Numeric("property before the marker", property + Marker(ForgemontText), 258, 5),
        Numeric("GUID in mixed letter case", Marker(PT_W("{De84900d-6D4b-7345-89e6-Fb89C7cF723f}")) + property,
                258, 5),
    };
    for (const Lookup& c : cases)
        Check(c);
}

// The braced form is recognised by comparing its digits with the set's: a digit changed anywhere
// names another set, and only a letter may change its case.
TEST(FindProperty, EveryDigitOfTheBracedFormCounts) {
    const WideString property = Prop(PT_W("258"), Int(PT_W("5")));
    // Runs from 1 to the unit before the last, leaving out the two braces. Without the four
    // hyphens skipped below, 32 digits remain.
    for (std::size_t at = 1; at + 1 < ForgemontText.size(); ++at) {
        const WideChar digit = ForgemontText[at];
        if (digit == '-')
            continue;
        const bool letter = digit >= 'A' && digit <= 'F';
        // The next hexadecimal digit, with 9 going to A and F back to 0. The result is still a
        // well-formed GUID, so the lookup must fail on the comparison and not on the reading.
        const WideChar other = digit == 'F' ? WideChar('0') : digit == '9' ? WideChar('A') : WideChar(digit + 1);
        // Flipping bit 0x20 turns 'D' (0x44) into 'd' (0x64), which names the same set. The same
        // flip turns '8' (0x38) into 0x18, which is no digit, so a comparison that ignores this
        // bit for all units would wrongly accept it.
        const struct {
            WideChar written;
            bool found;
        } writings[] = {{other, false}, {static_cast<WideChar>(digit ^ 0x20), letter}};
        for (const auto& writing : writings) {
            // A new copy for each writing, so that exactly one digit differs from the set's own.
            WideString guid = ForgemontText;
            guid[at] = writing.written;
            Check(Numeric("one digit written otherwise", Marker(guid) + property, 258,
                          writing.found ? std::optional<std::int32_t>(5) : std::nullopt));
        }
    }
}

TEST(FindProperty, NumericIdentifierMatchesOnlyItsExactTag) {
    const WideString content = Int(PT_W("5"));
    // The identifier is printed in plain decimal and the whole tag is searched for as text, so
    // another spelling of the same number or the same attribute is not found. The element with
    // "-1" stands against printing 4294967295 as a signed number, which would match it.
    const Lookup cases[] = {
        Numeric("identifier 0", ForgemontSet(Prop(PT_W("0"), content)), 0, 5),
        Numeric("largest identifier", ForgemontSet(Prop(PT_W("2147483647"), content)), 2147483647, 5),
        // Above 2147483647 the tag cannot be printed: false before the text is read.
        Numeric("identifier 2^31", ForgemontSet(Prop(PT_W("2147483648"), content)), 2147483648u,
                std::nullopt),
        Numeric("identifier 2^32 - 1", ForgemontSet(Prop(PT_W("-1"), content)), 4294967295u, std::nullopt),
        Numeric("leading zero", ForgemontSet(Prop(PT_W("07"), content)), 7, std::nullopt),
        Numeric("plus sign", ForgemontSet(Prop(PT_W("+7"), content)), 7, std::nullopt),
        Numeric("blank before the number", ForgemontSet(Prop(PT_W(" 7"), content)), 7, std::nullopt),
        Numeric("two blanks before the attribute",
                ForgemontSet(PT_W("<prop  id=\"7\">") + content + PT_W("</prop>")), 7, std::nullopt),
        Numeric("single quotes", ForgemontSet(PT_W("<prop id='7'>") + content + PT_W("</prop>")), 7,
                std::nullopt),
        Numeric("further attribute", ForgemontSet(PT_W("<prop id=\"7\" x=\"1\">") + content + PT_W("</prop>")),
                7, std::nullopt),
        Numeric("blank before >", ForgemontSet(PT_W("<prop id=\"7\" >") + content + PT_W("</prop>")), 7,
                std::nullopt),
        Numeric("id_str is not id", ForgemontSet(PT_W("<prop id_str=\"7\">") + content + PT_W("</prop>")), 7,
                std::nullopt),
        // The closing quote belongs to the tag: 1 is not found inside the tag of 10.
        Numeric("1 is not 10", ForgemontSet(Prop(PT_W("10"), content)), 1, std::nullopt),
        Numeric("10 beside 1", ForgemontSet(Prop(PT_W("1"), Int(PT_W("1"))) + Prop(PT_W("10"), Int(PT_W("10")))),
                10, 10),
    };
    for (const Lookup& c : cases)
        Check(c);
}

TEST(FindProperty, NamedIdentifierMatchesItsNameExactly) {
    const WideString title = PT_W("<prop id_str=\"Title\">") + Int(PT_W("3")) + PT_W("</prop>");
    // The marker's own quote and ">" end the property tag as well, so the name runs from "x" to
    // the closing brace. Kept in a variable because the case below stores only a pointer to its
    // units.
    const WideString holdingMarker = PT_W("x<prop_set fmt_id=\"") + ForgemontText;
    // The closing quote is part of the tag searched for, so "Tit" does not match inside "Title". A
    // null or an empty name finds nothing, even where an element with an empty id_str exists.
    const Lookup cases[] = {
        Named("the name", ForgemontSet(title), PT_W("Title"), 3),
        Named("other letter case", ForgemontSet(title), PT_W("title"), std::nullopt),
        Named("a prefix of the name", ForgemontSet(title), PT_W("Tit"), std::nullopt),
        Named("null name", ForgemontSet(title), nullptr, std::nullopt),
        Named("empty name", ForgemontSet(PT_W("<prop id_str=\"\">") + Int(PT_W("3")) + PT_W("</prop>")),
              PT_W(""), std::nullopt),
        Named("id is not id_str", ForgemontSet(Prop(PT_W("Title"), Int(PT_W("3")))), PT_W("Title"),
              std::nullopt),
        // The name stands in the tag as given, quotes and angle brackets included.
        Named("unescaped quote", ForgemontSet(PT_W("<prop id_str=\"a\"b\">") + Int(PT_W("4")) + PT_W("</prop>")),
              PT_W("a\"b"), 4),
        // A tag before the set marker may reach into it.
        Named("a tag holding the marker",
              PT_W("<prop id_str=\"x") + Marker(ForgemontText) + Int(PT_W("6")) + PT_W("</prop>"),
              holdingMarker.c_str(), 6),
    };
    for (const Lookup& c : cases)
        Check(c);
}

TEST(FindProperty, ContentRunsFromTheOpeningTagToTheNextClosingTag) {
    // The closing tag is searched for behind the opening tag: in the case without one, the
    // "</prop>" of property 1 lies before it and does not count. The value element must start
    // right at the content's first unit, whereas units behind it are ignored.
    const Lookup cases[] = {
        Numeric("first of two with the same identifier",
                ForgemontSet(Prop(PT_W("5"), Int(PT_W("1"))) + Prop(PT_W("5"), Int(PT_W("2")))), 5, 1),
        Numeric("after other properties",
                ForgemontSet(Prop(PT_W("1"), Int(PT_W("11"))) + Prop(PT_W("2"), Int(PT_W("22"))) +
                             Prop(PT_W("3"), Int(PT_W("33")))),
                3, 33),
        Numeric("no closing tag behind the opening tag",
                ForgemontSet(Prop(PT_W("1"), Int(PT_W("11"))) + PT_W("<prop id=\"2\">") + Int(PT_W("22"))), 2,
                std::nullopt),
        Numeric("white space before the value element",
                ForgemontSet(Prop(PT_W("1"), PT_W(" ") + Int(PT_W("11")))), 1, std::nullopt),
        Numeric("line break before the value element",
                ForgemontSet(Prop(PT_W("1"), PT_W("\n") + Int(PT_W("11")))), 1, std::nullopt),
        Numeric("value element not decodable", ForgemontSet(Prop(PT_W("1"), PT_W("<Int>5</Int>"))), 1,
                std::nullopt),
        Numeric("empty content", ForgemontSet(Prop(PT_W("1"), PT_W(""))), 1, std::nullopt),
        Numeric("white space behind the value element",
                ForgemontSet(Prop(PT_W("1"), Int(PT_W("11")) + PT_W(" "))), 1, 11),
        Numeric("another element behind the value element",
                ForgemontSet(Prop(PT_W("1"), Int(PT_W("11")) + Int(PT_W("12")))), 1, 11),
    };
    for (const Lookup& c : cases)
        Check(c);
}

TEST(FindProperty, ATextHoldingTheClosingTagCannotBeRead) {
    // The content ends at the first "</prop>", which leaves "<string>a" with no closing string
    // tag, so the decoding fails.
    const WideString text =
        ForgemontSet(PT_W("<prop id=\"9\"><string>a</prop>b</string></prop>"));
    PropertyId id;
    id.setNumber(9);
    PtQdrPropVariant value;
    value.setInt(1);
    EXPECT_FALSE(FindProperty(Forgemont, text, id, value));
    EXPECT_EQ(value.getInt(), 1);

    // The same text without the inner closing tag is read.
    const WideString plain = ForgemontSet(PT_W("<prop id=\"9\"><string>a<b>c</string></prop>"));
    // The same variant is used again, so the int kept through the failure above is now replaced by
    // the text.
    EXPECT_TRUE(FindProperty(Forgemont, plain, id, value));
    EXPECT_EQ(WideString(value.getString()), PT_W("a<b>c"));
}

TEST(FindProperty, HostileTextsGiveACleanFalse) {
    // Each unit could begin a tag, so the search meets a possible start a million times before it
    // finds the property or the end.
    const WideString filler(1 << 20, WideChar('<'));
    // In the last case FindProperty gets the text with its length and reaches the closing tags
    // behind the unit 0; the number alone ends there, giving 7.
    const Lookup cases[] = {
        Numeric("unpaired surrogates around the element",
                ForgemontSet(Units({0xD800}) + Prop(PT_W("1"), Int(PT_W("5"))) + Units({0xDC00})), 1, 5),
        Numeric("surrogate as the value element's name",
                ForgemontSet(Prop(PT_W("1"), Units({'<', 0xDBFF, '>', '5', '<', '/', 0xDBFF, '>'}))), 1,
                std::nullopt),
        Numeric("a megabyte of '<' and no element", ForgemontSet(filler), 1, std::nullopt),
        Numeric("an element behind a megabyte", ForgemontSet(filler + Prop(PT_W("1"), Int(PT_W("5")))), 1, 5),
        Numeric("marker without a closing quote", PT_W("<prop_set fmt_id=\"") + filler, 1, std::nullopt),
        Numeric("embedded zero units", ForgemontSet(Prop(PT_W("1"), Int(Units({'7', 0, '8'})))), 1, 7),
    };
    for (const Lookup& c : cases)
        Check(c);
}

} // namespace
} // namespace PtIOLite
