// Tests of the little-endian field reads and their bounds check.
#include "drawing/LittleEndian.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace PtIOLite {
namespace {

TEST(LittleEndian, FieldsReadLowByteFirstAtAnyAlignment) {
    const unsigned char bytes[] = {0xFF, 0x44, 0x33, 0x22, 0x11, 0x80, 0xFE};
    // From index 1 the bytes 44 33 22 11 give 0x11223344. The values read at 3 and 5 have their
    // top bit set, which must not spread as a sign.
    EXPECT_EQ(LoadLittleEndian<std::uint32_t>(bytes + 1), 0x11223344u);
    EXPECT_EQ(LoadLittleEndian<std::uint32_t>(bytes + 3), 0xFE801122u);
    EXPECT_EQ(LoadLittleEndian<std::uint16_t>(bytes + 5), 0xFE80u);
}

TEST(LittleEndian, FieldOutsideTheBufferReadsAsZero) {
    const unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        std::size_t offset;
        std::uint32_t expected;
    };
    // Offset 4 is the last that leaves four bytes. For the largest offset, adding 4 would wrap to
    // 2 and seem to fit in 8.
    const Case cases[] = {{0, 0x04030201u}, {4, 0x08070605u}, {5, 0}, {8, 0}, {9, 0},
                          {std::numeric_limits<std::size_t>::max() - 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ReadLittleEndianAt<std::uint32_t>(bytes, sizeof bytes, c.offset), c.expected) << c.offset;
}

TEST(LittleEndian, BoundsCheckNeverOverflows) {
    const std::size_t max = std::numeric_limits<std::size_t>::max();
    struct Case {
        std::size_t offset;
        std::size_t width;
        std::size_t size;
        bool inside;
    };
    // A field of width 0 is inside up to the end, as at 4 of 4, but not beyond it. max + 2 would
    // wrap to 1 and pass as inside 16, while max - 1 plus 1 ends exactly at max and is inside.
    const Case cases[] = {
        {0, 0, 0, true}, {0, 4, 4, true}, {1, 4, 4, false}, {4, 0, 4, true}, {5, 0, 4, false},
        {max, 2, 16, false}, {2, max, 16, false}, {max, 1, max, false}, {max - 1, 1, max, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldInside(c.offset, c.width, c.size), c.inside) << c.offset << "+" << c.width << " in " << c.size;
}

} // namespace
} // namespace PtIOLite
