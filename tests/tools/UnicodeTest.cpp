// Tests of the tools' UTF-8 conversions: the gate through which names reach the library.
#include "common/Unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using PtIOLite::WideString;
using PtIOLite::Tools::DecodeUtf8;
using PtIOLite::Tools::EncodeUtf8;
using PtIOLite::Tools::LoneSurrogates;
using PtIOLite::Tools::Printable;
using PtIOLite::Tools::Utf8Decoding;

// Checks DecodeUtf8, EncodeUtf8 and Printable against expected bytes and UTF-16 units. Units
// builds the expected text from numbers, casting each to one WideChar, so a code point above
// U+FFFF has to be given as its surrogate pair. The first test runs a table of inputs through
// strict and replacing decoding and through Printable; the second takes lone surrogates through
// encoding and back.
WideString Units(std::initializer_list<unsigned> units) {
    WideString text;
    for (const unsigned unit : units)
        text.push_back(static_cast<PtIOLite::WideChar>(unit));
    return text;
}

// A row fills only one of strict and replaced: well-formed bytes must decode to strict in both
// modes, and for ill-formed ones strict stays empty and unused.
struct DecodeCase {
    const char* what;
    // A std::string, so that a row can hold a NUL by giving its length; a bare literal would end
    // there.
    std::string bytes;
    bool wellFormed;        // under Strict
    WideString strict;      // the result when well formed
    WideString replaced;    // the result under Replace
    std::string printable;  // Printable(bytes)
};

TEST(Unicode, DecodesWellFormedTextAndRefusesEverythingElse) {
    // U+1F600 less 0x10000 is 0xF600, whose upper and lower ten bits give D83D and DE00. Under
    // Replace a sequence cut short but valid so far becomes one U+FFFD (E2 82), while in E0 80 AF
    // the 80 cannot follow E0, so each byte gets its own. Literals are split, as in "a\xFF" "b",
    // because the hex escape would otherwise take in the b.
    const DecodeCase cases[] = {
        {"ASCII", "plan.qdr", true, Units({'p', 'l', 'a', 'n', '.', 'q', 'd', 'r'}), {}, "plan.qdr"},
        {"empty", "", true, {}, {}, ""},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true,
         Units({0xE9, 0x20AC, 0xD83D, 0xDE00}), {}, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"highest code point", "\xF4\x8F\xBF\xBF", true, Units({0xDBFF, 0xDFFF}), {},
         "\xF4\x8F\xBF\xBF"},
        {"byte that starts nothing", "a\xFF" "b", false, {}, Units({'a', 0xFFFD, 'b'}),
         "a\\xFFb"},
        {"continuation alone", "\x80", false, {}, Units({0xFFFD}), "\\x80"},
        {"overlong slash", "\xC0\xAF", false, {}, Units({0xFFFD, 0xFFFD}), "\\xC0\\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF", false, {}, Units({0xFFFD, 0xFFFD, 0xFFFD}),
         "\\xE0\\x80\\xAF"},
        {"encoded surrogate", "\xED\xA0\x80", false, {}, Units({0xFFFD, 0xFFFD, 0xFFFD}),
         "\\xED\\xA0\\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, {},
         Units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}), "\\xF4\\x90\\x80\\x80"},
        {"cut short", "x\xE2\x82", false, {}, Units({'x', 0xFFFD}), "x\\xE2\\x82"},
        // Control characters are well formed but shown as bytes, so that a name cannot steer
        // the terminal it is shown on; the characters around them stay.
        {"line break and escape", "a\nb\x1B[2J", true, Units({'a', '\n', 'b', 0x1B, '[', '2', 'J'}),
         {}, "a\\x0Ab\\x1B[2J"},
        {"NUL, tab, unit separator", std::string("\0\t\x1F", 3), true, Units({0, '\t', 0x1F}), {},
         "\\x00\\x09\\x1F"},
        {"DEL", "x\x7F", true, Units({'x', 0x7F}), {}, "x\\x7F"},
        {"C1 controls", "\xC2\x80\xC2\x9B", true, Units({0x80, 0x9B}), {}, "\\xC2\\x80\\xC2\\x9B"},
        {"around the controls", " ~\xC2\xA0", true, Units({' ', '~', 0xA0}), {}, " ~\xC2\xA0"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The old text shows that a refused decode leaves its output untouched and that a
        // successful one replaces it rather than appending.
        WideString strict = Units({'o', 'l', 'd'});
        EXPECT_EQ(DecodeUtf8(c.bytes, strict, Utf8Decoding::Strict), c.wellFormed);
        EXPECT_EQ(strict, c.wellFormed ? c.strict : Units({'o', 'l', 'd'}));
        WideString replaced;
        // Replace still returns false for ill-formed bytes, although it fills the output.
        EXPECT_EQ(DecodeUtf8(c.bytes, replaced, Utf8Decoding::Replace), c.wellFormed);
        EXPECT_EQ(replaced, c.wellFormed ? c.strict : c.replaced);
        EXPECT_EQ(Printable(c.bytes), c.printable);
    }
}

TEST(Unicode, LoneSurrogatesRoundTripOnlyWhenKept) {
    // The b keeps the two surrogates apart; side by side they would form a pair.
    const WideString name = Units({'a', 0xD800, 'b', 0xDC01});
    const std::string kept = EncodeUtf8(name, LoneSurrogates::Keep);
    // D800 splits into the bits 1101, 100000 and 000000, which gives ED A0 80; DC01 gives ED B0 81
    // in the same way.
    EXPECT_EQ(kept, "a\xED\xA0\x80" "b\xED\xB0\x81");
    WideString back;
    ASSERT_TRUE(DecodeUtf8(kept, back, Utf8Decoding::KeepSurrogates));
    EXPECT_EQ(back, name);
    EXPECT_FALSE(DecodeUtf8(kept, back, Utf8Decoding::Strict));

    // Both surrogates become U+FFFD here, so the name cannot be recovered from this form.
    EXPECT_EQ(EncodeUtf8(name, LoneSurrogates::Replace), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    // A pair is one code point, however it is asked for.
    EXPECT_EQ(EncodeUtf8(Units({0xD83D, 0xDE00}), LoneSurrogates::Keep), "\xF0\x9F\x98\x80");
}

} // namespace
