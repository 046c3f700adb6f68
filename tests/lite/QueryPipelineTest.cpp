// Tests of the query pipeline: what a query leaves in the caller's variant on each outcome, which
// set text it searches, and that every query reads the file anew.
#include "lite/QueryPipeline.h"

#include "fixture/OpenHandles.h"
#include "fixture/TempFolder.h"
#include "fixture/SetTexts.h"

#include <gtest/gtest.h>

namespace PtIOLite {
namespace {

using Fixture::ToWide;
using namespace Fixture;

class QueryPipelineTest : public ::testing::Test {
protected:
    WideString write(const Fixture::Drawing& drawing) {
        return Fixture::WidePath(folder.write("drawing.qdr", drawing));
    }
    WideString writeBytes(const Fixture::Bytes& bytes) {
        return Fixture::WidePath(folder.write("drawing.qdr", bytes));
    }

    // A variant that holds a text, so that "untouched" and "emptied" can be told apart.
    static PtQdrPropVariant Holding(const char16_t* text) {
        PtQdrPropVariant value;
        value.setString(ToWide(text).c_str());
        return value;
    }

    Fixture::TempFolder folder;
};

// The caller's variant after a query: untouched when the block was not read, empty after any
// later failure, the value on success.
TEST_F(QueryPipelineTest, VariantAfterEachOutcome) {
    enum class After { Untouched, Empty, Value };
    struct Case {
        const char* what;
        Fixture::Drawing drawing;
        std::uint32_t propId;
        bool result;
        After after;
    };
    Fixture::Drawing oldVersion = ForgemontDrawing(TextProp(258, u"x"));
    oldVersion.tag = "PT1015";
    Fixture::Drawing noSentinel = ForgemontDrawing(TextProp(258, u"x"));
    noSentinel.sentinel[31] ^= 0xFF;
    Fixture::Drawing cutInEntry = ForgemontDrawing(TextProp(258, u"x"));
    cutInEntry.truncateAt = cutInEntry.layout().entriesEnd - 1;
    Fixture::Drawing noEntries = Fixture::DrawingWithSets({});
    Fixture::Drawing wrongMarker = Fixture::DrawingWithSets(
        {{ForgemontSet, MarlinText(TextProp(258, u"x"))}});
    Fixture::Drawing undecodable = ForgemontDrawing(u"<prop id=\"258\"><text>x</text></prop>");
    Fixture::Drawing emptySet = Fixture::DrawingWithSets({{ForgemontSet, u""}});
    const Case cases[] = {
        {"version without a block", oldVersion, 258, false, After::Untouched},
        {"no sentinel", noSentinel, 258, false, After::Untouched},
        {"block ends inside the last entry", cutInEntry, 258, false, After::Untouched},
        {"block without entries", noEntries, 258, false, After::Empty},
        {"set missing", MarlinDrawing(TextProp(258, u"x")), 258, false, After::Empty},
        {"marker names another set", wrongMarker, 258, false, After::Empty},
        {"property missing", ForgemontDrawing(TextProp(259, u"x")), 258, false, After::Empty},
        {"value does not decode", undecodable, 258, false, After::Empty},
        {"set text empty", emptySet, 258, false, After::Empty},
        {"id above the signed range", ForgemontDrawing(TextProp(258, u"x")), 2147483648u, false,
         After::Empty},
        {"found", ForgemontDrawing(TextProp(258, u"value")), 258, true, After::Value},
        {"id 0 is searched like any other", ForgemontDrawing(TextProp(0, u"value")), 0, true,
         After::Value},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WideString path = write(c.drawing);
        PtQdrPropVariant value = Holding(u"old");
        EXPECT_EQ(QueryFileProperty(path.c_str(), ForgemontSet, c.propId, value), c.result);
        switch (c.after) {
        case After::Untouched:
            EXPECT_EQ(value.kind(), PtQdrPropVariant::KindString);
            EXPECT_EQ(WideString(value.getString()), ToWide(u"old"));
            break;
        case After::Empty:
            EXPECT_EQ(value.kind(), PtQdrPropVariant::KindEmpty);
            break;
        case After::Value:
            EXPECT_EQ(value.kind(), PtQdrPropVariant::KindString);
            EXPECT_EQ(WideString(value.getString()), ToWide(u"value"));
            break;
        }
    }
}

TEST_F(QueryPipelineTest, MissingFileLeavesTheVariantAsItWas) {
    const WideString path = Fixture::WidePath(folder.path() / "missing.qdr");
    PtQdrPropVariant value = Holding(u"old");
    EXPECT_FALSE(QueryFileProperty(path.c_str(), ForgemontSet, 258, value));
    EXPECT_EQ(WideString(value.getString()), ToWide(u"old"));
}

TEST_F(QueryPipelineTest, SearchesTheFirstTextStoredUnderTheSet) {
    const WideString path = write(Fixture::DrawingWithSets({
        {OtherSet, ForgemontText(TextProp(258, u"under another GUID"))},
        {ForgemontSet, ForgemontText(TextProp(258, u"first"))},
        {ForgemontSet, ForgemontText(TextProp(258, u"second"))},
    }));
    PtQdrPropVariant value;
    ASSERT_TRUE(QueryFileProperty(path.c_str(), ForgemontSet, 258, value));
    EXPECT_EQ(WideString(value.getString()), ToWide(u"first"));
}

// The wanted set was read completely, but the block fails later: the whole query fails, wherever
// in the later entries the file ends, also inside a text that the query reads past.
TEST_F(QueryPipelineTest, BlockFailingAfterTheWantedEntryGivesFalse) {
    Fixture::Drawing drawing = Fixture::DrawingWithSets({
        {ForgemontSet, ForgemontText(TextProp(258, u"complete"))},
        {OtherSet, u"cut short"},
        {MarlinSet, std::u16string(3000, u'm')},
    });
    const Fixture::Layout at = drawing.layout();
    const std::size_t cuts[] = {
        at.entryOffsets[1] + 3,          // inside the GUID of the entry after the wanted one
        at.entryOffsets[1] + 17,         // inside its unit count
        at.entryOffsets[1] + 18,         // before its text
        at.entryOffsets[2] - 1,          // its last byte missing
        at.entryOffsets[2] + 18 + 2500,  // inside a long text, past the first refill
        at.entriesEnd - 1,               // the block's last byte missing
    };
    for (const std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        drawing.truncateAt = cut;
        const WideString path = write(drawing);
        PtQdrPropVariant value = Holding(u"old");
        EXPECT_FALSE(QueryFileProperty(path.c_str(), ForgemontSet, 258, value));
        EXPECT_EQ(WideString(value.getString()), ToWide(u"old"));
    }
    drawing.truncateAt.reset();
    const WideString path = write(drawing);
    PtQdrPropVariant value;
    EXPECT_TRUE(QueryFileProperty(path.c_str(), ForgemontSet, 258, value)) << "the whole block reads";
}

// Nothing is kept between queries: a changed file gives the changed answer, and every file is
// closed again.
TEST_F(QueryPipelineTest, EveryQueryReadsTheFileAnew) {
    const std::size_t before = Fixture::CountOpenHandles();
    PtQdrPropVariant value;
    WideString path = write(ForgemontDrawing(Prop(7, u"int", u"1")));
    ASSERT_TRUE(QueryFileProperty(path.c_str(), ForgemontSet, 7, value));
    EXPECT_EQ(value.getInt(), 1);
    path = write(ForgemontDrawing(Prop(7, u"int", u"2")));
    ASSERT_TRUE(QueryFileProperty(path.c_str(), ForgemontSet, 7, value));
    EXPECT_EQ(value.getInt(), 2);
    EXPECT_EQ(Fixture::CountOpenHandles(), before);
}

TEST_F(QueryPipelineTest, FindSetTextCopiesOnlyWhatIsStored) {
    PropSetTable table;
    table.emplace(OtherSet, WideString());
    WideString text = ToWide(u"kept");
    EXPECT_FALSE(FindSetText(table, ForgemontSet, text));
    EXPECT_EQ(text, ToWide(u"kept"));
    EXPECT_TRUE(FindSetText(table, OtherSet, text));
    EXPECT_TRUE(text.empty()) << "an empty stored text is found and copied like any other";
}

TEST_F(QueryPipelineTest, LoadPropertySetsStartsFromAnEmptyTable) {
    PropSetTable table;
    table.emplace(OtherSet, ToWide(u"stale"));
    const WideString path = write(ForgemontDrawing(TextProp(258, u"x")));
    ASSERT_TRUE(LoadPropertySets(path.c_str(), table));
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.count(ForgemontSet), 1u);
}

} // namespace
} // namespace PtIOLite
