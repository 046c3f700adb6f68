// Tests of the exported drawing queries over drawings written by the fixture: the extension test,
// the Forgemont version, Forgemont and Marlin detection, the text getter, and what each export
// writes on failure.
#include "PtIOLite.h"

#include "fixture/OpenHandles.h"
#include "fixture/ReadLock.h"
#include "fixture/TempFolder.h"
#include "fixture/SetTexts.h"
#include "support/WideLiteral.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace PtIOLite {
namespace {

using Fixture::ToWide;
using namespace Fixture;

// Writes small made-up drawings into a temporary folder, queries them through their paths, and
// compares both the result and the output arguments. Most tests walk a table: a row becomes a list
// of properties, the properties become a drawing file, and the query gets that file's path.
// Outputs are preset to values that no row expects from a write, so an output the query left alone
// can be told from one it wrote. The exports differ in what they write on failure, and these
// differences are part of what is pinned here. Two tests need no file and stand outside the
// fixture.
class DrawingQueriesTest : public ::testing::Test {
protected:
    // The wide path comes back ready for the exports. Calls that keep the default name all target
    // the same path, so a loop has to query one case before it writes the next.
    WideString write(const Fixture::Drawing& drawing, const char16_t* name = u"drawing.qdr") {
        return Fixture::WidePath(folder.write(std::filesystem::path(std::u16string(name)), drawing));
    }

    // The test framework builds a new fixture object for each test, so files written by one test
    // are not in the folder object of another.
    Fixture::TempFolder folder;
};

TEST(IsPlotraneExtension, ComparesTheFinalElementsExtension) {
    struct Case {
        const char16_t* path;
        bool drawing;
    };
    // Case is ignored and both slash kinds end a folder name, so the dot in "D:\\a.qdr\\part"
    // belongs to a folder and does not count. A name that is nothing but ".qdr" does count, unlike
    // std::filesystem, whose extension() is empty for such a name. The match must be exact: one
    // trailing space or letter is enough to fail it.
    const Case cases[] = {
        {u"D:\\plans\\part.qdr", true},
        {u"part.Qdr", true},
        {u"PART.QDR", true},
        {u"D:\\plans\\.qdr", true},
        {u"/home/plans/part.qdr", true},
        {u"part.qdr.bak", false},
        {u"part.qdrx", false},
        {u"part.qdr ", false},
        {u"part", false},
        {u"D:\\a.qdr\\part", false},
        {u"a.qdr/part", false},
        {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPlotraneExtension(ToWide(c.path).c_str()), c.drawing)
            << TestSupport::Printable(ToWide(c.path));
}

TEST_F(DrawingQueriesTest, FileVersionFromItsText) {
    struct Case {
        const char16_t* stored;
        bool result;
        std::uint32_t major;
        std::uint32_t minor;
        const char16_t* versionText;  // null: left as it was
    };
    // Four numbers parted by commas are needed for success. Each is cut to its low 16 bits: -1
    // gives 65535, 65537 gives 1, and 78901 - 65536 gives 13365. Only the fourth is padded to four
    // digits, so 7 becomes 0007 while 12345 stays as it is. Blanks may stand before a number but
    // not before a comma, and whatever follows the fourth number is ignored.
    const Case cases[] = {
        {u"12,3,0,7", true, 12, 3, u"12.3.0.0007"},
        {u"2024,1,0,12345", true, 2024, 1, u"2024.1.0.12345"},
        {u"-1,0,0,0", true, 65535, 0, u"65535.0.0.0000"},
        {u"12, 3, 0, 7", true, 12, 3, u"12.3.0.0007"},
        {u"12,3,0,7 and more", true, 12, 3, u"12.3.0.0007"},
        {u"65536,65537,2,3", true, 0, 1, u"0.1.2.0003"},
        {u"12,3", false, 12, 3, nullptr},
        {u"12 ,3,0,7", false, 12, 0, nullptr},
        {u"0012,03,0,7", true, 12, 3, u"12.3.0.0007"},
        {u"1234,5678,9999,9999", true, 1234, 5678, u"1234.5678.9999.9999"},
        {u"12345,1,0,7", true, 12345, 1, u"12345.1.0.0007"},
        {u"12,3,0,78901", true, 12, 3, u"12.3.0.13365"},
        {u"12,3,0,7,8", true, 12, 3, u"12.3.0.0007"},
        {u"12,3,0,7\u0661", true, 12, 3, u"12.3.0.0007"},
        {u"12,,0,7", false, 12, 0, nullptr},
        {u"12,3,0,", false, 12, 3, nullptr},
        {u"version", false, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TestSupport::Printable(ToWide(c.stored)));
        const WideString path = write(ForgemontDrawing(TextProp(24004, c.stored)));
        // No row expects 99, so a number left unwritten fails the test. Once there is text to
        // parse, both numbers are written even on failure: "12,,0,7" stops after the first and
        // gives 12 and 0, and "version" gives 0 and 0.
        std::uint32_t major = 99;
        std::uint32_t minor = 99;
        WideString text = ToWide(u"before");
        EXPECT_EQ(GetForgemontFileVersion(path.c_str(), major, minor, text), c.result);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
        // The text is written only when all four numbers were found, so a failed parse has to
        // leave "before" in place although major and minor have changed.
        EXPECT_EQ(text, ToWide(c.versionText != nullptr ? c.versionText : u"before"));
    }
}

// Without a text to read, nothing is written; the version is read whatever the file is called.
TEST_F(DrawingQueriesTest, FileVersionWithoutItsTextWritesNothing) {
    struct Case {
        const char* what;
        Fixture::Drawing drawing;
    };
    // Three ways to have no version text. They differ from text that fails to parse, such as
    // "version", which sets both numbers to 0: here the numbers must keep their 99. A value stored
    // as an int is not converted to text, even though its digits could be read as a number.
    const Case cases[] = {
        {"property missing", ForgemontDrawing(TextProp(258, u"x"))},
        {"empty text", ForgemontDrawing(TextProp(24004, u""))},
        {"stored as a number", ForgemontDrawing(Prop(24004, u"int", u"12"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WideString path = write(c.drawing);
        std::uint32_t major = 99;
        std::uint32_t minor = 99;
        WideString text = ToWide(u"before");
        EXPECT_FALSE(GetForgemontFileVersion(path.c_str(), major, minor, text));
        EXPECT_EQ(major, 99u);
        EXPECT_EQ(minor, 99u);
        EXPECT_EQ(text, ToWide(u"before"));
    }
    // The extension matters to the two detection queries but not to this one.
    const WideString otherName = write(ForgemontDrawing(TextProp(24004, u"1,2,3,4")), u"plan.dwg");
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    WideString text;
    EXPECT_TRUE(GetForgemontFileVersion(otherName.c_str(), major, minor, text));
    EXPECT_EQ(text, ToWide(u"1.2.3.0004"));
}

TEST_F(DrawingQueriesTest, ForgemontDrawingNeedsTheExtensionAndANonEmptyMarker) {
    struct Case {
        const char* what;
        Fixture::Drawing drawing;
        const char16_t* name;
        bool forgemont;
    };
    // Each row after the first breaks one condition. The marker is property 258 and has to be
    // non-empty text: an int 1 there does not count, nor does text under 259. The Marlin row has
    // the right extension but carries its marker as property 266.
    const Case cases[] = {
        {"marker text", ForgemontDrawing(TextProp(258, u"Forgemont")), u"a.qdr", true},
        {"other extension", ForgemontDrawing(TextProp(258, u"Forgemont")), u"a.qdz", false},
        {"empty marker", ForgemontDrawing(TextProp(258, u"")), u"a.qdr", false},
        {"marker stored as a number", ForgemontDrawing(Prop(258, u"int", u"1")), u"a.qdr", false},
        {"no marker", ForgemontDrawing(TextProp(259, u"x")), u"a.qdr", false},
        {"Marlin drawing", MarlinDrawing(TextProp(266, u"Marlin")), u"a.qdr", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary string returned by write lives until the end of the full expression, so
        // the pointer from c_str stays valid during the call.
        EXPECT_EQ(IsForgemontQdrFile(write(c.drawing, c.name).c_str()), c.forgemont);
    }
}

// The text getter clears its string first; a value of another kind gives an empty text and the
// query's own result.
TEST_F(DrawingQueriesTest, TextGetter) {
    struct Case {
        const char* what;
        std::u16string props;
        bool result;
        const char16_t* text;
    };
    // A true result says that the property exists, not that it is text: the int 42 gives true with
    // an empty string, just as an empty text does. Callers that must tell these apart need the
    // variant getter.
    const Case cases[] = {
        {"text", TextProp(258, u"Forgemont Designer"), true, u"Forgemont Designer"},
        {"empty text", TextProp(258, u""), true, u""},
        {"integer", Prop(258, u"int", u"42"), true, u""},
        {"boolean", Prop(258, u"boolval", u"true"), true, u""},
        {"time", Prop(258, u"datetime", u"2000-01-01T00:00:00"), true, u""},
        {"missing", TextProp(259, u"x"), false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WideString path = write(ForgemontDrawing(c.props));
        // The preset text shows that the clearing also happens when the property is missing.
        WideString text = ToWide(u"before");
        EXPECT_EQ(GetForgemontAppInfoProperty(path.c_str(), 258, text), c.result);
        EXPECT_EQ(text, ToWide(c.text));
    }
}

TEST_F(DrawingQueriesTest, VariantGetterGivesTheTypedValue) {
    // The property strings are joined into one list, so a single file serves all the lookups
    // below.
    const WideString path = write(ForgemontDrawing(
        Prop(1, u"double", u"2.5") + Prop(2, u"uint", u"-1") + Prop(3, u"boolval", u"true") +
        Prop(4, u"int", u"0x1F") + Prop(5, u"datetime", u"1970-01-02T00:00:00")));
    // One variant is used for all the calls, so each success also has to replace the kind and
    // value left by the call before.
    PtQdrPropVariant value;
    ASSERT_TRUE(GetForgemontAppInfoProperty(path.c_str(), 1, value));
    EXPECT_EQ(value.kind(), PtQdrPropVariant::KindDouble);
    // 2.5 has an exact binary form, so comparing without a tolerance is sound.
    EXPECT_EQ(value.getDouble(), 2.5);
    ASSERT_TRUE(GetForgemontAppInfoProperty(path.c_str(), 2, value));
    // The stored "-1" wraps to the top of the unsigned 32-bit range: 2^32 - 1 = 4294967295.
    EXPECT_EQ(value.getUInt(), 4294967295u);
    ASSERT_TRUE(GetForgemontAppInfoProperty(path.c_str(), 3, value));
    EXPECT_TRUE(value.getBool());
    ASSERT_TRUE(GetForgemontAppInfoProperty(path.c_str(), 4, value));
    // Integer text may be hexadecimal: 0x1F is 16 + 15 = 31.
    EXPECT_EQ(value.getInt(), 31);
    ASSERT_TRUE(GetForgemontAppInfoProperty(path.c_str(), 5, value));
    EXPECT_EQ(value.kind(), PtQdrPropVariant::KindTime);
    // The id is 2^31, one past the largest signed 32-bit value, and is not stored. The block
    // itself was read, so the failed lookup empties the variant, which held a time until now. When
    // the block cannot be read, the variant keeps its old value instead, as PathsWithoutADrawing
    // checks.
    EXPECT_FALSE(GetForgemontAppInfoProperty(path.c_str(), 2147483648u, value));
    EXPECT_EQ(value.kind(), PtQdrPropVariant::KindEmpty);
}

TEST_F(DrawingQueriesTest, MarlinMarkerAndNumberPair) {
    struct Case {
        const char16_t* pair;  // property 259; null: not stored
        std::int32_t beforeDot;
        std::int32_t afterDot;
    };
    // The dot decides whether anything is written: "7" and the empty text leave both numbers at
    // -9, while "7." gives 7 and 0. A side without leading digits counts as 0, as in ".5" or the
    // "x4" of " 3.x4". The second number ends at the next dot, so "10.0.1" gives 10 and 0. A
    // number too large for 32 bits is held at 2147483647 rather than wrapped, unlike the parts of
    // the Forgemont version.
    const Case cases[] = {
        {u"4.2", 4, 2},   {u"10.0.1", 10, 0}, {u".5", 0, 5}, {u"7.", 7, 0},
        {u"7", -9, -9},   {u"", -9, -9},      {nullptr, -9, -9},
        {u" 3.x4", 3, 0}, {u"99999999999.1", 2147483647, 1},
    };
    for (const Case& c : cases) {
        std::u16string props = TextProp(266, u"Marlin 2");
        // A null pair leaves the property out altogether, which is a different drawing from one
        // that stores an empty text. Both must leave the numbers alone.
        if (c.pair != nullptr)
            props += TextProp(259, c.pair);
        SCOPED_TRACE(c.pair == nullptr ? "no pair" : TestSupport::Printable(ToWide(c.pair)));
        const WideString path = write(MarlinDrawing(props));
        WideString marker;
        // Zero is a real answer for both numbers, so the preset has to be something else to show
        // that nothing was written.
        std::int32_t beforeDot = -9;
        std::int32_t afterDot = -9;
        // A missing or unusable pair does not change the result, because the marker is present in
        // every row.
        EXPECT_TRUE(IsMarlinQdrFile(path.c_str(), marker, beforeDot, afterDot));
        EXPECT_EQ(marker, ToWide(u"Marlin 2"));
        EXPECT_EQ(beforeDot, c.beforeDot);
        EXPECT_EQ(afterDot, c.afterDot);
    }
}

// The result rests on the marker alone; the pair is written whenever it holds a dot.
TEST_F(DrawingQueriesTest, MarlinPairWithoutMarker) {
    const WideString path = write(MarlinDrawing(TextProp(259, u"4.2")));
    WideString marker = ToWide(u"before");
    std::int32_t beforeDot = -9;
    std::int32_t afterDot = -9;
    EXPECT_FALSE(IsMarlinQdrFile(path.c_str(), marker, beforeDot, afterDot));
    // The marker is cleared even though the drawing has none, so a caller cannot keep an old value
    // in it across a call on such a file.
    EXPECT_TRUE(marker.empty());
    EXPECT_EQ(beforeDot, 4);
    EXPECT_EQ(afterDot, 2);
}

TEST_F(DrawingQueriesTest, MarlinWithoutTheExtensionWritesNothing) {
    const WideString path = write(MarlinDrawing(TextProp(266, u"Marlin") + TextProp(259, u"4.2")),
                                  u"marlin.txt");
    WideString marker = ToWide(u"before");
    std::int32_t beforeDot = -9;
    std::int32_t afterDot = -9;
    EXPECT_FALSE(IsMarlinQdrFile(path.c_str(), marker, beforeDot, afterDot));
    // The extension is tested before any output is touched, so even the marker survives. With the
    // right extension the marker is cleared on failure too.
    EXPECT_EQ(marker, ToWide(u"before"));
    EXPECT_EQ(beforeDot, -9);
    EXPECT_EQ(afterDot, -9);
}

TEST(GuidForgemontQDR, IsTheForgemontSetAndTheSameReference) {
    const GUID& set = GuidForgemontQDR();
    // Comparing addresses rather than contents proves that both calls refer to one object, so a
    // caller may keep the reference.
    EXPECT_EQ(&set, &GuidForgemontQDR());
    EXPECT_EQ(set.Data1, 0xDE84900Du);
    EXPECT_EQ(set.Data2, 0x6D4B);
    EXPECT_EQ(set.Data3, 0x7345);
    const unsigned char data4[8] = {0x89, 0xE6, 0xFB, 0x89, 0xC7, 0xCF, 0x72, 0x3F};
    // Data4 is an array, which would compare by address as a whole, so its bytes are compared one
    // at a time.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(set.Data4[i], data4[i]);
}

// Paths that name no readable drawing: every export gives false and writes only what its failure
// contract names, and nothing is left open.
TEST_F(DrawingQueriesTest, PathsWithoutADrawing) {
    // A folder carrying the drawing extension passes the extension test, so the failure has to
    // come from trying to read it.
    std::filesystem::create_directory(folder.path() / "folder.qdr");
    folder.write("text.qdr", Fixture::Bytes{'n', 'o', 't', ' ', 'a', ' ', 'd', 'r', 'a', 'w'});
    // The drawing starts out well formed and then gets a count and an offset near the top of the
    // 32-bit range. Adding only 16 to 0xFFFFFFF0 in 32 bits wraps to 0, so a bounds check done at
    // that width could accept the offset.
    Fixture::Drawing hostile = ForgemontDrawing(TextProp(258, u"x"));
    hostile.entryCount = 0xFFFFFFFF;
    hostile.offsetAt30 = 0xFFFFFFF0;
    folder.write("hostile.qdr", hostile);
    // A lone surrogate names no file on Linux, where names are UTF-8, and no existing one here.
    const WideString loneSurrogate =
        Fixture::WidePath(folder.path()) + ToWide(u"/x") + WideChar(0xD800) + ToWide(u".qdr");
    const WideString paths[] = {
        Fixture::WidePath(folder.path() / "missing.qdr"),
        Fixture::WidePath(folder.path() / "folder.qdr"),
        Fixture::WidePath(folder.path() / "text.qdr"),
        Fixture::WidePath(folder.path() / "hostile.qdr"),
        loneSurrogate,
    };

    SCOPED_TRACE("paths without a drawing");  // gtest's first trace opens a handle for good
    // Taken after the files are written and the first trace is set up, so the difference at the
    // end comes from the queries alone.
    const std::size_t before = Fixture::CountOpenHandles();
    for (const WideString& path : paths) {
        SCOPED_TRACE(TestSupport::Printable(path));
        PtQdrPropVariant value;
        value.setInt(5);
        EXPECT_FALSE(GetForgemontAppInfoProperty(path.c_str(), 258, value));
        // The variant getter and the text getter part ways here: on the same failure the first
        // keeps the caller's value and the second empties its string.
        EXPECT_EQ(value.getInt(), 5) << "the block was not read: the variant is untouched";
        WideString text = ToWide(u"before");
        EXPECT_FALSE(GetForgemontAppInfoProperty(path.c_str(), 258, text));
        EXPECT_TRUE(text.empty());
        std::uint32_t major = 99;
        std::uint32_t minor = 99;
        // The text getter has just emptied the string, so it is preset again. Otherwise an
        // untouched string and a cleared one would look alike below.
        text = ToWide(u"before");
        EXPECT_FALSE(GetForgemontFileVersion(path.c_str(), major, minor, text));
        EXPECT_EQ(major, 99u);
        EXPECT_EQ(text, ToWide(u"before"));
        EXPECT_FALSE(IsForgemontQdrFile(path.c_str()));
        std::int32_t beforeDot = -9;
        std::int32_t afterDot = -9;
        text = ToWide(u"before");
        EXPECT_FALSE(IsMarlinQdrFile(path.c_str(), text, beforeDot, afterDot));
        // All these names end in ".qdr", so the query gets past the extension test and clears the
        // marker before the read fails. The number pair stays as it was.
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(beforeDot, -9);
    }
    // Checked once after all paths, so a handle leaked by any export on any path shows up as a
    // higher count.
    EXPECT_EQ(Fixture::CountOpenHandles(), before);
}

// A drawing that this process may not read is no drawing to it, and is read again once allowed.
TEST_F(DrawingQueriesTest, FileWithoutReadAccess) {
    // The drawing holds both the marker and a full version, so it would answer every query below
    // with success. The failures can then come only from the lock.
    const Fixture::Drawing drawing =
        ForgemontDrawing(TextProp(258, u"Forgemont") + TextProp(24004, u"12,3,0,7"));
    const std::filesystem::path file = folder.write("locked.qdr", drawing);
    const WideString path = Fixture::WidePath(file);
    const std::size_t before = Fixture::CountOpenHandles();
    {
        // The lock lasts until the end of this block. The handles are counted after it, so nothing
        // the lock itself may hold enters the comparison.
        const Fixture::ReadLock lock(file);
        EXPECT_FALSE(IsForgemontQdrFile(path.c_str()));
        PtQdrPropVariant value;
        value.setInt(5);
        EXPECT_FALSE(GetForgemontAppInfoProperty(path.c_str(), 258, value));
        EXPECT_EQ(value.getInt(), 5);
        std::uint32_t major = 99;
        std::uint32_t minor = 99;
        WideString text = ToWide(u"before");
        EXPECT_FALSE(GetForgemontFileVersion(path.c_str(), major, minor, text));
        EXPECT_EQ(major, 99u);
        EXPECT_EQ(text, ToWide(u"before"));
    }
    EXPECT_EQ(Fixture::CountOpenHandles(), before);
    // The same path succeeds once the lock is gone, which shows that the earlier failure was not
    // remembered.
    EXPECT_TRUE(IsForgemontQdrFile(path.c_str()));
}

// Queries share nothing: many threads asking about the same drawings at once get the answers one
// thread gets.
TEST_F(DrawingQueriesTest, QueriesOnManyThreadsAtOnceGiveTheSameAnswers) {
    const WideString forgemont = write(
        ForgemontDrawing(TextProp(258, u"Forgemont") + TextProp(24004, u"12,3,0,7") +
                         Prop(1, u"double", u"2.5") + Prop(2, u"datetime", u"2000-01-01T00:00:00")),
        u"forgemont.qdr");
    const WideString marlin =
        write(MarlinDrawing(TextProp(266, u"Marlin") + TextProp(259, u"4.2")), u"marlin.qdr");

    constexpr int Threads = 8;
    constexpr int Rounds = 50;
    // Atomic because several threads may add to it at the same moment.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // The lambda captures by reference, so the paths and the counter must outlive the threads.
        // The joins below ensure this. Everything a query writes to is declared inside the loop
        // and belongs to one thread.
        threads.emplace_back([&] {
            for (int round = 0; round < Rounds; ++round) {
                std::uint32_t major = 0;
                std::uint32_t minor = 0;
                WideString text;
                PtQdrPropVariant value;
                WideString marker;
                std::int32_t beforeDot = 0;
                std::int32_t afterDot = 0;
                // The order of the terms matters. The && operator stops at the first false term,
                // so each output is compared only after the call that fills it has succeeded. The
                // last call reuses the Marlin outputs and may overwrite them, so it has to follow
                // the checks for 4 and 2.
                const bool right =
                    IsForgemontQdrFile(forgemont.c_str()) &&
                    GetForgemontFileVersion(forgemont.c_str(), major, minor, text) &&
                    text == ToWide(u"12.3.0.0007") &&
                    GetForgemontAppInfoProperty(forgemont.c_str(), 1, value) &&
                    value.getDouble() == 2.5 &&
                    GetForgemontAppInfoProperty(forgemont.c_str(), 2, value) &&
                    value.kind() == PtQdrPropVariant::KindTime &&
                    IsMarlinQdrFile(marlin.c_str(), marker, beforeDot, afterDot) &&
                    beforeDot == 4 && afterDot == 2 &&
                    !IsMarlinQdrFile(forgemont.c_str(), marker, beforeDot, afterDot);
                if (!right)
                    ++wrong;
            }
        });
    }
    // Destroying a thread that is still joinable ends the program, and the count is final only
    // after every join.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// File names beyond ASCII open the file of that name and give the same answers.
TEST_F(DrawingQueriesTest, NonAsciiPathsGiveTheSameAnswers) {
    const Fixture::Drawing drawing =
        ForgemontDrawing(TextProp(258, u"Forgemont") + TextProp(24004, u"12,3,0,7"));
    // The plain name is the baseline. The others take one UTF-16 unit per character, except the
    // last: U+1F4D0 lies above 0xFFFF and becomes the pair D83D DCD0, which has to be turned into
    // one character, not two, where file names are UTF-8.
    const char16_t* names[] = {u"ascii.qdr", u"pl\u00e4ne d\u00e9j\u00e0.qdr",
                               u"\u56f3\u9762.qdr", u"\U0001F4D0 plan.qdr"};
    for (const char16_t* name : names) {
        const WideString path = write(drawing, name);
        EXPECT_TRUE(IsForgemontQdrFile(path.c_str()));
        std::uint32_t major = 0;
        std::uint32_t minor = 0;
        WideString text;
        EXPECT_TRUE(GetForgemontFileVersion(path.c_str(), major, minor, text));
        EXPECT_EQ(text, ToWide(u"12.3.0.0007"));
    }
}

} // namespace
} // namespace PtIOLite
