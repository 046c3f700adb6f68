// Tests of the one-open reader: over drawings whose block lies in the first window, straddles its
// end or lies beyond it, with texts larger than a piece, cut at every byte, and with sources that
// deliver little at a time or fail, it gives what the reference reader (ProbeQdrHeader and
// ReadSelectedAppInfo over BufferedFile) gives; an exact source is never asked for a byte beyond
// the block. The walk of a block held in memory agrees with it on the same drawings.
#include "drawing/ReadDrawing.h"

#include "drawing/AppInfo.h"
#include "drawing/BlockEntries.h"
#include "drawing/LittleEndian.h"
#include "fixture/DrawingWriter.h"
#include "fixture/OpenHandles.h"
#include "fixture/TempFolder.h"
#include "propset/GuidKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace PtIOLite {
namespace {

using Fixture::Bytes;
using Fixture::CountedString;
using Fixture::Drawing;

constexpr GUID SetA = {0xDE84900D, 0x6D4B, 0x7345, {0x89, 0xE6, 0xFB, 0x89, 0xC7, 0xCF, 0x72, 0x3F}};
constexpr GUID SetB = {0x8F5676F7, 0xEFE7, 0x42FD, {0x96, 0x31, 0xC2, 0xBD, 0x17, 0xAD, 0xB4, 0x08}};
constexpr GUID SetC = {0x000000FF, 0xFFFF, 0x8000, {0x80, 0, 0, 0, 0, 0, 0, 0xFF}};
// Sets that share half of their stored GUID with one of the above: the first eight bytes with
// SetB, the last eight with SetC.
constexpr GUID NearB = {0x8F5676F7, 0xEFE7, 0x42FD, {0x96, 0x31, 0xC2, 0xBD, 0x17, 0xAD, 0xB4, 0x09}};
constexpr GUID NearC = {0x010000FF, 0xFFFF, 0x8000, {0x80, 0, 0, 0, 0, 0, 0, 0xFF}};

// Bytes in memory that deliver at most maxPerRead at a time, fail at a chosen read, and record
// every request and every question for the size; with endsShort they say, as a file does, that
// a short read ends them.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(const Bytes& bytes) : bytes(bytes) {}

    bool readAt(std::uint64_t offset, void* buffer, std::size_t size,
                std::size_t& delivered) override {
        requests.push_back({offset, size});
        if (static_cast<int>(requests.size()) - 1 == failingRead)
            return false;
        delivered = 0;
        if (offset < bytes.size())
            delivered = std::min({size, maxPerRead, static_cast<std::size_t>(bytes.size() - offset)});
        if (delivered != 0)
            std::memcpy(buffer, bytes.data() + offset, delivered);
        return true;
    }

    // A file or a block of memory tells its size; a stream does not.
    bool totalSize(std::uint64_t& size) override {
        ++sizeQueries;
        if (!tellsSize)
            return false;
        size = bytes.size();
        return true;
    }
    bool endsAtShortRead() const noexcept override { return endsShort; }

    struct Request {
        std::uint64_t offset;
        std::size_t size;
    };
    const Bytes& bytes;
    std::size_t maxPerRead = SIZE_MAX;
    bool tellsSize = true;
    bool endsShort = false;
    int failingRead = -1;
    std::vector<Request> requests;
    int sizeQueries = 0;
};

// Records every call and chooses the texts of the wanted sets. A sole selector wants one set and
// says so: the calls for other sets do nothing and are not recorded, since a reader may leave
// them out.
class RecordingSelector final : public AppInfoSelector {
public:
    explicit RecordingSelector(std::vector<GUID> wanted, bool sole = false)
        : wanted(std::move(wanted)), sole(sole && this->wanted.size() == 1) {}

    void onEntryCount(std::uint32_t count) override { calls += "count " + std::to_string(count) + ";"; }
    WideString* selectText(const GUID& setGuid) override {
        if (sole && !SameGuid(setGuid, wanted[0]))
            return nullptr;
        calls += "select " + std::to_string(setGuid.Data1) + ";";
        for (const GUID& w : wanted) {
            if (SameGuid(w, setGuid)) {
                texts.emplace_back(Fixture::ToWide(u"stale"));
                return &texts.back();
            }
        }
        return nullptr;
    }
    void onEntryRead(const GUID& setGuid) override {
        if (sole && !SameGuid(setGuid, wanted[0]))
            return;
        calls += "read " + std::to_string(setGuid.Data1) + ";";
    }
    const GUID* soleSet() const noexcept override { return sole ? &wanted[0] : nullptr; }

    std::vector<GUID> wanted;
    bool sole;
    std::string calls;
    std::deque<WideString> texts;
};

struct Outcome {
    bool result;
    HeaderProbe probe;
    ReadStop stop;
    std::string calls;
    std::deque<WideString> texts;
};

void ExpectSame(const Outcome& got, const Outcome& expected, bool sameCalls, const std::string& where) {
    EXPECT_EQ(got.result, expected.result) << where;
    EXPECT_EQ(got.probe.version, expected.probe.version) << where;
    EXPECT_EQ(got.probe.appInfoOffset, expected.probe.appInfoOffset) << where;
    EXPECT_EQ(got.probe.opened, expected.probe.opened) << where;
    EXPECT_EQ(got.stop.reason, expected.stop.reason) << where;
    EXPECT_EQ(got.stop.offset, expected.stop.offset) << where;
    EXPECT_EQ(got.stop.entry, expected.stop.entry) << where;
    EXPECT_EQ(got.result, got.stop.reason == PTIOLITE_REASON_READ_WHOLE) << where;
    // The texts are those of the wanted sets; only a complete read promises them.
    if (expected.result) {
        EXPECT_EQ(got.calls, expected.calls) << where;
        EXPECT_EQ(got.texts, expected.texts) << where;
    } else if (sameCalls) {
        EXPECT_EQ(got.calls, expected.calls) << where;
    }
}

class ReadDrawingTest : public ::testing::Test {
protected:
    // The reference reader over the file at path, for the wanted sets; the one-open reader of
    // the same file gives the same.
    Outcome reference(const WideString& path, const std::vector<GUID>& wanted, bool sole) {
        RecordingSelector selector(wanted, sole);
        Outcome outcome{};
        outcome.probe = ProbeQdrHeader(path.c_str());
        outcome.result = ReadSelectedAppInfo(path.c_str(), outcome.probe, selector);
        outcome.calls = selector.calls;
        outcome.texts = selector.texts;

        RecordingSelector once(wanted, sole);
        Outcome fromFile{};
        const std::size_t open = Fixture::CountOpenHandles();
        fromFile.result = ReadDrawingFile(path.c_str(), fromFile.probe, once, fromFile.stop);
        EXPECT_EQ(Fixture::CountOpenHandles(), open) << "a file was left open";
        fromFile.calls = once.calls;
        fromFile.texts = once.texts;
        // A file refuses a count it cannot hold before reading its entries: the same result,
        // with fewer calls.
        // The reference tells no reason: the one-open reader of the file is the one the other
        // sources are held to.
        outcome.stop = fromFile.stop;
        ExpectSame(fromFile, outcome, false, "from the file");
        return outcome;
    }

    static Outcome fromMemory(MemorySource& source, BlockCursor::Sizing sizing,
                              const std::vector<GUID>& wanted, bool sole = false) {
        RecordingSelector selector(wanted, sole);
        Outcome outcome{};
        outcome.result = ReadDrawing(source, sizing, outcome.probe, selector, outcome.stop);
        outcome.calls = selector.calls;
        outcome.texts = selector.texts;
        return outcome;
    }

    // The walk of a block held in memory (the query's, over its first window) agrees with the
    // reader of the whole file: over all the file's bytes it reads the block whole exactly when
    // the reader does, over the first window alone it never claims a block that the reader does
    // not read whole, and where it reads one, it finds the first text of the wanted set that the
    // reader delivers, as stored (up to its first unit 0).
    static void expectHeldWalkAgrees(const Bytes& bytes, const GUID& wanted, const Outcome& expected,
                                     const std::string& where) {
        if (expected.probe.version < FirstVersionWithAppInfo)
            return;
        for (const std::size_t held : {bytes.size(), std::min(bytes.size(), BlockCursor::WindowSize)}) {
            const std::string heldWhere = where + ", held " + std::to_string(held);
            BlockLayout::HeldSet found;
            const bool whole = BlockLayout::FindHeldSet(bytes.data(), held, expected.probe.appInfoOffset,
                                                        StoredGuidBytes(wanted), found);
            if (held == bytes.size()) {
                EXPECT_EQ(whole, expected.result) << heldWhere;
            } else if (whole) {
                EXPECT_TRUE(expected.result) << heldWhere;
            }
            if (!whole || !expected.result)
                continue;
            ASSERT_EQ(found.found, !expected.texts.empty()) << heldWhere;
            if (!found.found)
                continue;
            ASSERT_LE(found.textAt + 2 * std::size_t{found.units}, held) << heldWhere;
            WideString text;
            for (std::size_t i = 0; i < found.units; ++i)
                text.push_back(static_cast<WideChar>(
                    LoadLittleEndian<std::uint16_t>(bytes.data() + found.textAt + 2 * i)));
            EXPECT_EQ(text.substr(0, text.find(WideChar(0))), expected.texts.front()) << heldWhere;
        }
    }

    // Every way of reading the drawing gives the reference's answers; an exact source is asked
    // only for the window and the block's bytes: up to the end of its last entry, or as far as
    // its entry count claims entries (claimed, when it claims more than it holds).
    void expectAllAgree(const Drawing& drawing, const std::string& what,
                        std::uint64_t claimed = 0) {
        const Bytes bytes = drawing.bytes();
        const Fixture::Layout at = drawing.layout();
        const std::uint64_t blockEnd = std::max<std::uint64_t>(at.entriesEnd, claimed);
        const WideString path = Fixture::WidePath(folder.write("drawing.qdr", bytes));
        // Every set, one set, one set that the selector names as its only one (whose other
        // entries the reader may pass without a call), none.
        const struct {
            std::vector<GUID> wanted;
            bool sole;
        } choices[] = {{{SetA, SetB, SetC}, false}, {{SetB}, false}, {{SetB}, true}, {{SetC}, true},
                       {{}, false}};
        for (const auto& [wanted, sole] : choices) {
            const Outcome expected = reference(path, wanted, sole);
            if (sole)
                expectHeldWalkAgrees(bytes, wanted[0], expected, what);
            for (const auto sizing : {BlockCursor::Sizing::ReadAhead, BlockCursor::Sizing::Exact}) {
                // A source that delivers all it is asked for up to its end may say that a short
                // read ends it, as a file does.
                for (const auto& [perRead, endsShort] :
                     {std::pair{SIZE_MAX, false}, std::pair{std::size_t{7}, false},
                      std::pair{SIZE_MAX, true}}) {
                    if (endsShort && sizing == BlockCursor::Sizing::Exact)
                        continue;
                    MemorySource source(bytes);
                    source.maxPerRead = perRead;
                    source.endsShort = endsShort;
                    source.tellsSize = sizing == BlockCursor::Sizing::ReadAhead;
                    const std::string where = what + ", " + std::to_string(wanted.size()) +
                                              (sole ? " sole" : "") + " wanted, exact " +
                                              std::to_string(sizing == BlockCursor::Sizing::Exact) +
                                              ", per read " + std::to_string(perRead) +
                                              (endsShort ? ", ends at a short read" : "");
                    // Reading every text reads every byte, so even a failing read has made the
                    // same calls by then, but for a source that tells its size, which refuses a
                    // count it cannot hold before the entries.
                    ExpectSame(fromMemory(source, sizing, wanted, sole), expected,
                               wanted.size() == 3 && !source.tellsSize, where);
                    ASSERT_FALSE(source.requests.empty());
                    EXPECT_EQ(source.requests[0].offset, 0u) << where;
                    if (sizing != BlockCursor::Sizing::Exact)
                        continue;
                    for (std::size_t r = 1; r < source.requests.size(); ++r) {
                        const auto& request = source.requests[r];
                        // The rest of the window, asked for while the header is not all there.
                        if (request.offset < HeaderSize &&
                            request.offset + request.size == BlockCursor::WindowSize)
                            continue;
                        // The block starts where the header says: a file cut inside the header
                        // says 0.
                        EXPECT_GE(request.offset, expected.probe.appInfoOffset)
                            << where << ", request " << r;
                        EXPECT_LE(request.offset + request.size, blockEnd)
                            << where << ", request " << r;
                    }
                }
            }
        }
    }

    Fixture::TempFolder folder;
};

Drawing ThreeSets(std::size_t blockOffset, std::size_t units) {
    Drawing drawing = Fixture::DrawingWithSets({{SetA, u"first"}, {SetB, u"second"}, {SetC, u"third"}});
    drawing.entries[1].text = CountedString::Repeated(units, u'b');
    drawing.blockOffset = blockOffset;
    drawing.firstString = u"preamble";
    return drawing;
}

TEST_F(ReadDrawingTest, BlockInsideAcrossAndBeyondTheWindowReadsAsTheReference) {
    const struct {
        const char* what;
        std::size_t blockOffset;
        std::size_t units;  // of the second entry's text
    } cases[] = {
        {"inside the window", 0x80, 40},
        {"straddling the window's end", BlockCursor::WindowSize - 60, 40},
        {"starting at the window's end", BlockCursor::WindowSize, 40},
        {"beyond the window", 3 * BlockCursor::WindowSize + 5, 40},
        {"a text over half a piece", 0x80, BlockCursor::Capacity / 2 / 2 + 1},
        {"a text longer than a piece", 5000, 65535},
        {"texts spanning pieces", 0x80, BlockCursor::FirstPiece / 2 - 3},
    };
    for (const auto& c : cases)
        expectAllAgree(ThreeSets(c.blockOffset, c.units), c.what);
}

TEST_F(ReadDrawingTest, ManyEntriesAndAHostileCountReadAsTheReference) {
    Drawing many = Fixture::DrawingWithSets({});
    for (int i = 0; i < 256; ++i)
        many.entries.push_back({i % 3 == 0 ? SetA : i % 3 == 1 ? SetB : SetC,
                                CountedString::Repeated(200, static_cast<char16_t>('a' + i % 26))});
    expectAllAgree(many, "256 entries of 200 units");

    // Entries of sets that are nearly the wanted ones come first and are passed.
    Drawing halfAlike = Fixture::DrawingWithSets({});
    for (int i = 0; i < 64; ++i)
        halfAlike.entries.push_back({i % 2 == 0 ? NearB : NearC, CountedString::Repeated(20, u'n')});
    halfAlike.entries.push_back({SetC, CountedString::Repeated(20, u'c')});
    halfAlike.entries.push_back({SetB, CountedString::Repeated(20, u'b')});
    expectAllAgree(halfAlike, "sets that share half their GUID with the wanted ones");

    Drawing hostile = ThreeSets(0x80, 10);
    hostile.entryCount = 0xFFFFFFFFu;
    const std::uint64_t claimedEnd =
        hostile.layout().entriesEnd + (0xFFFFFFFFull - hostile.entries.size()) * (16 + 2);
    expectAllAgree(hostile, "a count far beyond the entries", claimedEnd);
}

// A block that reaches beyond the window is read on in one read where its rest, judged by the
// entries before, fits in the largest piece; an estimate short of the rest costs a read more, a
// rest beyond the largest piece is read in pieces until what is left fits. Every such block, also cut short anywhere, reads as
// the reference.
TEST_F(ReadDrawingTest, TheRestOfABlockThatFitsTheLargestPieceIsReadAtOnce) {
    auto entries = [](std::size_t count, std::size_t units, std::size_t lastUnits) {
        Drawing drawing = Fixture::DrawingWithSets({});
        for (std::size_t i = 0; i + 1 < count; ++i)
            drawing.entries.push_back({i % 2 == 0 ? SetA : SetC, CountedString::Repeated(units, u'a')});
        drawing.entries.push_back({SetB, CountedString::Repeated(lastUnits, u'b')});
        return drawing;
    };
    const struct {
        const char* what;
        Drawing drawing;
        std::size_t reads;  // of a source that delivers what it is asked for; 0: not counted
    } cases[] = {
        {"256 entries of 200 units", entries(256, 200, 200), 2},
        {"16 entries of 5000 units", entries(16, 5000, 5000), 2},
        {"a last entry larger than the others", entries(100, 400, 30000), 3},
        {"a rest beyond the largest piece", entries(40, 5000, 5000), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectAllAgree(c.drawing, c.what);
        const Bytes bytes = c.drawing.bytes();
        MemorySource source(bytes);
        const Outcome outcome = fromMemory(source, BlockCursor::Sizing::ReadAhead, {SetB}, true);
        EXPECT_TRUE(outcome.result);
        if (c.reads != 0) {
            EXPECT_EQ(source.requests.size(), c.reads);
        } else {
            // In pieces until what is left fits the largest one.
            EXPECT_GT(source.requests.size(), 3u);
            EXPECT_EQ(source.requests[1].size, BlockCursor::Capacity);
            for (const auto& request : source.requests)
                EXPECT_LE(request.size, BlockCursor::LargestPiece);
        }
    }
    Drawing cut = entries(256, 200, 200);
    const std::size_t size = cut.layout().size;
    for (std::size_t at = BlockCursor::WindowSize - 7; at < size; at += 4999) {
        cut.truncateAt = at;
        expectAllAgree(cut, "256 entries cut at " + std::to_string(at));
        if (HasFatalFailure())
            return;
    }
}

// A drawing holds its other contents behind the block: a query reads the rest of a block beyond
// the window as far as the entries before let it be estimated, not a whole piece beyond it.
TEST_F(ReadDrawingTest, TheRestOfASmallBlockIsReadNoFurtherThanItsEnd) {
    for (const std::size_t count : {std::size_t{16}, std::size_t{100}}) {
        Drawing drawing = Fixture::DrawingWithSets({});
        for (std::size_t i = 0; i + 1 < count; ++i)
            drawing.entries.push_back({SetA, CountedString::Repeated(200, u'a')});
        drawing.entries.push_back({SetB, CountedString::Repeated(200, u'b')});
        drawing.trailer = Bytes(100000, 0x55);
        const std::uint64_t blockEnd = drawing.layout().entriesEnd;
        ASSERT_GT(blockEnd, BlockCursor::WindowSize);
        ASSERT_LT(blockEnd, BlockCursor::Capacity);
        expectAllAgree(drawing, std::to_string(count) + " entries before other contents");
        const Bytes bytes = drawing.bytes();
        MemorySource source(bytes);
        source.endsShort = true;
        const Outcome outcome = fromMemory(source, BlockCursor::Sizing::ReadAhead, {SetB}, true);
        EXPECT_TRUE(outcome.result);
        ASSERT_EQ(source.requests.size(), 2u) << count;
        EXPECT_LE(source.requests[1].offset + source.requests[1].size,
                  blockEnd + BlockCursor::EstimateSlack)
            << count;
    }
}

TEST_F(ReadDrawingTest, SentinelWithinReachOfTheOffsetOnly) {
    for (const std::size_t blockOffset : {std::size_t{0x80}, BlockCursor::WindowSize - 100}) {
        for (const std::size_t filler : {std::size_t{0}, std::size_t{4063}, std::size_t{4064}}) {
            Drawing drawing = ThreeSets(blockOffset, 10);
            // Filler that starts the sentinel again and again, so that partial matches abound.
            drawing.filler = Bytes(filler, Fixture::StandardSentinel()[0]);
            expectAllAgree(drawing, "offset " + std::to_string(blockOffset) + ", filler " +
                                        std::to_string(filler));
        }
    }
}

TEST_F(ReadDrawingTest, CutAtAnyByteReadsAsTheReference) {
    for (const std::size_t blockOffset : {std::size_t{0x80}, BlockCursor::WindowSize - 50}) {
        Drawing drawing = ThreeSets(blockOffset, 30);
        const std::size_t size = drawing.layout().size;
        for (std::size_t cut = 0; cut <= size; ++cut) {
            // Every cut of the block; in the header, those before, inside and after the tag and
            // each offset field (the rest of the zero-filled header is all alike).
            const bool inHeader = cut < blockOffset;
            const std::size_t telling[] = {0, 5, 6, 7, 0x0D, 0x0F, 0x11, 0x2C, 0x2E, 0x30, 0x32, 0x34, 0x80};
            if (inHeader && std::find(std::begin(telling), std::end(telling), cut) == std::end(telling))
                continue;
            drawing.truncateAt = cut;
            expectAllAgree(drawing, "offset " + std::to_string(blockOffset) + ", cut at " +
                                        std::to_string(cut));
            if (HasFatalFailure())
                return;
        }
    }
}

// A block whose entries begin in the window and reach beyond it: the rest is read right behind
// the window and the block walked where it then lies, wherever the file ends in that rest.
TEST_F(ReadDrawingTest, ABlockReadOnBehindTheWindowCutAtAnyByteReadsAsTheReference) {
    Drawing drawing = ThreeSets(BlockCursor::WindowSize - 120, 30);
    const Fixture::Layout at = drawing.layout();
    ASSERT_LT(at.entryOffsets[1] + 18, BlockCursor::WindowSize);
    ASSERT_GT(at.entryOffsets[2], BlockCursor::WindowSize);
    for (std::size_t cut = BlockCursor::WindowSize; cut <= at.entriesEnd; ++cut) {
        drawing.truncateAt = cut;
        expectAllAgree(drawing, "cut at " + std::to_string(cut));
        if (HasFatalFailure())
            return;
    }
}

// A file ends where a read of it comes short: a drawing cut inside the window (a damaged copy)
// costs that one read, and no question for the size, with the reason and offset of a source
// that tells its size; one that ends where a read ended needs one empty read more.
TEST_F(ReadDrawingTest, ADrawingCutWhereAReadEndsIsReadNoFurther) {
    // What a source that ends at a short read gives, against one that tells its size.
    const auto expectEndsShort = [](const Bytes& bytes, const GUID& wanted, std::size_t reads) {
        MemorySource sized(bytes);
        const Outcome expected = fromMemory(sized, BlockCursor::Sizing::ReadAhead, {wanted}, true);
        MemorySource file(bytes);
        file.endsShort = true;
        ExpectSame(fromMemory(file, BlockCursor::Sizing::ReadAhead, {wanted}, true), expected,
                   true, "ends at a short read");
        EXPECT_EQ(file.requests.size(), reads);
        EXPECT_EQ(file.sizeQueries, 0);
        return expected;
    };

    Drawing drawing = ThreeSets(0x80, 30);
    const Fixture::Layout at = drawing.layout();
    // Empty, in the header, in the sentinel, in the first entry's head, in a text, and whole.
    for (const std::optional<std::size_t> cut :
         {std::optional<std::size_t>{0}, {0x40}, {0x80 + 3}, {at.entryOffsets[0] + 5},
          {at.entryOffsets[1] + 30}, {at.entriesEnd - 1}, {at.entriesEnd}, {std::nullopt}}) {
        drawing.truncateAt = cut;
        SCOPED_TRACE("cut at " + (cut ? std::to_string(*cut) : std::string("none")));
        expectEndsShort(drawing.bytes(), SetB, 1);
    }

    // Cut where the window's read ends, inside the last text: the read after the window
    // delivers nothing, and proves the end, since the window's read reached it.
    Drawing atWindow = ThreeSets(0x80, 30);
    atWindow.entries[2].text = CountedString::Repeated(4000, u'c');
    atWindow.truncateAt = BlockCursor::WindowSize;
    const Outcome cutAtWindow = expectEndsShort(atWindow.bytes(), SetC, 2);
    EXPECT_EQ(cutAtWindow.stop.reason, PTIOLITE_REASON_ENTRY_CUT);
    EXPECT_EQ(cutAtWindow.stop.offset, BlockCursor::WindowSize);
}

// Texts that are not chosen are skipped unread beyond the buffer; a file cut inside one of them,
// the last one included, still fails.
TEST_F(ReadDrawingTest, CutInsideASkippedTextBeyondTheBufferFails) {
    Drawing drawing = ThreeSets(2 * BlockCursor::WindowSize, 40000);
    drawing.entries[2].text = CountedString::Repeated(40000, u'c');
    const Fixture::Layout at = drawing.layout();
    for (const std::size_t cut : {at.entryOffsets[2] - 1, at.entryOffsets[2], at.entryOffsets[2] + 20,
                                  at.entriesEnd - 1, at.entriesEnd}) {
        drawing.truncateAt = cut;
        expectAllAgree(drawing, "cut at " + std::to_string(cut));
    }
}

TEST_F(ReadDrawingTest, AFailedReadFailsTheWholeRead) {
    // Beyond the window, with a large text: reads of the window, the block and the text.
    const Bytes bytes = ThreeSets(2 * BlockCursor::WindowSize, 40000).bytes();
    for (const auto sizing : {BlockCursor::Sizing::ReadAhead, BlockCursor::Sizing::Exact}) {
        MemorySource counting(bytes);
        ASSERT_TRUE(fromMemory(counting, sizing, {SetB}).result);
        const int reads = static_cast<int>(counting.requests.size());
        ASSERT_GE(reads, 3);
        for (int failing = 0; failing < reads; ++failing) {
            MemorySource source(bytes);
            source.failingRead = failing;
            const Outcome outcome = fromMemory(source, sizing, {SetB});
            EXPECT_FALSE(outcome.result) << "read " << failing;
            EXPECT_EQ(outcome.stop.reason, PTIOLITE_REASON_READ_FAILED) << "read " << failing;
            EXPECT_EQ(outcome.stop.offset, source.requests[static_cast<std::size_t>(failing)].offset)
                << "read " << failing;
            // A window that could not be read is a file that could not be read.
            EXPECT_EQ(outcome.probe.opened, failing != 0) << "read " << failing;
        }
    }
}

} // namespace
} // namespace PtIOLite
