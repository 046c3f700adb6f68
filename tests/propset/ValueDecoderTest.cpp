// Tests of the value decoder: the value element at the start of a property's content.
#include "propset/ValueDecoder.h"

#include "support/TimeZone.h"
#include "support/WideLiteral.h"

#include <gtest/gtest.h>

#include <functional>

namespace PtIOLite {
namespace {

using TestSupport::Printable;
using TestSupport::Units;
using V = PtQdrPropVariant;
using Fill = std::function<void(V&)>;

// What a failed decoding must leave behind: the variant as it was.
const WideChar* const Untouched = PT_W("untouched");

// The lambda keeps its own copy of the text, so a temporary may be passed. The copy is handed on
// as a terminated text and would end at a unit 0.
Fill Text(WideString text) {
    return [text](V& v) { v.setString(text.c_str()); };
}
// Int and UInt stay apart because variants of different kinds are never equal: a uint element
// stored as an int fails its case even where the number is the same.
Fill Int(std::int32_t i) {
    return [i](V& v) { v.setInt(i); };
}
Fill UInt(std::uint32_t u) {
    return [u](V& v) { v.setUInt(u); };
}
Fill Double(double d) {
    return [d](V& v) { v.setDouble(d); };
}
Fill Bool(bool b) {
    return [b](V& v) { v.setBool(b); };
}
Fill Time(std::int64_t t) {
    return [t](V& v) { v.setTime(t); };
}
// The same text that Check puts into the variant before decoding, so an untouched variant compares
// equal to it.
Fill Fails() { return Text(Untouched); }

struct Case {
    WideString content;
    // Stated apart from the expected value, because a decoding may succeed and store a neutral 0,
    // false or empty text; the stored value does not tell success from failure.
    bool decodes;
    Fill expected;   // the value stored, or Fails(): the variant untouched
};

// Decodes into a variant that already holds a text and compares it with a second one, filled by
// the case through the ordinary setters. A success must therefore replace an owned text, and a
// failure must leave it alone.
void Check(const Case& c) {
    V value;
    value.setString(Untouched);
    V expected;
    c.expected(expected);
    EXPECT_EQ(DecodeValue(c.content, value), c.decodes) << Printable(c.content);
    // Equality below already needs the same kind; compared by itself, a wrong kind is reported as
    // such.
    EXPECT_EQ(value.kind(), expected.kind()) << Printable(c.content);
    EXPECT_TRUE(value == expected) << Printable(c.content) << " gave "
                                   << Printable(value.getString()) << " / " << value.getInt()
                                   << " / " << value.getDouble() << " / " << value.getTime();
}

TEST(DecodeValue, NeedsAWellFormedValueElementAtTheVeryStart) {
    // The name is whatever stands between "<" and ">", taken unit for unit. That is why "int "
    // with a blank fails although its closing tag repeats the blank, and why an attribute makes
    // the name unknown. The closing tag must be complete and carry the same name.
    const Case cases[] = {
        {PT_W(""), false, Fails()},
        {PT_W(" <int>5</int>"), false, Fails()},
        {PT_W("\n<int>5</int>"), false, Fails()},
        {PT_W("<int"), false, Fails()},                   // no ">"
        {PT_W("<Int>5</Int>"), false, Fails()},           // names keep their letter case
        {PT_W("<int a=\"1\">5</int>"), false, Fails()},   // no attributes
        {PT_W("<int >5</int >"), false, Fails()},
        {PT_W("<prop>5</prop>"), false, Fails()},         // not a value element
        {PT_W("<>5</>"), false, Fails()},
        {PT_W("<int>5"), false, Fails()},                 // no closing tag
        {PT_W("<int>5</uint>"), false, Fails()},          // another element's closing tag
        {PT_W("<int>5</int"), false, Fails()},
        {PT_W("<int>5</int>, and more"), true, Int(5)},   // nothing behind the closing tag is read
        {PT_W("<int>5</int><int>6</int>"), true, Int(5)},
        {Units({'<', 0xD800, '>', '5', '<', '/', 0xD800, '>'}), false, Fails()},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(DecodeValue, NumbersReadAsFormattedInputAndStoreZeroWhenThereIsNone) {
    // The form of the element decides whether decoding succeeds, not the number in it: "abc"
    // stores 0 and still returns true. An int takes its base from the prefix, so 0x1F is 31 and
    // 010 is 8. Too large a number wraps instead of stopping at the limit: 4294967296 is 2^32 and
    // leaves 0. Reading ends at the first unit that does not fit, but a double with an exponent
    // begun and not finished, "1e", gives 0 and not 1.
    const Case cases[] = {
        {PT_W("<int>42</int>"), true, Int(42)},
        {PT_W("<int> 42 </int>"), true, Int(42)},
        {PT_W("<int>-12</int>"), true, Int(-12)},
        {PT_W("<int>0x1F</int>"), true, Int(31)},
        {PT_W("<int>010</int>"), true, Int(8)},
        {PT_W("<int>12abc</int>"), true, Int(12)},
        {PT_W("<int>abc</int>"), true, Int(0)},
        {PT_W("<int></int>"), true, Int(0)},
        {PT_W("<int>4294967295</int>"), true, Int(-1)},   // the low 32 bits
        {PT_W("<int>+7</int>"), true, Int(7)},
        {PT_W("<int>-0</int>"), true, Int(0)},
        {PT_W("<int>0</int>"), true, Int(0)},
        {PT_W("<int>123456789</int>"), true, Int(123456789)},
        {PT_W("<int>-123456789x</int>"), true, Int(-123456789)},
        {PT_W("<int>2147483647</int>"), true, Int(2147483647)},
        {PT_W("<int>-2147483648</int>"), true, Int(-2147483647 - 1)},
        {PT_W("<int>1234567891</int>"), true, Int(1234567891)},
        {PT_W("<int>12 3</int>"), true, Int(12)},
        {PT_W("<int>-</int>"), true, Int(0)},
        {Units({'<', 'i', 'n', 't', '>', '7', 0, '8', '<', '/', 'i', 'n', 't', '>'}), true, Int(7)},
        {Units({'<', 'i', 'n', 't', '>', 0x0665, '<', '/', 'i', 'n', 't', '>'}), true, Int(0)},
        {PT_W("<uint>-1</uint>"), true, UInt(4294967295u)},
        {PT_W("<uint>7</uint>"), true, UInt(7)},
        {PT_W("<uint>123456789</uint>"), true, UInt(123456789u)},
        {PT_W("<uint>4000000000</uint>"), true, UInt(4000000000u)},
        {PT_W("<uint>4294967295</uint>"), true, UInt(4294967295u)},
        {PT_W("<uint>4294967296</uint>"), true, UInt(0)},   // the low 32 bits
        {PT_W("<uint>007</uint>"), true, UInt(7)},
        {PT_W("<uint>+7</uint>"), true, UInt(7)},
        {PT_W("<uint>8.5</uint>"), true, UInt(8)},
        {PT_W("<uint>abc</uint>"), true, UInt(0)},
        {PT_W("<double>2.5</double>"), true, Double(2.5)},
        {PT_W("<double>1e3</double>"), true, Double(1000.0)},
        {PT_W("<double>-0.125x</double>"), true, Double(-0.125)},
        {PT_W("<double></double>"), true, Double(0.0)},
        {PT_W("<double>1,5</double>"), true, Double(1.0)},   // the default locale's full stop
        {PT_W("<double>1e</double>"), true, Double(0.0)},    // a number gone wrong stores 0
        {PT_W("<double>nan</double>"), true, Double(0.0)},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(DecodeValue, BoolvalIsTrueOnlyForTheTextTrue) {
    // The whole text is compared, without trimming or folding of letter case. Another text is no
    // failure: the element decodes and stores false.
    const Case cases[] = {
        {PT_W("<boolval>true</boolval>"), true, Bool(true)},
        {PT_W("<boolval>TRUE</boolval>"), true, Bool(false)},
        {PT_W("<boolval>True</boolval>"), true, Bool(false)},
        {PT_W("<boolval>1</boolval>"), true, Bool(false)},
        {PT_W("<boolval>yes</boolval>"), true, Bool(false)},
        {PT_W("<boolval> true</boolval>"), true, Bool(false)},
        {PT_W("<boolval>true </boolval>"), true, Bool(false)},
        {PT_W("<boolval>truer</boolval>"), true, Bool(false)},
        {PT_W("<boolval></boolval>"), true, Bool(false)},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(DecodeValue, StringKeepsItsTextCodeUnitForCodeUnit) {
    // The search for the closing tag does not count nested elements: an inner "<string>" is plain
    // text, and the first "</string>" ends the value. Units that form no valid character, such as
    // a lone 0xDC00, must come through unchanged.
    const Case cases[] = {
        {PT_W("<string>Forgemont</string>"), true, Text(PT_W("Forgemont"))},
        {PT_W("<string></string>"), true, Text(PT_W(""))},
        {PT_W("<string> a < b > c </string>"), true, Text(PT_W(" a < b > c "))},
        {PT_W("<string>&lt;&amp;</string>"), true, Text(PT_W("&lt;&amp;"))},   // nothing unescaped
        {PT_W("<string>x</string></string>"), true, Text(PT_W("x"))},   // up to the first closing tag
        {PT_W("<string><string>x</string>"), true, Text(PT_W("<string>x"))},
        {Units({'<', 's', 't', 'r', 'i', 'n', 'g', '>', 0xDC00, 0xFFFF, '<', '/', 's', 't', 'r', 'i',
                'n', 'g', '>'}),
         true, Text(Units({0xDC00, 0xFFFF}))},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(DecodeValue, DateTimeIsLocalTimeRangeCheckedAndNormalised) {
    // Fixes the zone, since the fields are read as local time and the expected seconds would
    // otherwise depend on the machine.
    TestSupport::ScopedTimeZone utc("UTC");
    // The offset 36672 used below is 10:11:12 in seconds: 36000 + 660 + 12.
    const std::int64_t feb16 = 1676505600;   // 2023-02-16 00:00:00 UTC
    // Two checks follow each other. A field out of range fails and leaves the variant alone;
    // fields in range that give an instant outside the representable span succeed and store -1, as
    // for 1950. Day 0 passes the field check and means the day before the first, while day -1 is
    // refused. Seconds are read to their last digit, so "123" is 123 and out of range, not 12. A
    // blank in place of the "T" ends the reading after the date, which leaves midnight.
    const Case cases[] = {
        {PT_W("<datetime>1970-01-01T00:00:00</datetime>"), true, Time(0)},
        {PT_W("<datetime>2000-01-01T00:00:00</datetime>"), true, Time(946684800)},
        {PT_W("<datetime>2023-02-16T10:11:12</datetime>"), true, Time(feb16 + 36672)},
        // Field checks, in order; the day is not held to its month.
        {PT_W("<datetime>1899-12-31T00:00:00</datetime>"), false, Fails()},
        {PT_W("<datetime>2023-00-01T00:00:00</datetime>"), false, Fails()},
        {PT_W("<datetime>2023-13-01T00:00:00</datetime>"), false, Fails()},
        {PT_W("<datetime>2023-01-32T00:00:00</datetime>"), false, Fails()},
        {PT_W("<datetime>2023-01--1T00:00:00</datetime>"), false, Fails()},
        {PT_W("<datetime>2023-01-01T24:00:00</datetime>"), false, Fails()},
        {PT_W("<datetime>2023-01-01T00:60:00</datetime>"), false, Fails()},
        {PT_W("<datetime>2023-01-01T00:00:60</datetime>"), false, Fails()},
        {PT_W("<datetime>2023-01-01T-1:00:00</datetime>"), false, Fails()},
        {PT_W("<datetime></datetime>"), false, Fails()},      // year 0
        {PT_W("<datetime>abc</datetime>"), false, Fails()},
        // Out-of-month days run into the neighbouring month.
        {PT_W("<datetime>2023-02-30T00:00:00</datetime>"), true, Time(1677715200)},   // 2 March
        {PT_W("<datetime>2023-03-00T00:00:00</datetime>"), true, Time(1677542400)},   // 28 Feb
        {PT_W("<datetime>2023-04-31T00:00:00</datetime>"), true, Time(1682899200)},   // 1 May
        // A time the conversion cannot represent is stored as -1.
        {PT_W("<datetime>1950-06-01T00:00:00</datetime>"), true, Time(-1)},
        {PT_W("<datetime>1900-01-01T00:00:00</datetime>"), true, Time(-1)},
        {PT_W("<datetime>3001-01-01T00:00:00</datetime>"), true, Time(-1)},
        {PT_W("<datetime>3000-12-31T23:59:59</datetime>"), true, Time(32535215999)},
        // Zone letters, offsets and fractions are not read; a missing time is midnight.
        {PT_W("<datetime>2023-02-16T10:11:12Z</datetime>"), true, Time(feb16 + 36672)},
        {PT_W("<datetime>2023-02-16T10:11:12+05:00</datetime>"), true, Time(feb16 + 36672)},
        {PT_W("<datetime>2023-02-16T10:11:12.75</datetime>"), true, Time(feb16 + 36672)},
        {PT_W("<datetime>2023-02-16</datetime>"), true, Time(feb16)},
        {PT_W("<datetime>2023-02-16 10:11:12</datetime>"), true, Time(feb16)},
        // Fields written otherwise than in full digits read as the formatted reading reads them:
        // fewer digits, a blank or a sign before a field, more digits behind the seconds.
        {PT_W("<datetime>2023-2-16T10:11:12</datetime>"), true, Time(feb16 + 36672)},
        {PT_W("<datetime> 2023-02-16T10: 11:12</datetime>"), true, Time(feb16 + 36672)},
        {PT_W("<datetime>+2023-02-16T10:11:+12</datetime>"), true, Time(feb16 + 36672)},
        {PT_W("<datetime>2023-02-16T10:11:0012</datetime>"), true, Time(feb16 + 36672)},
        {PT_W("<datetime>2023-02-16T10:11:123</datetime>"), false, Fails()},
        {PT_W("<datetime>2023-02-16T10:11:1</datetime>"), true, Time(feb16 + 36661)},
        {PT_W("<datetime>2023-02-16T10:11</datetime>"), true, Time(feb16 + 36660)},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(DecodeValue, DateTimeFollowsTheProcessTimeZone) {
    // In this notation the offset is what must be added to local time to reach UTC, so -9 is a
    // zone nine hours ahead.
    TestSupport::ScopedTimeZone tokyo("JST-9");
    Check({PT_W("<datetime>1970-01-01T09:00:00</datetime>"), true, Time(0)});
    // This instant is 3600 seconds before the epoch; the -1 marks it as not representable and is
    // no count of seconds.
    Check({PT_W("<datetime>1970-01-01T08:00:00</datetime>"), true, Time(-1)});
    // The range is the UTC instant's: a local year 3001 east of UTC may still lie inside it.
    Check({PT_W("<datetime>3001-01-01T08:59:59</datetime>"), true, Time(32535215999)});
    // Nine o'clock here is midnight UTC on 3001-01-01, one second past the last instant that can
    // be stored.
    Check({PT_W("<datetime>3001-01-01T09:00:00</datetime>"), true, Time(-1)});
}

TEST(DecodeValue, DateTimeWestOfUtcMayLieInTheLocalYear1969) {
    // Five hours behind UTC with no summer time, so 19:00 on the last day of 1969 is second 0. A
    // check that refused local years before 1970 would lose it.
    TestSupport::ScopedTimeZone newYork("EST5");
    Check({PT_W("<datetime>1969-12-31T19:00:00</datetime>"), true, Time(0)});
    // One second before the epoch, where the true count and the mark for a time that cannot be
    // represented are both -1.
    Check({PT_W("<datetime>1969-12-31T18:59:59</datetime>"), true, Time(-1)});
}

TEST(DecodeValue, VeryLongTextsGiveACleanAnswer) {
    // The digits serve as an element name, as a text and as a number. As a number they must wrap
    // digit by digit, because a reading that stops at the largest value of a wider type could not
    // be told from a right one by its success alone.
    const WideString filler(1 << 20, WideChar('9'));
    Check({PT_W("<") + filler, false, Fails()});   // no ">" at all
    Check({PT_W("<int>") + filler, false, Fails()});   // no closing tag
    // The closing tag matches the opening one here, so the decoding has to fail because the name
    // is not that of a value element.
    Check({PT_W("<") + filler + PT_W(">1</") + filler + PT_W(">"), false, Fails()});
    Check({PT_W("<string>") + filler + PT_W("</string>"), true, Text(filler)});
    // 10^n - 1 keeps the low 32 bits 0xFFFFFFFF once 2^32 divides 10^n.
    Check({PT_W("<uint>") + filler + PT_W("</uint>"), true, UInt(4294967295u)});
}

} // namespace
} // namespace PtIOLite
