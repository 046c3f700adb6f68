// TextTest.cpp - the text component: dates of day counts, the braced GUID text, UTF-8 <-> UTF-16.
#include "text/Calendar.h"
#include "text/Decimal.h"
#include "text/GuidText.h"
#include "text/Utf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace PtIOLite::Text;

// The members of a Windows GUID under another type name, so the text functions are tested on the
// shape and not on the system's own type.
struct ShapeOfGuid {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    unsigned char Data4[8];
};

TEST(Calendar, KnownDaysGiveTheirDates) {
    // Day 0 is 1 January 1970; day 59 is 31 + 28 days later, so 1 March. The pairs 11016 and
    // 11017, and -719469 and -719468, stand on either side of a leap day.
    const struct {
        std::int64_t days;
        std::int64_t year;
        int month;
        int day;
    } cases[] = {
        {0, 1970, 1, 1},         {-1, 1969, 12, 31},      {59, 1970, 3, 1},
        {11016, 2000, 2, 29},    {11017, 2000, 3, 1},     {47541, 2100, 3, 1},  // 2100: no 29 Feb
        {376564, 3000, 12, 31},  {-719468, 0, 3, 1},      {-719469, 0, 2, 29},  // year 0 is leap
    };
    for (const auto& c : cases) {
        const CivilDate date = CivilFromDays(c.days);
        EXPECT_EQ(date.year, c.year) << c.days;
        EXPECT_EQ(date.month, c.month) << c.days;
        EXPECT_EQ(date.day, c.day) << c.days;
        // DaysFromCivil takes no day and gives the count of the month's first. For 29 February
        // 2000 that is 10988, and 10988 + 29 - 1 = 11016.
        EXPECT_EQ(DaysFromCivil(c.year, c.month) + c.day - 1, c.days);
    }
}

// Every day of four thousand years, either side of 1970, is the day after the one before it and
// reads back to its count.
TEST(Calendar, EveryDayFollowsTheOneBeforeAndReadsBack) {
    // The day before the loop's first, so that the first round already has a predecessor to
    // compare with.
    CivilDate previous = CivilFromDays(-730000);
    for (std::int64_t days = -729999; days <= 730000; ++days) {
        const CivilDate date = CivilFromDays(days);
        // ASSERT and not EXPECT: the loop runs 1,460,000 times, and one fault could otherwise be
        // reported for every day after it.
        ASSERT_EQ(DaysFromCivil(date.year, date.month) + date.day - 1, days);
        const bool nextDay = date.year == previous.year && date.month == previous.month &&
                             date.day == previous.day + 1;
        // A step to the first of a month is accepted whatever day the previous month ended on, so
        // the lengths of the months are not checked here; they rest on the read-back above and on
        // the known dates.
        const bool nextMonth = date.day == 1 && ((date.year == previous.year &&
                                                  date.month == previous.month + 1) ||
                                                 (date.year == previous.year + 1 &&
                                                  date.month == 1 && previous.month == 12));
        ASSERT_TRUE(nextDay || nextMonth) << days;
        previous = date;
    }
}

// Plain integer division rounds towards zero and would put second -1 on day 0. It belongs to 31
// December 1969, day -1, which begins at -86400; one second earlier is day -2.
TEST(Calendar, DayOfSecondsRoundsTowardsThePast) {
    EXPECT_EQ(DayOfSeconds(0), 0);
    EXPECT_EQ(DayOfSeconds(86399), 0);
    EXPECT_EQ(DayOfSeconds(86400), 1);
    EXPECT_EQ(DayOfSeconds(-1), -1);
    EXPECT_EQ(DayOfSeconds(-86400), -1);
    EXPECT_EQ(DayOfSeconds(-86401), -2);
}

// The digits that "%u" prints, or "%0Nu" with a least count, appended behind what the text held.
TEST(Decimal, AppendsTheDigitsOfPrintfBehindTheText) {
    const struct {
        std::uint32_t number;
        // The least count of digits, filled with leading zeros. It never cuts: 12345 with a
        // minimum of 4 keeps its five digits.
        std::size_t minimum;
        const char* digits;
    } cases[] = {
        {0, 1, "0"},     {7, 1, "7"},         {10, 1, "10"},          {258, 1, "258"},
        {99, 1, "99"},   {1000000000, 1, "1000000000"}, {4294967295u, 1, "4294967295"},
        {7, 4, "0007"},  {0, 4, "0000"},      {2024, 4, "2024"},      {12345, 4, "12345"},
    };
    for (const auto& c : cases) {
        // The 'x' is the text already there and length counts it, so the digits must start at
        // index 1 and length must grow with them. The longest case needs 1 + 10 of the 16 places.
        char text[16] = {'x'};
        std::size_t length = 1;
        AppendDecimal(text, length, c.number, c.minimum);
        EXPECT_EQ(std::string(text, length), std::string("x") + c.digits) << c.number << " " << c.minimum;
    }
}

TEST(GuidText, WritesUpperCaseAndReadsItBack) {
    // The first two bytes of Data4 make the fourth group, 89E6, and the other six the last one.
    const ShapeOfGuid set = {0xDE84900D, 0x6D4B, 0x7345, {0x89, 0xE6, 0xFB, 0x89, 0xC7, 0xCF, 0x72, 0x3F}};
    const std::string text = BracedGuidText(set);
    EXPECT_EQ(text, "{DE84900D-6D4B-7345-89E6-FB89C7CF723F}");

    // One element for each number in the struct: Data1, Data2, Data3 and the eight bytes of Data4.
    std::uint32_t fields[11] = {};
    ASSERT_TRUE(ReadWholeBracedGuid(std::string_view(text), fields));
    const ShapeOfGuid back = GuidOfFields<ShapeOfGuid>(fields);
    // The struct has no comparison of its own, so the two are compared by their texts.
    EXPECT_EQ(BracedGuidText(back), text);

    // The same reader takes UTF-16 units and lower-case digits; writing the result gives upper
    // case again.
    const std::u16string wide = u"{de84900d-6d4b-7345-89e6-fb89c7cf723f}";
    ASSERT_TRUE(ReadWholeBracedGuid(std::u16string_view(wide), fields));
    EXPECT_EQ(BracedGuidText(GuidOfFields<ShapeOfGuid>(fields)), text);
}

TEST(GuidText, RefusesEveryOtherWriting) {
    // The row with the missing dash has a digit more, so it is as long as the right form and
    // cannot be refused for its length alone. The blank and the 0x prefix also keep the length;
    // number parsers such as strtoul would accept both.
    const struct {
        const char* text;
        bool fields;  // the leading fields read (what follows them is not examined)
        bool whole;   // the text is exactly the braced form
    } cases[] = {
        {"{DE84900D-6D4B-7345-89E6-FB89C7CF723F}", true, true},
        {"{DE84900D-6D4B-7345-89E6-FB89C7CF723F", true, false},     // no closing brace
        {"{DE84900D-6D4B-7345-89E6-FB89C7CF723F}x", true, false},   // something after it
        {"{DE84900D-6D4B-7345-89E6-FB89C7CF723FX", true, false},    // another closing unit
        {"DE84900D-6D4B-7345-89E6-FB89C7CF723F}", false, false},    // no opening brace
        {"{DE84900D-6D4B-7345-89E6-FB89C7CF723}", false, false},    // a digit short
        {"{DE84900D-6D4B-7345-89E6FB89C7CF723F0}", false, false},   // a dash missing
        {"{DE84900D-6D4B-7345-89E6-FB89C7CF72G3}", false, false},   // not a digit
        {"{ E84900D-6D4B-7345-89E6-FB89C7CF723F}", false, false},   // a blank
        {"{0xE84900-6D4B-7345-89E6-FB89C7CF723F}", false, false},   // a prefix
        {"", false, false},
    };
    for (const auto& c : cases) {
        std::uint32_t fields[11] = {};
        EXPECT_EQ(ReadBracedGuidFields(std::string_view(c.text), fields), c.fields) << c.text;
        EXPECT_EQ(ReadWholeBracedGuid(std::string_view(c.text), fields), c.whole) << c.text;
    }
}

// Collects the bytes that the encoder hands to its callback one at a time. Whether the text was
// accepted comes back in encoded; the tests of refused texts look at that alone.
template <typename Unit>
std::string StrictUtf8(const Unit* text, std::size_t maxUnits, bool& encoded) {
    std::string out;
    encoded = EncodeUtf8Strict(text, maxUnits, [&out](char byte) { out.push_back(byte); });
    return out;
}

TEST(Utf, StrictEncodingRefusesLoneSurrogatesAndLongTexts) {
    bool encoded = false;
    // Five units, the last two a surrogate pair, become 1 + 2 + 3 + 4 bytes. The limit of 10 is
    // not reached: the terminating zero ends the text.
    EXPECT_EQ(StrictUtf8(u"a\u00E9\u20AC\U0001F600", 10, encoded), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_TRUE(encoded);

    // A high surrogate before a letter, a low one with nothing before it, and a high one cut off
    // by the terminator.
    const char16_t lone[][3] = {{0xD800, 'a', 0}, {0xDC00, 0, 0}, {'a', 0xD83D, 0}};
    for (const auto& text : lone) {
        StrictUtf8(text, 10, encoded);
        EXPECT_FALSE(encoded);
    }
    // A text of exactly the limit is accepted, while a fourth unit makes the encoder refuse it
    // instead of cutting it to three.
    StrictUtf8(u"abc", 3, encoded);
    EXPECT_TRUE(encoded);
    StrictUtf8(u"abcd", 3, encoded);
    EXPECT_FALSE(encoded);
    // A pair whose second unit lies beyond the limit does not fit.
    StrictUtf8(u"ab\U0001F600", 3, encoded);
    EXPECT_FALSE(encoded);
}

TEST(Utf, StrictDecodingRefusesWhatIsNotUtf8) {
    const struct {
        // A string_view carries its length, so the decoder has to notice a sequence that the end
        // of the input cuts short.
        std::string_view bytes;
        bool wellFormed;
    } cases[] = {
        {"plain", true},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {"\xC0\xAF", false},              // overlong
        {"\xED\xA0\x80", false},          // an encoded surrogate
        {"\xF4\x90\x80\x80", false},      // above U+10FFFF
        {"\xE2\x82", false},              // cut short
        {"\x80", false},                  // a continuation byte alone
    };
    for (const auto& c : cases) {
        std::u16string units;
        const bool decoded =
            DecodeUtf8Strict<char16_t>(c.bytes, [&units](char16_t unit) { units.push_back(unit); });
        EXPECT_EQ(decoded, c.wellFormed) << c.bytes;
        if (c.wellFormed) {
            // Only accepted input is encoded again, since refused input has no full text to
            // compare. Getting the same bytes back shows that the units were right, not merely
            // that the decoder said yes.
            EXPECT_EQ(EncodeUtf8(units.data(), units.size(), LoneSurrogates::Keep), c.bytes);
        }
    }
}

} // namespace
