// Tests of the WideText platform service: the same tables run against the Windows runtime and
// against the POSIX implementation, so every expectation is what both give.
#include "platform/WideText.h"

#include "support/TimeZone.h"
#include "support/WideLiteral.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace Norvane::Plotrane::PAL::WideText {
namespace {

using PtIOLite::WideString;
using PtIOLite::TestSupport::Printable;
using PtIOLite::TestSupport::Units;

constexpr int Eof = -1;

// A text and what one formatted read makes of it: the count it returns and the value stored
// (Unchanged: the field keeps its earlier value).
template <typename T>
struct ScanCase {
    WideString text;
    int count;
    T value;
};

constexpr std::int32_t Unchanged = 777;

TEST(WideTextScan, IntReadsSignOctalAndHexadecimal) {
    const ScanCase<std::int32_t> cases[] = {
        {PT_W("42"), 1, 42},
        {PT_W(" 42 "), 1, 42},
        {PT_W("-12"), 1, -12},
        {PT_W("+7"), 1, 7},
        {PT_W("0x1F"), 1, 31},
        {PT_W("0X1f"), 1, 31},
        {PT_W("-0x1F"), 1, -31},
        {PT_W("010"), 1, 8},
        {PT_W("08"), 1, 0},   // octal: the 8 is no digit
        {PT_W("12abc"), 1, 12},
        {PT_W("abc"), 0, Unchanged},
        {PT_W(""), Eof, Unchanged},
        {PT_W(" "), 0, Unchanged},
        {PT_W("0x"), 0, Unchanged},   // a prefix without a digit is no number
        {PT_W("- 7"), 0, Unchanged},
        // Beyond 32 bits the low bits are kept.
        {PT_W("2147483648"), 1, std::numeric_limits<std::int32_t>::min()},
        {PT_W("4294967296"), 1, 0},
        {PT_W("99999999999"), 1, 1215752191},
        {PT_W("-0xFFFFFFFF"), 1, 1},
        // White space is the Unicode set that the runtime skips; only ASCII digits are digits.
        {PT_W("\t\n\u00A0\u2003\u30005"), 1, 5},
        {Units({0x85, '5'}), 0, Unchanged},
        {Units({0xFEFF, '5'}), 0, Unchanged},
        {Units({0x0661}), 0, Unchanged},   // Arabic-Indic one
        {Units({0xFF15}), 0, Unchanged},   // fullwidth five
        {Units({0xD800, '5'}), 0, Unchanged},
        {Units({'5', 0xDC00}), 1, 5},
        {Units({0xFFFF, '5'}), 0, Unchanged},
    };
    for (const auto& c : cases) {
        std::int32_t value = Unchanged;
        EXPECT_EQ(ScanInt(c.text.c_str(), value), c.count) << Printable(c.text);
        EXPECT_EQ(value, c.value) << Printable(c.text);
    }
}

TEST(WideTextScan, UIntReadsDecimalAndNegatesModulo2To32) {
    const ScanCase<std::uint32_t> cases[] = {
        {PT_W("-1"), 1, 4294967295u},
        {PT_W("4294967295"), 1, 4294967295u},
        {PT_W("4294967296"), 1, 0},
        {PT_W("-4294967295"), 1, 1},
        {PT_W("+5"), 1, 5},
        {PT_W("010"), 1, 10},
        {PT_W("0x1F"), 1, 0},   // "%u" reads no prefix: the 0 and no more
        {PT_W("abc"), 0, Unchanged},
        {PT_W(""), Eof, Unchanged},
    };
    for (const auto& c : cases) {
        std::uint32_t value = Unchanged;
        EXPECT_EQ(ScanUInt(c.text.c_str(), value), c.count) << Printable(c.text);
        EXPECT_EQ(value, c.value) << Printable(c.text);
    }
}

TEST(WideTextScan, DoubleReadsDecimalFractionsInTheDefaultLocale) {
    const double unchanged = 777.0;
    const double infinity = std::numeric_limits<double>::infinity();
    const ScanCase<double> cases[] = {
        {PT_W("2.5"), 1, 2.5},
        {PT_W("1e3"), 1, 1000.0},
        {PT_W("1,5"), 1, 1.0},   // the default locale's decimal point is a full stop
        {PT_W(".5"), 1, 0.5},
        {PT_W("5."), 1, 5.0},
        {PT_W("-.5e-2"), 1, -0.005},
        {PT_W("+1.5E+2x"), 1, 150.0},
        {PT_W("1d2"), 1, 100.0},   // the runtime also takes "d" for the exponent's "e"
        {PT_W("0x1p3"), 1, 0.0},   // no hexadecimal fractions: the 0 and no more
        {PT_W(" \u3000\u00A02.5"), 1, 2.5},
        {PT_W("1e400"), 1, infinity},
        {PT_W("-1e400"), 1, -infinity},
        {PT_W("1e-400"), 1, 0.0},
        {PT_W("1.7976931348623157e308"), 1, std::numeric_limits<double>::max()},
        {PT_W("4.9406564584124654e-324"), 1, std::numeric_limits<double>::denorm_min()},
        // Exactly halfway between 1 and the next double: rounds to even.
        {PT_W("1.00000000000000011102230246251565404236316680908203125"), 1, 1.0},
        {PT_W("1.00000000000000011102230246251565404236316680908203126"), 1, 1.0000000000000002},
        // Not numbers at all: nothing read.
        {PT_W("inf"), 0, unchanged},
        {PT_W("nan"), 0, unchanged},
        {PT_W("x"), 0, unchanged},
        {PT_W(" "), 0, unchanged},
        {Units({0x0661, '.', '5'}), 0, unchanged},
        {Units({0xFFFF}), 0, unchanged},
        // A number that goes wrong once begun, and the empty text, report EOF.
        {PT_W(""), Eof, unchanged},
        {PT_W("-"), Eof, unchanged},
        {PT_W("."), Eof, unchanged},
        {PT_W("-inf"), Eof, unchanged},
        {PT_W("1e"), Eof, unchanged},
        {PT_W("1e+x"), Eof, unchanged},
        {Units({'1', 'e', 0xFFFF}), Eof, unchanged},
    };
    for (const auto& c : cases) {
        double value = unchanged;
        EXPECT_EQ(ScanDouble(c.text.c_str(), value), c.count) << Printable(c.text);
        EXPECT_EQ(value, c.value) << Printable(c.text);
    }
}

// Numbers of few digits, as sets write nearly every double, and of some more: each reads as the C
// library converts its text, to the bit, the sign of a zero included.
TEST(WideTextScan, DoubleOfAnyDigitsIsTheConversionOfItsText) {
    std::mt19937 random(20261225);
    std::vector<std::string> texts = {"-0", "-0.0", "0.1", "0.3", "2.5", "123456789012345",
                                      "1234567890123456", "9.99999999999999", "9.999999999999999",
                                      "0.0000000000000000000001", "1234567.00000000000000001",
                                      "999999999999999", "0.000000000000001"};
    for (int i = 0; i < 20000; ++i) {
        std::string text = random() % 4 == 0 ? "-" : "";
        const std::size_t digits = 1 + random() % 18;
        const std::size_t point = random() % (digits + 1);
        for (std::size_t d = 0; d < digits; ++d) {
            if (d == point)
                text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        const WideString wide(text.begin(), text.end());
        double value = 0;
        ASSERT_EQ(ScanDouble(wide.c_str(), value), 1) << text;
        const double expected = std::strtod(text.c_str(), nullptr);
        std::uint64_t bits = 0;
        std::uint64_t expectedBits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        std::memcpy(&expectedBits, &expected, sizeof bits);
        EXPECT_EQ(bits, expectedBits) << text;
    }
}

TEST(WideTextScan, VersionFieldsKeepTheLow16BitsAndStopAtTheFirstMismatch) {
    struct Case {
        WideString text;
        int count;
        std::int16_t fields[4];
    };
    const Case cases[] = {
        {PT_W("1,2,3,4"), 4, {1, 2, 3, 4}},
        {PT_W("65535,65536,-1,70000"), 4, {-1, 0, -1, 4464}},
        {PT_W("1,2,3,4,5"), 4, {1, 2, 3, 4}},
        {PT_W("1, 2 ,3,4"), 2, {1, 2, 9, 9}},   // the blank before a comma stops the reading
        {PT_W("1,2"), 2, {1, 2, 9, 9}},
        {PT_W("1;2"), 1, {1, 9, 9, 9}},
        {PT_W("+1,-2,0x10,010"), 3, {1, -2, 0, 9}},
        {PT_W(" "), 0, {9, 9, 9, 9}},
        {PT_W(""), Eof, {9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        std::int16_t fields[4] = {9, 9, 9, 9};
        EXPECT_EQ(ScanVersionFields(c.text.c_str(), fields), c.count) << Printable(c.text);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(fields[i], c.fields[i]) << Printable(c.text) << " field " << i;
    }
}

TEST(WideTextScan, GuidFieldsFollowTheLenientRulesOfFormattedInput) {
    constexpr std::uint32_t U = 0xEEEE;   // not reached
    struct Case {
        WideString text;
        int count;
        std::uint32_t fields[11];
    };
    const Case cases[] = {
        {PT_W("{DE84900D-6D4B-7345-89E6-FB89C7CF723F}"), 11,
         {0xDE84900D, 0x6D4B, 0x7345, 0x89, 0xE6, 0xFB, 0x89, 0xC7, 0xCF, 0x72, 0x3F}},
        {PT_W("{de84900d-6d4b-7345-89e6-fb89c7cf723f}"), 11,
         {0xDE84900D, 0x6D4B, 0x7345, 0x89, 0xE6, 0xFB, 0x89, 0xC7, 0xCF, 0x72, 0x3F}},
        // The closing brace and anything behind the last field are not examined.
        {PT_W("{DE84900D-6D4B-7345-89E6-FB89C7CF723F"), 11,
         {0xDE84900D, 0x6D4B, 0x7345, 0x89, 0xE6, 0xFB, 0x89, 0xC7, 0xCF, 0x72, 0x3F}},
        {PT_W("{DE84900D-6D4B-7345-89E6-FB89C7CF723FAB}"), 11,
         {0xDE84900D, 0x6D4B, 0x7345, 0x89, 0xE6, 0xFB, 0x89, 0xC7, 0xCF, 0x72, 0x3F}},
        // Fewer digits where a non-digit follows; white space before a field is skipped.
        {PT_W("{1-2-3-4}"), 4, {1, 2, 3, 4, U, U, U, U, U, U, U}},
        {PT_W("{1-2-3-45 67- 8 9 A B C D}"), 11, {1, 2, 3, 0x45, 0x67, 8, 9, 0xA, 0xB, 0xC, 0xD}},
        {PT_W("{DE84900D-6D4B-7345-89E6-FB89C7CF72}"), 10,
         {0xDE84900D, 0x6D4B, 0x7345, 0x89, 0xE6, 0xFB, 0x89, 0xC7, 0xCF, 0x72, U}},
        // A field takes at most its width of digits; the "-" must then follow.
        {PT_W("{DE84900D16-6D4B-7345-89E6-FB89C7CF723F}"), 1, {0xDE84900D, U, U, U, U, U, U, U, U, U, U}},
        {PT_W("{DE84900D -6D4B-7345-89E6-FB89C7CF723F}"), 1, {0xDE84900D, U, U, U, U, U, U, U, U, U, U}},
        // Sign and "0x" prefix are read as formatted input reads them, within the width.
        {PT_W("{0x1-2-3-4567-890A0B0C0D0E}"), 11, {1, 2, 3, 0x45, 0x67, 0x89, 0xA, 0xB, 0xC, 0xD, 0xE}},
        {PT_W("{-1-2-3-4567-890A0B0C0D0E}"), 11,
         {0xFFFFFFFF, 2, 3, 0x45, 0x67, 0x89, 0xA, 0xB, 0xC, 0xD, 0xE}},
        {PT_W("{1-2-3-45-67890A}"), 5, {1, 2, 3, 0x45, 0xFFFFFFFA, U, U, U, U, U, U}},
        {PT_W("{1-2-3-0x67890A0B0C0D}"), 3, {1, 2, 3, U, U, U, U, U, U, U, U}},
        // Without "{" first nothing is read; the text ends before the first field: EOF only when
        // it is empty.
        {PT_W("DE84900D-6D4B-7345-89E6-FB89C7CF723F}"), 0, {U, U, U, U, U, U, U, U, U, U, U}},
        {PT_W(" {DE84900D-6D4B-7345-89E6-FB89C7CF723F}"), 0, {U, U, U, U, U, U, U, U, U, U, U}},
        {PT_W("{"), 0, {U, U, U, U, U, U, U, U, U, U, U}},
        {PT_W(""), Eof, {U, U, U, U, U, U, U, U, U, U, U}},
        {Units({'{', 0x0661, '-'}), 0, {U, U, U, U, U, U, U, U, U, U, U}},
        {Units({'{', 0xFF21, '-'}), 0, {U, U, U, U, U, U, U, U, U, U, U}},
    };
    for (const Case& c : cases) {
        std::uint32_t fields[11];
        for (std::uint32_t& f : fields)
            f = U;
        EXPECT_EQ(ScanGuidFields(c.text.c_str(), fields), c.count) << Printable(c.text);
        for (int i = 0; i < 11; ++i)
            EXPECT_EQ(fields[i], c.fields[i]) << Printable(c.text) << " field " << i;
    }
}

TEST(WideTextScan, DateTimeNeedsItsSeparatorsWhereTheFormatHasThem) {
    constexpr std::int32_t U = -77;   // not reached
    struct Case {
        WideString text;
        int count;
        std::int32_t fields[6];
    };
    const Case cases[] = {
        {PT_W("1970-01-01T00:00:00"), 6, {1970, 1, 1, 0, 0, 0}},
        {PT_W("2023-02-16T10:11:12Z"), 6, {2023, 2, 16, 10, 11, 12}},
        {PT_W("2023-02-16T10:11:12.5"), 6, {2023, 2, 16, 10, 11, 12}},
        {PT_W("2023-02-16T10:11:12+01:00"), 6, {2023, 2, 16, 10, 11, 12}},
        {PT_W("2023-02-16"), 3, {2023, 2, 16, U, U, U}},
        {PT_W("2023-02-16 10:11:12"), 3, {2023, 2, 16, U, U, U}},
        {PT_W("2023-02-16t10:11:12"), 3, {2023, 2, 16, U, U, U}},
        {PT_W("2023-02-16T 10: 11:12"), 6, {2023, 2, 16, 10, 11, 12}},   // blanks before numbers
        {PT_W("2023 -02-16"), 1, {2023, U, U, U, U, U}},                 // but not before a "-"
        {PT_W("2023--1-1"), 3, {2023, -1, 1, U, U, U}},
        {Units({'2', '0', '2', '3', '-', '1', '-', '1', 'T', 0x0661}), 3, {2023, 1, 1, U, U, U}},
        {PT_W("T"), 0, {U, U, U, U, U, U}},
        {PT_W(""), Eof, {U, U, U, U, U, U}},
    };
    for (const Case& c : cases) {
        std::int32_t fields[6] = {U, U, U, U, U, U};
        EXPECT_EQ(ScanDateTime(c.text.c_str(), fields), c.count) << Printable(c.text);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(fields[i], c.fields[i]) << Printable(c.text) << " field " << i;
    }
}

TEST(WideTextScan, VeryLongTextsAreReadToTheirEnd) {
    // A million digits: the value keeps its low 32 bits (10^k for k >= 32 ends in 32 zero bits).
    WideString digits(1000000, WideChar('0'));
    digits[0] = '1';
    std::int32_t integer = Unchanged;
    EXPECT_EQ(ScanInt(digits.c_str(), integer), 1);
    EXPECT_EQ(integer, 0);
    double fraction = 0.0;
    EXPECT_EQ(ScanDouble(digits.c_str(), fraction), 1);
    EXPECT_EQ(fraction, std::numeric_limits<double>::infinity());

    // A million blanks before the number.
    WideString blanks(1000000, WideChar(' '));
    blanks += PT_W("12");
    integer = Unchanged;
    EXPECT_EQ(ScanInt(blanks.c_str(), integer), 1);
    EXPECT_EQ(integer, 12);
}

TEST(WideTextPaths, SplitExtensionTakesTheLastDotOfTheFinalElement) {
    struct Case {
        WideString path;
        bool fits;
        WideString extension;
    };
    const Case cases[] = {
        {PT_W("D:\\plans\\part.qdr"), true, PT_W(".qdr")},
        {PT_W("D:/plans/part.QDR"), true, PT_W(".QDR")},
        {PT_W("part.qdr.bak"), true, PT_W(".bak")},
        {PT_W("part.qdr "), true, PT_W(".qdr ")},
        {PT_W("D:\\a.qdr\\part"), true, PT_W("")},
        {PT_W("D:/a.qdr/part"), true, PT_W("")},
        {PT_W("x.qdr\\"), true, PT_W("")},
        {PT_W(".qdr"), true, PT_W(".qdr")},
        {PT_W("part."), true, PT_W(".")},
        {PT_W("part"), true, PT_W("")},
        {PT_W(""), true, PT_W("")},
        {PT_W("a:b.qdr"), true, PT_W(".qdr")},
        {PT_W(".:"), true, PT_W("")},   // ".:" is a drive, not a dot of the file name
        {PT_W("\\\\server\\share\\x.qdr"), true, PT_W(".qdr")},
        {PT_W("x.") + WideString(254, WideChar('e')), true, PT_W(".") + WideString(254, WideChar('e'))},
        {PT_W("x.") + WideString(255, WideChar('e')), false, PT_W("")},
        {PT_W("C:\\") + WideString(1000, WideChar('d')) + PT_W("\\f.qdr"), true, PT_W(".qdr")},
    };
    for (const Case& c : cases) {
        WideChar extension[256];
        extension[0] = 'Q';
        EXPECT_EQ(SplitExtension(c.path.c_str(), extension, 256), c.fits) << Printable(c.path);
        EXPECT_EQ(WideString(extension), c.extension) << Printable(c.path);
    }
}

TEST(WideTextPaths, SplitExtensionNeedsRoomForTheTerminator) {
    WideChar extension[8] = {'Q', 0};
    EXPECT_FALSE(SplitExtension(PT_W("a.qdr"), extension, 4));
    EXPECT_EQ(WideString(extension), PT_W(""));
    EXPECT_TRUE(SplitExtension(PT_W("a.qdr"), extension, 5));
    EXPECT_EQ(WideString(extension), PT_W(".qdr"));
    extension[0] = 'Q';
    EXPECT_FALSE(SplitExtension(PT_W("a.qdr"), extension, 0));
    EXPECT_EQ(extension[0], 'Q');   // nothing written
}

TEST(WideTextPaths, CompareNoCaseFoldsOnlyAsciiLetters) {
    struct Case {
        WideString a;
        WideString b;
        int sign;
    };
    const Case cases[] = {
        {PT_W(".qdr"), PT_W(".QDR"), 0},
        {PT_W("Part.Qdr"), PT_W("pART.qDR"), 0},
        {PT_W("a"), PT_W("B"), -1},
        {PT_W("B"), PT_W("a"), 1},
        // Letters compare as lower case: "_" lies between the upper- and lower-case letters.
        {PT_W("_"), PT_W("A"), -1},
        {PT_W("Z"), PT_W("["), 1},
        {PT_W("abc"), PT_W("ab"), 1},
        {PT_W(""), PT_W("a"), -1},
        {PT_W("\u00E9"), PT_W("\u00C9"), 1},   // e acute: no folding beyond ASCII
        {PT_W("\u212A"), PT_W("k"), 1},        // the Kelvin sign is not a k
        {Units({0xD800}), Units({0xD801}), -1},
        {Units({0xFFFF}), PT_W("a"), 1},
    };
    for (const Case& c : cases) {
        const int result = CompareNoCase(c.a.c_str(), c.b.c_str());
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << Printable(c.a) << " vs " << Printable(c.b);
    }
}

TEST(WideTextPaths, ToIntReadsLeadingDecimalDigitsAndClamps) {
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    const std::int32_t min = std::numeric_limits<std::int32_t>::min();
    struct Case {
        WideString text;
        std::int32_t value;
    };
    const Case cases[] = {
        {PT_W("4"), 4},
        {PT_W("10.0"), 10},
        {PT_W(".5"), 0},
        {PT_W(""), 0},
        {PT_W("-3"), -3},
        {PT_W("+3"), 3},
        {PT_W("- 3"), 0},
        {PT_W(" \t7"), 7},
        {PT_W("\u00A0\u30007"), 7},
        {PT_W("0x10"), 0},
        {PT_W("010"), 10},
        {PT_W("2147483647"), max},
        {PT_W("2147483648"), max},
        {PT_W("-2147483648"), min},
        {PT_W("-2147483649"), min},
        {PT_W("99999999999999999999"), max},
        {PT_W("-99999999999999999999"), min},
        // The runtime's integer conversion reads the decimal digits of other scripts too.
        {Units({0x0661}), 1},                 // Arabic-Indic one
        {Units({0xFF11, 0xFF12}), 12},        // fullwidth one, two
        {Units({'1', '2', 0x0966 + 3}), 123}, // Devanagari three
        {Units({0x00B2}), 0},                 // superscript two is no digit
        {Units({0xD800, '7'}), 0},
        {Units({'7', 0xDC00, '7'}), 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToInt(c.text.c_str()), c.value) << Printable(c.text);
}

TEST(WideTextFormat, VersionTextIsBoundedAndAlwaysTerminated) {
    struct Case {
        unsigned fields[4];
        std::size_t capacity;
        bool fits;
        WideString text;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, 64, true, PT_W("1.2.3.0004")},
        {{10, 0, 0, 12345}, 64, true, PT_W("10.0.0.12345")},
        {{65535, 65535, 65535, 65535}, 64, true, PT_W("65535.65535.65535.65535")},
        {{4294967295u, 0, 0, 0}, 64, true, PT_W("-1.0.0.0000")},   // printed as signed
        {{2147483648u, 7, 0, 4294967291u}, 64, true, PT_W("-2147483648.7.0.-005")},  // sign in the width
        {{1, 2, 3, 4}, 11, true, PT_W("1.2.3.0004")},              // exactly fits
        {{1, 2, 3, 4}, 10, false, PT_W("1.2.3.000")},
        {{65535, 65535, 65535, 65535}, 11, false, PT_W("65535.6553")},
        {{1, 2, 3, 4}, 1, false, PT_W("")},
    };
    for (const Case& c : cases) {
        WideChar buffer[80];
        std::fill(std::begin(buffer), std::end(buffer), WideChar('#'));
        EXPECT_EQ(FormatVersionText(buffer, c.capacity, c.fields[0], c.fields[1], c.fields[2],
                                    c.fields[3]),
                  c.fits)
            << Printable(c.text);
        EXPECT_EQ(WideString(buffer), c.text);
        EXPECT_EQ(buffer[c.capacity], WideChar('#')) << "written beyond the capacity";
    }
}

TEST(WideTextFormat, DecimalIsBoundedAndAlwaysTerminated) {
    struct Case {
        std::int32_t value;
        std::size_t capacity;
        bool fits;
        WideString text;
    };
    const Case cases[] = {
        {0, 2, true, PT_W("0")},
        {258, 11, true, PT_W("258")},
        {2147483647, 11, true, PT_W("2147483647")},
        {std::numeric_limits<std::int32_t>::min(), 12, true, PT_W("-2147483648")},
        {std::numeric_limits<std::int32_t>::min(), 11, false, PT_W("-214748364")},
        {-1, 2, false, PT_W("-")},
        {7, 1, false, PT_W("")},
    };
    for (const Case& c : cases) {
        WideChar buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), WideChar('#'));
        EXPECT_EQ(FormatDecimal(buffer, c.capacity, c.value), c.fits) << c.value;
        EXPECT_EQ(WideString(buffer), c.text) << c.value;
        EXPECT_EQ(buffer[c.capacity], WideChar('#')) << "written beyond the capacity";
    }
}

TEST(WideTextFormat, NoRoomAtAllWritesNothing) {
    WideChar buffer[4] = {'#', '#', '#', 0};
    EXPECT_FALSE(FormatDecimal(buffer, 0, 5));
    EXPECT_FALSE(FormatVersionText(buffer, 0, 1, 2, 3, 4));
    EXPECT_EQ(WideString(buffer), PT_W("###"));
}

TEST(WideTextLocalTime, ConvertsNormalisesAndRefusesTimesOutsideTheRange) {
    struct Case {
        const char* zone;
        std::int32_t fields[6];
        std::int64_t seconds;
    };
    const Case cases[] = {
        {"UTC", {1970, 1, 1, 0, 0, 0}, 0},
        {"UTC", {2000, 1, 1, 0, 0, 0}, 946684800},
        {"UTC", {2038, 1, 19, 3, 14, 8}, 2147483648},   // past the 32-bit time
        {"UTC", {3000, 12, 31, 23, 59, 59}, LatestLocalTime},
        // Out-of-month days run into the neighbouring month.
        {"UTC", {2023, 2, 30, 0, 0, 0}, 1677715200},   // 2 March 2023
        {"UTC", {2024, 2, 30, 0, 0, 0}, 1709251200},   // 1 March 2024, a leap year
        {"UTC", {2023, 3, 0, 0, 0, 0}, 1677542400},    // 28 February 2023
        {"UTC", {2023, 4, 31, 0, 0, 0}, 1682899200},   // 1 May 2023
        {"UTC", {2000, 1, 1, 24, 0, 0}, 946771200},
        {"UTC", {1969, 13, 1, 0, 0, 0}, 0},            // month 13 of 1969 is January 1970
        {"UTC", {1900, 1200, 1, 0, 0, 0}, 944006400},  // December 1999
        // Outside 1970-01-01 00:00:00 UTC .. 3000-12-31 23:59:59 UTC.
        {"UTC", {1969, 12, 31, 23, 59, 59}, -1},
        {"UTC", {1970, 1, 1, 0, 0, -1}, -1},
        {"UTC", {1950, 6, 1, 0, 0, 0}, -1},
        {"UTC", {1970, 1, 0, 0, 0, 0}, -1},
        {"UTC", {3001, 1, 1, 0, 0, 0}, -1},
        {"UTC", {3000, 12, 32, 0, 0, 0}, -1},
        {"UTC", {3000, 12, 31, 23, 59, 60}, -1},
        {"UTC", {2000, 1, 1, 2147483647, 0, 0}, -1},
        {"UTC", {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(), 1, 0, 0, 0}, -1},
        {"UTC", {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(), 1, 0, 0, 0}, -1},
        // The time is local: zones without daylight-saving time shift it by their offset.
        {"JST-9", {1970, 1, 1, 9, 0, 0}, 0},
        {"JST-9", {1970, 1, 1, 8, 59, 59}, -1},
        {"JST-9", {2000, 1, 1, 0, 0, 0}, 946684800 - 9 * 3600},
        {"EST5", {1970, 1, 1, 0, 0, 0}, 5 * 3600},
        {"EST5", {2023, 7, 1, 0, 0, 0}, 1688169600 + 5 * 3600},
        // The range is the UTC instant's: a local time in 1969 or 3001 converts when its instant
        // lies inside it, also where the runtime itself refuses such a year.
        {"EST5", {1969, 12, 31, 19, 0, 0}, 0},
        {"EST5", {1969, 12, 31, 18, 59, 59}, -1},
        {"EST5", {1969, 12, 32, 19, 0, 0}, 86400},
        {"EST5", {3000, 12, 31, 18, 59, 59}, LatestLocalTime},
        {"EST5", {3000, 12, 31, 19, 0, 0}, -1},
        {"JST-9", {3001, 1, 1, 8, 59, 59}, LatestLocalTime},
        {"JST-9", {3001, 1, 1, 9, 0, 0}, -1},
        {"JST-9", {3000, 13, 1, 0, 0, 0}, LatestLocalTime - 9 * 3600 + 1},
        {"JST-9", {1970, 1, 1, 9, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        PtIOLite::TestSupport::ScopedTimeZone zone(c.zone);
        const std::int32_t* f = c.fields;
        EXPECT_EQ(LocalTimeToSeconds(f[0], f[1], f[2], f[3], f[4], f[5]), c.seconds)
            << c.zone << " " << f[0] << "-" << f[1] << "-" << f[2] << " " << f[3] << ":" << f[4]
            << ":" << f[5];
    }
}

TEST(WideTextLocalTime, ThreadsConvertingAtOnceGetTheAnswersOfOneThread) {
    // Local times across the range, and every quarter hour of two days whose clocks change in
    // the rule zone.
    std::vector<std::array<std::int32_t, 6>> times;
    for (std::int32_t year = 1970; year <= 3000; year += 3)
        for (std::int32_t month = 1; month <= 12; month += 1)
            times.push_back({year, month, (year + month) % 31 + 1, month + 7, year % 60, 13});
    const std::int32_t changeDays[][2] = {{3, 31}, {10, 27}};   // in 2024
    for (const auto& date : changeDays)
        for (std::int32_t quarter = 0; quarter < 96; ++quarter)
            times.push_back({2024, date[0], date[1], quarter / 4, quarter % 4 * 15, 0});
    const char* const zones[] = {
#ifdef _WIN32
        "JST-9",
#else
        "CET-1CEST,M3.5.0,M10.5.0/3",
        nullptr,   // the machine's zone
#endif
    };
    for (const char* zoneText : zones) {
        PtIOLite::TestSupport::ScopedTimeZone zone(zoneText);
        auto convert = [&](std::size_t i) {
            const auto& f = times[i];
            return LocalTimeToSeconds(f[0], f[1], f[2], f[3], f[4], f[5]);
        };
        std::vector<std::int64_t> expected;
        for (std::size_t i = 0; i < times.size(); ++i)
            expected.push_back(convert(i));

        // Each thread starts at another place of the list, so that they convert different times
        // at once, and goes round it several times.
        constexpr std::size_t Threads = 8;
        constexpr int Rounds = 20;
        std::vector<std::vector<std::int64_t>> answers(Threads);
        std::atomic<std::size_t> waiting{Threads};
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < Threads; ++t) {
            threads.emplace_back([&, t] {
                waiting.fetch_sub(1);
                while (waiting.load() != 0)
                    std::this_thread::yield();
                const std::size_t start = t * times.size() / Threads;
                for (int round = 0; round < Rounds; ++round)
                    for (std::size_t i = 0; i < times.size(); ++i)
                        answers[t].push_back(convert((start + i) % times.size()));
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (std::size_t t = 0; t < Threads; ++t) {
            const std::size_t start = t * times.size() / Threads;
            for (std::size_t k = 0; k < answers[t].size(); ++k) {
                const std::size_t i = (start + k) % times.size();
                ASSERT_EQ(answers[t][k], expected[i])
                    << (zoneText != nullptr ? zoneText : "machine zone") << ", thread " << t
                    << ", time " << i;
            }
        }
    }
}

} // namespace
} // namespace Norvane::Plotrane::PAL::WideText
