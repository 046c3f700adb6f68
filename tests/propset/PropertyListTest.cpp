// Tests of the listing of a set's numbered properties and of the texts found in one pass: over a
// table of set texts, each answer equals what FindProperty gives for every number in the text.
#include "propset/PropertyLookup.h"

#include "fixture/FactsAgreement.h"
#include "support/WideLiteral.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace PtIOLite {
namespace {

using TestSupport::Printable;
using TestSupport::Units;

constexpr GUID Forgemont = {0xDE84900D, 0x6D4B, 0x7345, {0x89, 0xE6, 0xFB, 0x89, 0xC7, 0xCF, 0x72, 0x3F}};
constexpr GUID Other = {0xDE84900D, 0x6D4B, 0x7345, {0x89, 0xE6, 0xFB, 0x89, 0xC7, 0xCF, 0x72, 0x40}};

WideString Set(const WideString& properties) {
    return PT_W("<prop_set fmt_id=\"{DE84900D-6D4B-7345-89E6-FB89C7CF723F}\">") + properties +
           PT_W("</prop_set>");
}

// A property element with its number written as given and its content.
WideString Prop(const WideString& id, const WideString& content) {
    return PT_W("<prop id=\"") + id + PT_W("\">") + content + PT_W("</prop>");
}

WideString Element(const WideString& name, const WideString& text) {
    return PT_W("<") + name + PT_W(">") + text + PT_W("</") + name + PT_W(">");
}

WideString Decimal(std::uint32_t number) {
    WideString digits;
    for (const char digit : std::to_string(number))
        digits += static_cast<WideChar>(digit);
    return digits;
}

// Every number that stands in the text as id="digits", each once: the numbers a lookup could
// find, and some it cannot.
std::vector<std::uint32_t> CandidateNumbers(const WideString& text) {
    std::vector<std::uint32_t> numbers;
    const WideString attribute = PT_W("id=\"");
    for (std::size_t at = text.find(attribute); at != WideString::npos;
         at = text.find(attribute, at + 1)) {
        std::uint64_t number = 0;
        std::size_t digit = at + attribute.size();
        for (; digit < text.size() && text[digit] >= '0' && text[digit] <= '9' && number <= 0xFFFFFFFFu;
             ++digit)
            number = number * 10 + static_cast<std::uint64_t>(text[digit] - '0');
        if (digit > at + attribute.size() && number <= 0xFFFFFFFFu &&
            std::find(numbers.begin(), numbers.end(), number) == numbers.end())
            numbers.push_back(static_cast<std::uint32_t>(number));
    }
    return numbers;
}

// The set texts: the usual writing, and every way an element can depart from it.
std::vector<WideString> SetTexts() {
    const WideString nul = Units({'a', 0, 'b'});
    return {
        Set(Prop(PT_W("200"), Element(PT_W("int"), PT_W("1400"))) +
            Prop(PT_W("258"), Element(PT_W("string"), PT_W("Forgemont Designer"))) +
            Prop(PT_W("24004"), Element(PT_W("string"), PT_W("12,3,0,7")))),
        // Every kind, in the usual writing.
        Set(Prop(PT_W("1"), Element(PT_W("uint"), PT_W("7"))) +
            Prop(PT_W("2"), Element(PT_W("double"), PT_W("2.5"))) +
            Prop(PT_W("3"), Element(PT_W("boolval"), PT_W("true"))) +
            Prop(PT_W("4"), Element(PT_W("datetime"), PT_W("2000-01-01T00:00:00"))) +
            Prop(PT_W("5"), Element(PT_W("datetime"), PT_W("1899-01-01T00:00:00"))) +
            Prop(PT_W("6"), Element(PT_W("string"), PT_W(""))) +
            Prop(PT_W("7"), Element(PT_W("double"), PT_W("-1e999")))),
        // A "<" in a value, text between the value and the closing tag, another element's
        // closing tag, a name too long and one without its ">".
        Set(Prop(PT_W("1"), Element(PT_W("string"), PT_W("a<b>c"))) +
            Prop(PT_W("2"), Element(PT_W("int"), PT_W("4")) + PT_W("x")) +
            Prop(PT_W("3"), PT_W("<int>5</uint>")) + Prop(PT_W("4"), PT_W("<datetimes>1</datetimes>")) +
            Prop(PT_W("5"), PT_W("<int")) + Prop(PT_W("6"), PT_W("<int>6</int></prop"))),
        // An incomplete closing tag: the content runs to the next one, over the next element.
        Set(PT_W("<prop id=\"1\"><int>1</int></prop <prop id=\"2\"><int>2</int></prop>")),
        // Elements inside a value, before the marker, and without a closing tag at the end.
        PT_W("<prop id=\"9\"><int>9</int></prop>") +
            Set(Prop(PT_W("1"), Element(PT_W("string"), Prop(PT_W("2"), Element(PT_W("int"), PT_W("2")))))) +
            PT_W("<prop id=\"3\"><int>3</int>"),
        PT_W("<prop id=\"1\"><int>1</int></prop><prop id=\"2\"><int>2</int>") + Set(PT_W("")),
        // The first element of a number wins, in rising order, falling order and mixed, also
        // when it does not decode.
        Set(Prop(PT_W("9"), Element(PT_W("int"), PT_W("1"))) + Prop(PT_W("3"), Element(PT_W("int"), PT_W("2"))) +
            Prop(PT_W("9"), Element(PT_W("int"), PT_W("3"))) + Prop(PT_W("3"), Element(PT_W("int"), PT_W("4"))) +
            Prop(PT_W("7"), PT_W("<Int>1</Int>")) + Prop(PT_W("7"), Element(PT_W("int"), PT_W("5"))) +
            Prop(PT_W("12"), Element(PT_W("int"), PT_W("6")))),
        // Numbers that no tag carries.
        Set(Prop(PT_W("007"), Element(PT_W("int"), PT_W("1"))) + Prop(PT_W("+8"), Element(PT_W("int"), PT_W("1"))) +
            Prop(PT_W("2147483648"), Element(PT_W("int"), PT_W("1"))) +
            Prop(PT_W("2147483647"), Element(PT_W("int"), PT_W("2"))) + Prop(PT_W("0"), Element(PT_W("int"), PT_W("3")))),
        // A unit 0 in a text value, and texts ending inside an element.
        Set(Prop(PT_W("1"), Element(PT_W("string"), nul))),
        PT_W("<prop_set fmt_id=\"{DE84900D-6D4B-7345-89E6-FB89C7CF723F}\"><prop id=\"1\"><int>5</int>"),
        PT_W("<prop_set fmt_id=\"{DE84900D-6D4B-7345-89E6-FB89C7CF723F}\"><prop id=\"1\"><int>5</int></pro"),
        PT_W("<prop_set fmt_id=\"{DE84900D-6D4B-7345-89E6-FB89C7CF723F}\"><prop id=\"1\"><int>5</in"),
        PT_W("<prop_set fmt_id=\"{DE84900D-6D4B-7345-89E6-FB89C7CF723F}\"><prop id=\"1\"><int>"),
        PT_W("<prop_set fmt_id=\"{DE84900D-6D4B-7345-89E6-FB89C7CF723F}\"><prop id=\"1\">"),
        // Another set's marker, and none.
        PT_W("<prop_set fmt_id=\"{DE84900D-6D4B-7345-89E6-FB89C7CF7240}\">") +
            Prop(PT_W("1"), Element(PT_W("int"), PT_W("1"))),
        Prop(PT_W("1"), Element(PT_W("int"), PT_W("1"))),
    };
}

TEST(ListNumberedProperties, ListsWhatFindPropertyFindsInTheOrderOfFirstAppearance) {
    // One list for every text, as a caller that lists set after set keeps it: what the text
    // before left in it, values of other kinds and texts of other lengths at the same places,
    // never shows in the listing of the next. It starts with properties of its own, replaced.
    std::vector<NumberedProperty> listed(3);
    listed[0].id = 77;
    listed[0].value.setString(PT_W("a text longer than any value below, so that its room is lent"));
    listed[1].id = 78;
    listed[1].value.setInt(5);
    listed[2].id = 1;
    listed[2].value.setString(PT_W("x"));
    for (const WideString& text : SetTexts()) {
        SCOPED_TRACE(Printable(text));
        ListNumberedProperties(Forgemont, text, listed);

        // The numbers FindProperty finds, in the order of their first tags in the text.
        std::vector<std::pair<std::size_t, std::uint32_t>> found;
        for (const std::uint32_t number : CandidateNumbers(text)) {
            PropertyId id;
            id.setNumber(number);
            PtQdrPropVariant value;
            if (!FindProperty(Forgemont, text, id, value))
                continue;
            found.emplace_back(text.find(PT_W("<prop id=\"") + Decimal(number) + PT_W("\">")), number);
            const auto listedOne =
                std::find_if(listed.begin(), listed.end(),
                             [number](const NumberedProperty& p) { return p.id == number; });
            ASSERT_NE(listedOne, listed.end()) << number;
            EXPECT_TRUE(Fixture::FactsAgreementDetail::SameValue(listedOne->value, value)) << number;
        }
        std::sort(found.begin(), found.end());
        std::vector<std::uint32_t> expected, ids;
        for (const auto& one : found)
            expected.push_back(one.second);
        for (const NumberedProperty& property : listed)
            ids.push_back(property.id);
        EXPECT_EQ(ids, expected);
    }
}

TEST(ListNumberedProperties, FollowsTheTextsOrder) {
    const WideString text =
        Set(Prop(PT_W("9"), Element(PT_W("int"), PT_W("1"))) + Prop(PT_W("3"), Element(PT_W("string"), PT_W("x"))) +
            Prop(PT_W("9"), Element(PT_W("int"), PT_W("3"))) + Prop(PT_W("5"), PT_W("<Int>1</Int>")) +
            Prop(PT_W("4"), Element(PT_W("string"), Prop(PT_W("6"), Element(PT_W("int"), PT_W("6"))))) +
            Prop(PT_W("5"), Element(PT_W("int"), PT_W("5"))) + Prop(PT_W("1"), Element(PT_W("int"), PT_W("7"))));
    std::vector<NumberedProperty> listed;
    ListNumberedProperties(Forgemont, text, listed);
    std::vector<std::uint32_t> ids;
    for (const NumberedProperty& property : listed)
        ids.push_back(property.id);
    // 4's content ends at the first closing tag, inside its text, so it does not decode; 6 stands
    // inside it; 5's first element does not decode.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{9, 3, 6, 1}));
    // A set of another GUID lists nothing, and so empties the list.
    ListNumberedProperties(Other, text, listed);
    EXPECT_TRUE(listed.empty());
}

TEST(FindPropertyTexts, GiveTheTextGettersTextForEachNumber) {
    for (const WideString& text : SetTexts()) {
        SCOPED_TRACE(Printable(text));
        std::vector<std::uint32_t> numbers = CandidateNumbers(text);
        numbers.push_back(123456);   // a number the text does not hold
        for (std::size_t first = 0; first < numbers.size(); first += MaxWantedTexts) {
            const std::size_t count = std::min(MaxWantedTexts, numbers.size() - first);
            WideView texts[MaxWantedTexts];
            for (WideView& unset : texts)
                unset = PT_W("unset");
            FindPropertyTexts(Forgemont, text, numbers.data() + first, count, texts);
            for (std::size_t i = 0; i < count; ++i) {
                PropertyId id;
                id.setNumber(numbers[first + i]);
                PtQdrPropVariant value;
                const bool found = FindProperty(Forgemont, text, id, value);
                const WideString expected = found ? value.getString() : WideString();
                EXPECT_EQ(WideString(texts[i]), expected) << numbers[first + i];
            }
        }
    }
}

} // namespace
} // namespace PtIOLite
