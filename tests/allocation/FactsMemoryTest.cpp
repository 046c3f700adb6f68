// Tests that the facts' memory does not grow with a block's entry count: a sparse file of 4 GB
// that claims 4294967295 entries, and a block of many entries under many GUIDs, cost a facts call
// no more heap than a small drawing (besides the capped list of GUIDs), as the counting
// allocator sees it.
#include "PtIOLite.h"

#include "fixture/DrawingWriter.h"
#include "fixture/FactsCases.h"
#include "fixture/SetTexts.h"
#include "fixture/TempFolder.h"
#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace PtIOLite {
namespace {

using namespace Fixture;

struct HeapUse {
    std::size_t requests;
    std::size_t largest;
};

HeapUse FactsHeapUse(const WideString& path, QdrFileFacts& facts) {
    // Once before, so that what the runtime sets up on a first call is not counted.
    GetQdrFileFacts(path.c_str(), facts);
    TestSupport::AllocationWindow window(0);
    QdrFileFacts fresh;
    GetQdrFileFacts(path.c_str(), fresh);
    facts = std::move(fresh);
    return {window.requests(), window.largestRequest()};
}

class FactsMemoryTest : public ::testing::Test {
protected:
    FactsMemoryTest() {
        const Drawing small = ForgemontDrawing(ForgemontMarker + TextProp(24004, u"12,3,0,7"));
        smallUse = FactsHeapUse(WidePath(folder.write("small.qdr", small)), smallFacts);
    }

    TempFolder folder;
    QdrFileFacts smallFacts;
    HeapUse smallUse{};
};

TEST_F(FactsMemoryTest, ASparseFourGigabyteFileCostsNoMoreThanASmallDrawing) {
    // Header, sentinel, entry count 0xFFFFFFFF, and zeros up to 4 GB that take no room on disk.
    Drawing claim = DrawingWithSets({});
    claim.entryCount = 0xFFFFFFFFu;
    const std::filesystem::path file = folder.write("sparse.qdr", claim);
    std::filesystem::resize_file(file, std::uintmax_t{4} << 30);

    QdrFileFacts facts;
    const HeapUse use = FactsHeapUse(WidePath(file), facts);
    EXPECT_TRUE(facts.opened);
    EXPECT_FALSE(facts.blockRead);
    EXPECT_TRUE(facts.setGuids.empty());
    EXPECT_LE(use.requests, smallUse.requests);
    EXPECT_LE(use.largest, smallUse.largest);
}

// A block the file really holds, of entries under more GUIDs than the facts list: the list is
// cut at its cap, and the heap the call takes is bounded by the cap, not by the count.
TEST_F(FactsMemoryTest, ManyEntriesUnderManyGuidsKeepTheListAtItsCap) {
    Drawing many = ForgemontDrawing(ForgemontMarker);
    constexpr std::uint32_t Entries = 100000;
    for (std::uint32_t i = 0; i < Entries; ++i) {
        // Every GUID twice, the second time 50000 entries later.
        const std::uint32_t n = i % (Entries / 2);
        many.entries.push_back({GUID{n, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}}, CountedString(u"")});
    }
    QdrFileFacts facts;
    const HeapUse use = FactsHeapUse(WidePath(folder.write("many.qdr", many)), facts);
    ASSERT_TRUE(facts.blockRead);
    EXPECT_TRUE(facts.forgemont);
    ASSERT_EQ(facts.setGuids.size(), QdrFileFacts::MaxSetGuids);
    EXPECT_TRUE(facts.setGuidsCut);
    EXPECT_EQ(std::memcmp(&facts.setGuids[0], &ForgemontSet, sizeof(GUID)), 0);
    for (std::size_t i = 1; i < facts.setGuids.size(); ++i)
        EXPECT_EQ(facts.setGuids[i].Data1, i - 1) << i;

    // The list and one sorted copy of it, each of at most the cap, and a few doublings to get
    // there; nothing that grows with the 100000 entries.
    constexpr std::size_t ListBytes = QdrFileFacts::MaxSetGuids * sizeof(GUID);
    EXPECT_LE(use.largest, std::max(smallUse.largest, ListBytes));
    EXPECT_LE(use.requests, smallUse.requests + 2 * 16);
}

TEST_F(FactsMemoryTest, EachGuidIsListedOnceInTheOrderOfItsFirstEntry) {
    const struct {
        const char* what;
        std::uint32_t distinct;
        std::uint32_t repeats;
        bool cut;
    } cases[] = {
        {"a few, each many times", 3, 2000, false},
        {"more than the few looked up in the list itself", 40, 3, false},
        {"exactly the cap", QdrFileFacts::MaxSetGuids, 2, false},
        {"one more than the cap", QdrFileFacts::MaxSetGuids + 1, 1, true},
    };
    for (const auto& c : cases) {
        Drawing drawing = DrawingWithSets({});
        for (std::uint32_t r = 0; r < c.repeats; ++r)
            for (std::uint32_t n = 0; n < c.distinct; ++n)
                drawing.entries.push_back({GUID{n * 7919u, 0, 0, {}}, CountedString(u"x")});
        QdrFileFacts facts;
        ASSERT_TRUE(GetQdrFileFacts(WidePath(folder.write("d.qdr", drawing)).c_str(), facts)) << c.what;
        EXPECT_EQ(facts.setGuidsCut, c.cut) << c.what;
        const std::size_t listed = c.cut ? QdrFileFacts::MaxSetGuids : c.distinct;
        ASSERT_EQ(facts.setGuids.size(), listed) << c.what;
        for (std::size_t i = 0; i < listed; ++i)
            EXPECT_EQ(facts.setGuids[i].Data1, i * 7919u) << c.what << ", " << i;
    }
}

} // namespace
} // namespace PtIOLite
