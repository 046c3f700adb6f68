// Tests of the drawing header probe: version tags, the block-offset fields and short files.
#include "drawing/HeaderProbe.h"

#include "fixture/DrawingWriter.h"
#include "fixture/OpenHandles.h"
#include "fixture/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace PtIOLite {
namespace {

using Fixture::Drawing;

class HeaderProbeTest : public ::testing::Test {
protected:
    // Writes the drawing and probes it, checking that the probe leaves nothing open.
    HeaderProbe probe(const Drawing& drawing) {
        // The path stays in a local so that the pointer from c_str() remains valid during the
        // probe. The handles are counted after the drawing is written, so that the comparison
        // covers the probe alone.
        const WideString path = Fixture::WidePath(folder.write("probe.qdr", drawing));
        const std::size_t before = Fixture::CountOpenHandles();
        const HeaderProbe result = ProbeQdrHeader(path.c_str());
        EXPECT_EQ(Fixture::CountOpenHandles(), before) << "the probe left a file open";
        return result;
    }

    Fixture::TempFolder folder;
};

TEST_F(HeaderProbeTest, TagGivesTheVersionOrdinal) {
    struct Case {
        std::string tag;
        std::int32_t version;
    };
    // The first six bytes must match exactly, and PT1021 and PT701a share ordinal 5. The tags with
    // a zero byte inside pass their length, since a string built from the literal alone would stop
    // at that byte.
    const Case cases[] = {
        {"PT1012", 1}, {"PT1014", 2}, {"PT1015", 3}, {"PT1018", 4}, {"PT1021", 5}, {"PT701a", 5},
        {"PT1024", 6}, {"PT1027", 7}, {"PT1032", 8},
        {"PT701A", 0},                     // case-sensitive
        {"pt1032", 0},
        {"PT1013", 0},                     // no such version
        {"PT103", 0},                      // five bytes, then a zero byte
        {"", 0},
        {"PT1032X", 8},                    // bytes after the tag do not take part
        {std::string("PT1018\0\xFF", 8), 4},
        {std::string("\0PT1032", 7), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.tag));
        Drawing drawing;
        drawing.tag = c.tag;
        // The field is set for every tag, so an offset of 0 shows that the version ruled it out;
        // ordinal 4 is the first that gives one.
        drawing.offsetAt30 = 0x300;
        const HeaderProbe result = probe(drawing);
        EXPECT_EQ(result.version, c.version);
        EXPECT_EQ(result.appInfoOffset, c.version >= 4 ? 0x300u : 0u);
    }
}

TEST_F(HeaderProbeTest, OffsetFieldsGiveTheBlockOffset) {
    struct Case {
        const char* name;
        std::string tag;
        std::uint32_t at0D;
        std::uint32_t at2C;
        std::uint32_t at30;
        std::uint32_t expected;
    };
    // A nonzero field at 0x30 is taken even when smaller: 0x300 wins over 0x500 and 0x600. When it
    // is 0, the larger of the fields at 0x0D and 0x2C counts. Compared as signed, 0x80000000 would
    // be negative and lose to 0x7FFFFFFF. Below ordinal 4 all three fields are ignored.
    const Case cases[] = {
        {"0x30 wins over the fallbacks", "PT1018", 0x500, 0x600, 0x300, 0x300},
        {"the larger fallback: 0x0D", "PT1032", 0x100, 0x80, 0, 0x100},
        {"the larger fallback: 0x2C", "PT1032", 0x80, 0x100, 0, 0x100},
        {"equal fallbacks", "PT1024", 0x1234, 0x1234, 0, 0x1234},
        {"fallbacks compare unsigned", "PT1021", 0x80000000u, 0x7FFFFFFF, 0, 0x80000000u},
        {"0x0D read in place at its odd offset", "PT1027", 0x11223344, 0, 0, 0x11223344},
        {"0x30 holding the largest value", "PT701a", 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"no offset at all", "PT1032", 0, 0, 0, 0},
        {"ordinal 3 has no block", "PT1015", 0x100, 0x200, 0x300, 0},
        {"no tag, no offset", "XX1032", 0x100, 0x200, 0x300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing drawing;
        drawing.tag = c.tag;
        drawing.offsetAt0D = c.at0D;
        drawing.offsetAt2C = c.at2C;
        drawing.offsetAt30 = c.at30;
        EXPECT_EQ(probe(drawing).appInfoOffset, c.expected);
    }
}

TEST_F(HeaderProbeTest, BytesAShortFileLacksCountAsZero) {
    // 0x0D holds 11 22 33 44, 0x2C holds 0x80, 0x30 holds 00 03 00 00.
    struct Case {
        std::size_t size;
        std::int32_t version;
        std::uint32_t offset;
    };
    // A cut at 0x0F leaves the bytes 11 22 of the field at 0x0D, which read low byte first give
    // 0x2211. At 0x2E the 0x80 from 0x2C is there but smaller than 0x44332211. At 0x32 the bytes
    // 00 03 already make the field at 0x30 equal 0x300, which then wins.
    const Case cases[] = {
        {0, 0, 0},           {5, 0, 0},
        {6, 8, 0},           // the tag alone
        {0x0F, 8, 0x2211},   // two bytes of the field at 0x0D
        {0x11, 8, 0x44332211}, {0x2E, 8, 0x44332211},
        {0x31, 8, 0x44332211},  // the low byte of 0x30 is 0: the field is still 0
        {0x32, 8, 0x300},    {0x34, 8, 0x300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The tag keeps its default, which reads as ordinal 8 once all six bytes are there.
        Drawing drawing;
        drawing.offsetAt0D = 0x44332211;
        drawing.offsetAt2C = 0x80;
        drawing.offsetAt30 = 0x300;
        drawing.truncateAt = c.size;
        const HeaderProbe result = probe(drawing);
        EXPECT_EQ(result.version, c.version);
        EXPECT_EQ(result.appInfoOffset, c.offset);
    }
}

TEST_F(HeaderProbeTest, PathThatNamesNoDrawingGivesZero) {
    struct Case {
        const char* name;
        std::filesystem::path path;
    };
    // A plain file, so that the last path below leads through something that is not a folder.
    folder.write("plain", Fixture::Filler(200, 'P'));
    const Case cases[] = {
        {"no such file", folder.path() / "missing.qdr"},
        {"a folder", folder.path()},
        {"below a plain file", folder.path() / "plain" / "x.qdr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WideString path = Fixture::WidePath(c.path);
        // The probe() helper would write a drawing first, so these paths are probed directly, with
        // the same check for open handles.
        const std::size_t before = Fixture::CountOpenHandles();
        const HeaderProbe result = ProbeQdrHeader(path.c_str());
        EXPECT_EQ(result.version, 0);
        EXPECT_EQ(result.appInfoOffset, 0u);
        EXPECT_EQ(Fixture::CountOpenHandles(), before);
    }
}

} // namespace
} // namespace PtIOLite
