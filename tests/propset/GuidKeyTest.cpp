// Tests of the stored-byte order and equality of property-set GUIDs.
#include "propset/GuidKey.h"

#include <gtest/gtest.h>

namespace PtIOLite {
namespace {

constexpr GUID Forgemont = {0xDE84900D, 0x6D4B, 0x7345, {0x89, 0xE6, 0xFB, 0x89, 0xC7, 0xCF, 0x72, 0x3F}};

TEST(GuidKey, StoredBytesPutTheFirstThreeFieldsLittleEndian) {
    const GuidBytes expected = {0x0D, 0x90, 0x84, 0xDE, 0x4B, 0x6D, 0x45, 0x73,
                                0x89, 0xE6, 0xFB, 0x89, 0xC7, 0xCF, 0x72, 0x3F};
    EXPECT_EQ(StoredGuidBytes(Forgemont), expected);
    EXPECT_TRUE(SameGuid(GuidOfStoredBytes(expected.data()), Forgemont));
}

// Every byte of the stored form lands in its own place of the fields and back.
TEST(GuidKey, StoredBytesReadBackToTheSameGuid) {
    for (int moved = 0; moved < 16; ++moved) {
        GuidBytes stored{};
        stored[moved] = static_cast<unsigned char>(0x80 | moved);
        EXPECT_EQ(StoredGuidBytes(GuidOfStoredBytes(stored.data())), stored) << moved;
    }
}

TEST(GuidKey, OrderComparesStoredBytesAsUnsigned) {
    struct Case {
        GUID lower;
        GUID higher;
        const char* why;
    };
    const Case cases[] = {
        // 0x00000100 is stored 00 01 00 00 and 0x000000FF is stored FF 00 00 00: the first
        // stored byte decides, so the numerically larger Data1 orders first.
        {{0x00000100, 0, 0, {}}, {0x000000FF, 0, 0, {}}, "low byte of Data1 is stored first"},
        {{0, 0x0100, 0, {}}, {0, 0x00FF, 0, {}}, "low byte of Data2 is stored first"},
        {{0, 0, 0, {0x7F}}, {0, 0, 0, {0x80}}, "Data4 bytes compare unsigned"},
        {{0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
         {0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
         "the last byte decides when all others are equal"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(GuidLess{}(c.lower, c.higher)) << c.why;
        EXPECT_FALSE(GuidLess{}(c.higher, c.lower)) << c.why;
        EXPECT_FALSE(SameGuid(c.lower, c.higher)) << c.why;
    }
}

TEST(GuidKey, SameGuidNeedsAllSixteenBytes) {
    GUID copy = Forgemont;
    EXPECT_TRUE(SameGuid(copy, Forgemont));
    EXPECT_FALSE(GuidLess{}(copy, Forgemont));
    copy.Data4[7] ^= 1;
    EXPECT_FALSE(SameGuid(copy, Forgemont));
}

} // namespace
} // namespace PtIOLite
