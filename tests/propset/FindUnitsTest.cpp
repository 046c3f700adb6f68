// FindUnitsTest.cpp - the unit searches against the standard library's find, on texts whose
// units sit at every offset from a four-unit boundary.
#include "propset/FindUnits.h"

#include <gtest/gtest.h>

#include <string>

namespace PtIOLite {
namespace {

using View = std::basic_string_view<WideChar>;

// An ASCII text as wide units.
std::basic_string<WideChar> Wide(const char* ascii) {
    std::basic_string<WideChar> units;
    for (; *ascii != 0; ++ascii)
        units += static_cast<WideChar>(*ascii);
    return units;
}

TEST(FindUnits, AnswersAsTheStandardFindForEveryStartAndNeedle) {
    // Candidates that begin the needle and fail late, overlapping matches, a match at the very
    // end, units that differ from the sought one in one bit or one byte only.
    std::basic_string<WideChar> text = Wide("<prop id=\"1\"><pr<prop id=\"10\">x</prop></prop><p");
    text += static_cast<WideChar>(0x013C);  // '<' in the low byte, another unit
    text += static_cast<WideChar>(0x3C00);  // '<' in the high byte
    text += Wide("aaaab</prop>");
    const char* needles[] = {"<",      "<prop id=\"", "</prop>", "aab", "aaaab", "b",
                             "\"10\">", "<p",         "zz",      "",    "</prop></prop><p",
                             // Compared beyond the first unit eight units at a time: exactly
                             // eight, and more than sixteen with the last eight overlapping.
                             "</prop><p", "<prop id=\"10\">x</prop></prop><p"};
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        const View whole(text.data(), cut);
        for (const char* ascii : needles) {
            const std::basic_string<WideChar> needle = Wide(ascii);
            for (std::size_t from = 0; from <= cut + 1; ++from)
                ASSERT_EQ(FindUnits(whole, needle, from), whole.find(needle, from))
                    << "needle \"" << ascii << "\" from " << from << " in " << cut << " units";
        }
        for (const WideChar unit : {WideChar('<'), WideChar('b'), WideChar(0x3C00), WideChar(0)})
            for (std::size_t from = 0; from <= cut + 1; ++from)
                ASSERT_EQ(FindUnit(whole, unit, from), whole.find(unit, from))
                    << "unit " << static_cast<unsigned>(unit) << " from " << from;
    }
}

TEST(FindUnits, CountsTheUnitsBeforeTheFirstWantedOne) {
    const std::basic_string<WideChar> text = Wide("abcdefgh") + WideChar(0) + Wide("ij");
    EXPECT_EQ(UnitsBefore(text.data(), 0, 'a'), 0u);
    EXPECT_EQ(UnitsBefore(text.data(), text.size(), 'a'), 0u);
    EXPECT_EQ(UnitsBefore(text.data(), text.size(), 'e'), 4u);
    EXPECT_EQ(UnitsBefore(text.data(), text.size(), 0), 8u);
    EXPECT_EQ(UnitsBefore(text.data(), text.size(), 'j'), 10u);
    EXPECT_EQ(UnitsBefore(text.data(), text.size(), 'z'), text.size());
    // The count bounds the search: a unit beyond it is not found.
    EXPECT_EQ(UnitsBefore(text.data(), 7, 'h'), 7u);
}

} // namespace
} // namespace PtIOLite
