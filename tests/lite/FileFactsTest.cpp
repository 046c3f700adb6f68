// Tests of the facts query: over a table of hard cases, every answer equals what the seven
// exports answer one by one; the properties are listed in order of first appearance; the header
// and block answers that no export gives; and every file is closed again.
#include "PtIOLite.h"

#include "fixture/FactsAgreement.h"
#include "fixture/FactsCases.h"
#include "fixture/OpenHandles.h"
#include "fixture/ReadLock.h"
#include "fixture/SetTexts.h"
#include "fixture/TempFolder.h"
#include "support/WideLiteral.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

namespace PtIOLite {
namespace {

using namespace Fixture;

std::string Printable(const GUID& guid) {
    return std::to_string(guid.Data1) + "-" + std::to_string(guid.Data2);
}

class FileFactsTest : public ::testing::Test {
protected:
    TempFolder folder;
    // A folder of its own for each file of a test that keeps many, whose names may repeat.
    std::list<TempFolder> folders;
};

TEST_F(FileFactsTest, EqualWhatTheExportsAnswerOneByOne) {
    for (const FactsCase& c : HardFactsCases()) {
        const WrittenFactsCase written = WriteFactsCase(folder, c);
        const WideString path = WidePath(written.file);
        SCOPED_TRACE(std::string(c.what) + ": " + TestSupport::Printable(path));

        QdrFileFacts facts;
        EXPECT_EQ(GetQdrFileFacts(path.c_str(), facts), c.blockRead);
        EXPECT_EQ(facts.blockRead, c.blockRead);
        if (c.opened) {
            EXPECT_EQ(facts.opened, *c.opened);
        }
        EXPECT_EQ(facts.version, c.version);

        std::vector<std::uint32_t> listed;
        for (const QdrFileFacts::Property& property : facts.forgemontProperties)
            listed.push_back(property.id);
        EXPECT_EQ(listed, c.listed);
        ASSERT_EQ(facts.setGuids.size(), c.setGuids.size());
        for (std::size_t i = 0; i < c.setGuids.size(); ++i)
            EXPECT_EQ(std::memcmp(&facts.setGuids[i], &c.setGuids[i], sizeof(GUID)), 0)
                << Printable(facts.setGuids[i]);

        const std::vector<std::uint32_t> ids =
            CandidatePropertyIds(written.bytes.data(), written.bytes.size());
        EXPECT_EQ(FactsDisagreement(path, facts, ids), "");
        if (c.drawing) {
            EXPECT_EQ(ReasonDisagreement(facts, written.bytes.size()), "");
        }
    }
}

// One object asked about every case in turn, forward and back, and about every case right after
// a drawing with a value of every kind, answers as the exports do: the room it keeps between
// calls and the answers of the call before never show in an answer, and the room of a large set
// is not kept.
TEST_F(FileFactsTest, OneObjectAskedAboutManyFilesAnswersAsTheExports) {
    std::vector<FactsCase> cases = HardFactsCases();
    const std::u16string large(20000, u'x');
    cases.insert(cases.begin() + static_cast<std::ptrdiff_t>(cases.size() / 2),
                 {"large set", ForgemontDrawing(ForgemontMarker + TextProp(7, large)), u"large.qdr",
                  true, 8, true, {258, 7}, {ForgemontSet}});
    const auto everyKind = std::find_if(cases.begin(), cases.end(), [](const FactsCase& c) {
        return std::string(c.what) == "values of every kind";
    });
    ASSERT_NE(everyKind, cases.end());
    std::vector<WrittenFactsCase> written;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        TempFolder& own = folders.emplace_back();
        written.push_back(WriteFactsCase(own, cases[i]));
    }
    const WideString everyKindPath =
        WidePath(written[static_cast<std::size_t>(everyKind - cases.begin())].file);
    enum class Order { Forward, Backward, EachAfterEveryKind };
    QdrFileFacts facts;
    for (const Order order : {Order::Forward, Order::Backward, Order::EachAfterEveryKind}) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const std::size_t i = order == Order::Backward ? cases.size() - 1 - k : k;
            if (order == Order::EachAfterEveryKind) {
                ASSERT_TRUE(GetQdrFileFacts(everyKindPath.c_str(), facts));
            }
            const WideString path = WidePath(written[i].file);
            SCOPED_TRACE(std::string(cases[i].what) + ": " + TestSupport::Printable(path));
            EXPECT_EQ(GetQdrFileFacts(path.c_str(), facts), cases[i].blockRead);
            const std::vector<std::uint32_t> ids =
                CandidatePropertyIds(written[i].bytes.data(), written[i].bytes.size());
            EXPECT_EQ(FactsDisagreement(path, facts, ids), "");
            EXPECT_LT(facts.room.forgemontText.capacity(), large.size());
        }
    }
}

// The answers themselves, for the files whose answers the exports' own tests pin down: so that
// facts and exports cannot agree on a wrong answer here.
TEST_F(FileFactsTest, GivesTheAnswersOfADrawing) {
    const std::u16string forgemont =
        ForgemontMarker + TextProp(24004, u"12,3,0,7") + Prop(5, u"int", u"-5");
    const std::u16string marlin = TextProp(266, u"Marlin") + TextProp(259, u"10.0.1");
    const WideString path = WidePath(folder.write(
        "plan.qdr", DrawingWithSets({{ForgemontSet, ForgemontText(forgemont)},
                                     {MarlinSet, MarlinText(marlin)}})));
    QdrFileFacts facts;
    ASSERT_TRUE(GetQdrFileFacts(path.c_str(), facts));
    EXPECT_TRUE(facts.opened);
    EXPECT_TRUE(facts.extension);
    EXPECT_TRUE(facts.forgemont);
    EXPECT_TRUE(facts.fileVersion);
    EXPECT_TRUE(facts.majorMinorWritten);
    EXPECT_EQ(facts.major, 12u);
    EXPECT_EQ(facts.minor, 3u);
    EXPECT_EQ(facts.versionText, ToWide(u"12.3.0.0007"));
    EXPECT_TRUE(facts.marlin);
    EXPECT_EQ(facts.marlinMarker, ToWide(u"Marlin"));
    EXPECT_TRUE(facts.marlinPairWritten);
    EXPECT_EQ(facts.beforeDot, 10);
    EXPECT_EQ(facts.afterDot, 0);
    ASSERT_EQ(facts.forgemontProperties.size(), 3u);
    EXPECT_EQ(facts.forgemontProperties[0].value.getString(), ToWide(u"Forgemont"));
    EXPECT_EQ(facts.forgemontProperties[2].id, 5u);
    EXPECT_EQ(facts.forgemontProperties[2].value.getInt(), -5);

    // What a call held before is replaced, not added to.
    const WideString other = WidePath(folder.write("other.txt", ForgemontDrawing(u"")));
    EXPECT_TRUE(GetQdrFileFacts(other.c_str(), facts));
    EXPECT_FALSE(facts.extension);
    EXPECT_FALSE(facts.forgemont);
    EXPECT_FALSE(facts.fileVersion);
    EXPECT_FALSE(facts.marlin);
    EXPECT_TRUE(facts.marlinMarker.empty());
    EXPECT_TRUE(facts.forgemontProperties.empty());
    EXPECT_EQ(facts.setGuids.size(), 1u);
}

// The facts take a set's text where the reader holds it whole, and read a copy of it where it
// does not: across the end of the first read, at an odd offset, the Forgemont set before the
// Marlin set or after it. Wherever the texts lie, each ends at its first unit 0 and every answer
// is what the exports give, checked after the exports' own reads have taken the stack and the heap
// that held the facts' bytes.
TEST_F(FileFactsTest, SetTextsAnywhereInTheBlockGiveTheAnswersOfTheExports) {
    const std::u16string forgemont =
        ForgemontText(ForgemontMarker + TextProp(24004, u"12,3,0,7") + TextProp(7, u"seven")) +
        u'\0' + Prop(9, u"int", u"1");
    const std::u16string marlin =
        MarlinText(TextProp(266, u"Marlin") + TextProp(259, u"4.2")) + u'\0' + TextProp(266, u"x");

    // A filler entry of another set, then the two sets in the order given, the first of whose
    // texts starts at textStart; from the lowest start on, both lie whole in the first read.
    auto placed = [&](std::size_t textStart, bool forgemontFirst, std::size_t blockOffset) {
        Drawing drawing;
        drawing.blockOffset = blockOffset;
        drawing.entries.push_back({OtherSet, CountedString()});
        drawing.entries.push_back(
            {forgemontFirst ? ForgemontSet : MarlinSet, CountedString(forgemontFirst ? forgemont : marlin)});
        drawing.entries.push_back(
            {forgemontFirst ? MarlinSet : ForgemontSet, CountedString(forgemontFirst ? marlin : forgemont)});
        const std::size_t at = drawing.layout().entryOffsets[1] + 18;
        drawing.entries[0].text = CountedString::Repeated((textStart - at) / 2, u'x');
        return drawing;
    };
    QdrFileFacts facts;
    for (const std::size_t blockOffset : {std::size_t{0x80}, std::size_t{0x81}}) {
        for (const bool forgemontFirst : {true, false}) {
            const std::size_t first = 2 * (forgemontFirst ? forgemont : marlin).size();
            for (std::size_t start = 4096 - first - 2 * marlin.size() - 40; start <= 4096 + 2;
                 start += 14) {
                const std::size_t at = start + blockOffset % 2;
                SCOPED_TRACE((forgemontFirst ? "Forgemont first, at " : "Marlin first, at ") +
                             std::to_string(at));
                const Drawing drawing = placed(at, forgemontFirst, blockOffset);
                TempFolder& own = folders.emplace_back();
                const WideString path = WidePath(own.write("placed.qdr", drawing));
                ASSERT_TRUE(GetQdrFileFacts(path.c_str(), facts));
                std::vector<std::uint32_t> listed;
                for (const QdrFileFacts::Property& property : facts.forgemontProperties)
                    listed.push_back(property.id);
                EXPECT_EQ(listed, (std::vector<std::uint32_t>{258, 24004, 7}));
                EXPECT_EQ(facts.marlinMarker, ToWide(u"Marlin"));
                const Bytes bytes = drawing.bytes();
                EXPECT_EQ(FactsDisagreement(path, facts, CandidatePropertyIds(bytes.data(), bytes.size())),
                          "");
            }
        }
    }
}

// A file this process may not read is no drawing to it, as to the exports; and every file the
// query opens is closed again, on every outcome.
TEST_F(FileFactsTest, ClosesEveryFileAndReadsNoLockedOne) {
    const std::filesystem::path locked =
        folder.write("locked.qdr", ForgemontDrawing(ForgemontMarker));
    const std::filesystem::path cut =
        folder.write("cut.qdr", CutInsideEntry(ForgemontDrawing(ForgemontMarker), 0));
    const std::filesystem::path good = folder.write("good.qdr", ForgemontDrawing(ForgemontMarker));
    QdrFileFacts facts;
    SCOPED_TRACE("facts");  // gtest's first trace opens a handle for good
    const std::size_t before = CountOpenHandles();
    {
        const ReadLock lock(locked);
        EXPECT_FALSE(GetQdrFileFacts(WidePath(locked).c_str(), facts));
        EXPECT_FALSE(facts.opened);
        EXPECT_EQ(facts.version, 0);
        EXPECT_FALSE(facts.forgemont);
    }
    EXPECT_FALSE(GetQdrFileFacts(WidePath(cut).c_str(), facts));
    EXPECT_TRUE(GetQdrFileFacts(WidePath(good).c_str(), facts));
    EXPECT_TRUE(GetQdrFileFacts(WidePath(locked).c_str(), facts));
    EXPECT_TRUE(facts.forgemont);
    EXPECT_EQ(CountOpenHandles(), before);
}

} // namespace
} // namespace PtIOLite

namespace PtIOLite {
namespace {

// Each reason has its fixture among the hard cases, and every case gives exactly the reason, the
// offset and the entry that the rule picks; only a file that cannot be opened or read brings the system's
// error code. A read that fails has its fixture with the reader (ReadDrawingTest), where a failing
// source can be made.
TEST_F(FileFactsTest, EveryReasonHasItsCaseAndEachCaseItsReason) {
    const std::vector<FactsCase> cases = HardFactsCases();
    std::vector<bool> covered(PTIOLITE_REASON_COUNT, false);
    for (const ReasonCase& expected : ReasonCases()) {
        SCOPED_TRACE(expected.what);
        const auto c = std::find_if(cases.begin(), cases.end(), [&](const FactsCase& candidate) {
            return std::string(candidate.what) == expected.what;
        });
        ASSERT_NE(c, cases.end());
        const WideString path = WidePath(WriteFactsCase(folder, *c).file);
        QdrFileFacts facts;
        GetQdrFileFacts(path.c_str(), facts);
        EXPECT_STREQ(PtIOLite_ReasonWord(facts.reason), PtIOLite_ReasonWord(expected.reason));
        EXPECT_EQ(facts.reasonOffset, expected.offset);
        EXPECT_EQ(facts.reasonEntry, expected.entry);
        EXPECT_EQ(facts.systemError != 0, expected.systemError) << facts.systemError;
        EXPECT_EQ(facts.blockRead, facts.reason == PTIOLITE_REASON_READ_WHOLE ||
                                       facts.reason >= PTIOLITE_REASON_NO_EXTENSION);
        covered[static_cast<std::size_t>(expected.reason)] = true;
    }
    for (std::int32_t reason = 0; reason < PTIOLITE_REASON_COUNT; ++reason)
        EXPECT_TRUE(covered[static_cast<std::size_t>(reason)] || reason == PTIOLITE_REASON_READ_FAILED)
            << PtIOLite_ReasonWord(reason);
}

TEST(FactsReason, WordsAreDistinctAndStable) {
    std::vector<std::string> words;
    for (std::int32_t reason = 0; reason < PTIOLITE_REASON_COUNT; ++reason)
        words.emplace_back(PtIOLite_ReasonWord(reason));
    EXPECT_EQ(words[PTIOLITE_REASON_NO_SENTINEL], "no-sentinel");
    EXPECT_EQ(words[PTIOLITE_REASON_ENTRY_CUT], "entry-cut");
    EXPECT_STREQ(PtIOLite_ReasonWord(PTIOLITE_REASON_COUNT), "unknown");
    EXPECT_STREQ(PtIOLite_ReasonWord(-1), "unknown");
    std::sort(words.begin(), words.end());
    EXPECT_EQ(std::adjacent_find(words.begin(), words.end()), words.end());
}

} // namespace
} // namespace PtIOLite
