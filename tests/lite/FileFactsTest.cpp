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

#include <cstring>
#include <filesystem>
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
