// Tests of the query pipeline: what a query leaves in the caller's variant on each outcome, which
// set text it searches, and that every query reads the file anew.
#include "lite/QueryPipeline.h"

#include "fixture/OpenHandles.h"
#include "fixture/TempFolder.h"
#include "fixture/SetTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        // A text held that the value found would fit into: it stays as it was all the same.
        PtQdrPropVariant value = Holding(u"an old value, longer");
        EXPECT_FALSE(QueryFileProperty(path.c_str(), ForgemontSet, 258, value));
        EXPECT_EQ(WideString(value.getString()), ToWide(u"an old value, longer"));
    }
    drawing.truncateAt.reset();
    const WideString path = write(drawing);
    PtQdrPropVariant value;
    EXPECT_TRUE(QueryFileProperty(path.c_str(), ForgemontSet, 258, value)) << "the whole block reads";
}

// A text that the caller's variant holds lends its storage to a text value that fits it, so that
// a host asking file after file with one variant allocates nothing for the value; a value of
// another kind releases it.
TEST_F(QueryPipelineTest, ATextHeldTakesTheTextFound) {
    const WideString path = write(ForgemontDrawing(TextProp(258, u"value") + Prop(7, u"int", u"5")));
    PtQdrPropVariant value = Holding(u"an older, longer text");
    const WideChar* storage = value.getString();
    ASSERT_TRUE(QueryFileProperty(path.c_str(), ForgemontSet, 258, value));
    EXPECT_EQ(WideString(value.getString()), ToWide(u"value"));
    EXPECT_EQ(value.getString(), storage);
    ASSERT_TRUE(QueryFileProperty(path.c_str(), ForgemontSet, 7, value));
    EXPECT_EQ(value.kind(), PtQdrPropVariant::KindInt);
    EXPECT_EQ(value.getInt(), 5);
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

// A query searches the wanted set's text where the reader holds it whole, and copies it first
// where it does not: across the end of the first read, across the end of a later piece, at an odd
// offset, longer than half a piece. Wherever the text lies, every property (a text, a number, a
// double that the caller's old value compares equal to, one behind a unit 0, a missing one) is
// what the reference reader answers.
TEST_F(QueryPipelineTest, WantedTextAnywhereInTheBlockGivesTheReferenceAnswers) {
    const std::u16string props = TextProp(258, u"name") + Prop(7, u"int", u"-5") +
                                 Prop(8, u"double", u"2.5e-300");
    const std::u16string text = ForgemontText(props) + u'\0' + Prop(9, u"int", u"1");
    const std::u16string longText = ForgemontText(props + std::u16string(20000, u' '));
    const std::uint32_t ids[] = {258, 7, 8, 9, 10};

    // A block of fillers entries of other sets before the Forgemont set, whose text then starts
    // at textStart; the first filler takes up what the others leave.
    auto placed = [](std::size_t textStart, const std::u16string& forgemont, std::size_t fillers,
                     std::size_t blockOffset) {
        Fixture::Drawing drawing;
        drawing.blockOffset = blockOffset;
        for (std::size_t i = 0; i < fillers; ++i)
            drawing.entries.push_back({OtherSet, CountedString::Repeated(i == 0 ? 0 : 100, u'x')});
        drawing.entries.push_back({ForgemontSet, CountedString(forgemont)});
        const std::size_t at = drawing.layout().entryOffsets.back() + 18;
        drawing.entries[0].text = CountedString::Repeated((textStart - at) / 2, u'x');
        return drawing;
    };
    struct Placing {
        std::string what;
        Fixture::Drawing drawing;
    };
    std::vector<Placing> placings;
    // Both parities of the file offset, so that the text lies at a unit's alignment or not.
    for (const std::size_t blockOffset : {std::size_t{0x80}, std::size_t{0x81}}) {
        const std::size_t parity = blockOffset % 2;
        for (std::size_t start = 4096 - 2 * text.size() - 8; start <= 4096 + 2; start += 6)
            placings.push_back({"across the first read, at " + std::to_string(start + parity),
                                placed(start + parity, text, 1, blockOffset)});
        for (std::size_t start = 4096 + 65536 - 2 * text.size() - 440; start <= 4096 + 65536 + 8;
             start += 38)
            placings.push_back({"across a later piece, at " + std::to_string(start + parity),
                                placed(start + parity, text, 300, blockOffset)});
        placings.push_back({"longer than half a piece, at " + std::to_string(2000 + parity),
                            placed(2000 + parity, longText, 1, blockOffset)});
    }
    for (const Placing& placing : placings) {
        SCOPED_TRACE(placing.what);
        const WideString path = write(placing.drawing);
        PropSetTable table;
        ASSERT_TRUE(LoadPropertySets(path.c_str(), table));
        for (const std::uint32_t id : ids) {
            SCOPED_TRACE(id);
            PtQdrPropVariant expected;
            const bool expectedResult = QueryProperty(ForgemontSet, table, id, expected);
            PtQdrPropVariant value;
            value.setDouble(2.4e-300);
            EXPECT_EQ(QueryFileProperty(path.c_str(), ForgemontSet, id, value), expectedResult);
            EXPECT_EQ(value.kind(), expected.kind());
            EXPECT_EQ(WideString(value.getString()), WideString(expected.getString()));
            EXPECT_EQ(value.getInt(), expected.getInt());
            EXPECT_EQ(value.getDouble(), expected.getDouble());
        }
    }
    // The reference itself answers as the texts say.
    PropSetTable table;
    ASSERT_TRUE(LoadPropertySets(write(placings.front().drawing).c_str(), table));
    PtQdrPropVariant value;
    EXPECT_TRUE(QueryProperty(ForgemontSet, table, 8, value));
    EXPECT_EQ(value.getDouble(), 2.5e-300);
    EXPECT_FALSE(QueryProperty(ForgemontSet, table, 9, value)) << "behind the unit 0";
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
