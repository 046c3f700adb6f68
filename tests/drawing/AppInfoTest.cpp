// Tests of the application-information block reader: versions, the sentinel's placement, entries
// and counted strings, truncation at every byte, the table it fills, and files closed on every path.
#include "drawing/AppInfo.h"

#include "fixture/DrawingWriter.h"
#include "fixture/NotPlainFiles.h"
#include "fixture/OpenHandles.h"
#include "fixture/TempFolder.h"
#include "platform/FileIO.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace PtIOLite {
namespace {

using Fixture::CountedString;
using Fixture::Drawing;
using Fixture::ToWide;

// The first fields are picked so that order by stored bytes differs from order by value. Data1 is
// stored low byte first: SetA begins 0D 90, SetB 00 01, SetC FF 00, which gives B, A, C, while the
// values 0xFF, 0x100 and 0xDE84900D would give C, B, A. The table test depends on this difference.
constexpr GUID SetA = {0xDE84900D, 0x6D4B, 0x7345, {0x89, 0xE6, 0xFB, 0x89, 0xC7, 0xCF, 0x72, 0x3F}};
constexpr GUID SetB = {0x00000100, 0x0002, 0x0003, {4, 5, 6, 7, 8, 9, 10, 11}};
constexpr GUID SetC = {0x000000FF, 0xFFFF, 0x8000, {0x80, 0, 0, 0, 0, 0, 0, 0xFF}};

// Everything the reader told the notifier, in order.
class RecordingNotifier final : public PtHsAppInfoNotifier {
public:
    void onEntryCount(std::uint32_t count) override { counts.push_back(count); }
    void onEntry(const GUID& setGuid, const WideString& setText) override {
        entries.emplace_back(setGuid, setText);
    }

    // A list and not a single number, so that a test can tell a count that was not reported
    // (empty) from one reported twice (two elements).
    std::vector<std::uint32_t> counts;
    std::vector<std::pair<GUID, WideString>> entries;
};

// Throws from the chosen call, to show that the file is closed when an exception passes.
class ThrowingNotifier final : public PtHsAppInfoNotifier {
public:
    // throwAtEntry is the zero-based index of the entry to throw at. The two calls throw different
    // types, so a test can tell which of them the exception came from.
    explicit ThrowingNotifier(int throwAtEntry) : throwAtEntry(throwAtEntry) {}
    void onEntryCount(std::uint32_t) override {
        if (throwAtEntry < 0)
            throw std::runtime_error("onEntryCount");
    }
    void onEntry(const GUID&, const WideString&) override {
        // The comparison uses the value before the increment: 0 throws at the first entry, 2 at
        // the third after two have been accepted. With -1 it cannot match, as seen starts at 0.
        if (seen++ == throwAtEntry)
            throw std::bad_alloc();
    }

private:
    int throwAtEntry;  // -1: throw from onEntryCount
    int seen = 0;
};

// Chooses the texts of the sets it is given, into strings of its own, and records every call.
class RecordingSelector final : public AppInfoSelector {
public:
    explicit RecordingSelector(std::vector<GUID> wanted = {}) : wanted(std::move(wanted)) {}

    void onEntryCount(std::uint32_t count) override { calls.push_back("count " + std::to_string(count)); }
    // The answer decides what the reader does with the text that follows: a pointer asks for it to
    // be stored there, null asks for it to be read past. A set that occurs twice in the file gets
    // a new string each time, so texts can hold more strings than wanted has sets.
    WideString* selectText(const GUID& setGuid) override {
        calls.push_back("select");
        for (const GUID& w : wanted) {
            if (SameGuid(w, setGuid)) {
                // A string that already holds something shows that the text replaces it.
                texts.emplace_back(ToWide(u"stale"));
                // The reader writes through this pointer after the call has returned, so the
                // string must not move. Adding at the end of a deque leaves the addresses of its
                // elements valid, where a growing vector would move them.
                return &texts.back();
            }
        }
        return nullptr;
    }
    // Recorded apart from the select calls, so that an entry cut off inside its text, which may
    // have been asked about already, is not counted in guids.
    void onEntryRead(const GUID& setGuid) override {
        calls.push_back("read");
        guids.push_back(setGuid);
    }

    std::vector<GUID> wanted;
    std::vector<std::string> calls;
    std::vector<GUID> guids;      // of the entries read completely, in order
    std::deque<WideString> texts;  // the chosen texts, in order; a deque keeps them in place
};

// GoogleTest makes a new fixture object for each test, so each one starts with a folder of its own
// and no file passes from one test to another.
class AppInfoTest : public ::testing::Test {
protected:
    // Writes the drawing, reads its block into notifier and checks that nothing is left open.
    bool read(const Drawing& drawing, PtHsAppInfoNotifier& notifier) {
        // The name is the same on each call, so in a loop of cases the new drawing takes the place
        // of the previous one.
        const WideString path = Fixture::WidePath(folder.write("block.qdr", drawing));
        return readPath(path, notifier);
    }

    bool readPath(const WideString& path, PtHsAppInfoNotifier& notifier) {
        // Taken after the drawing has been written and just before the reader opens it, so the
        // difference comes from the reader alone. Keep anything else that opens or closes a file
        // out of this stretch.
        const std::size_t before = Fixture::CountOpenHandles();
        const bool result = ReadAppInfo(path.c_str(), notifier);
        // An ASSERT macro cannot stand here, since it returns without a value and this method
        // gives back a bool.
        EXPECT_EQ(Fixture::CountOpenHandles(), before) << "the reader left a file open";
        return result;
    }

    Fixture::TempFolder folder;
};

// The valid drawing from which the tests start: they change one property of it and expect either
// these three entries or the effect of that change. It is returned by value, so a change stays
// within its case.
Drawing ThreeSets() {
    return Fixture::DrawingWithSets({{SetA, u"first"}, {SetB, u"second"}, {SetC, u"third"}});
}

// Compares the order as well as the contents. The ASSERT on the size keeps the loop from indexing
// past the recorded entries; it leaves this helper only, and the calling test goes on.
void ExpectEntries(const RecordingNotifier& got, const std::vector<std::pair<GUID, std::u16string>>& expected) {
    ASSERT_EQ(got.entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(SameGuid(got.entries[i].first, expected[i].first)) << "entry " << i;
        EXPECT_EQ(got.entries[i].second, ToWide(expected[i].second)) << "entry " << i;
    }
}

TEST_F(AppInfoTest, OnlyVersionsFromOrdinalFourHaveABlock) {
    struct Case {
        const char* tag;
        bool read;
    };
    // The number in the tag does not decide: PT1019 is refused while the smaller PT1018 is read,
    // and PT701a is read too. The drawings differ in nothing but the tag and all hold a complete
    // block, so a refusal can come from the tag alone.
    const Case cases[] = {
        {"PT1012", false}, {"PT1014", false}, {"PT1015", false}, {"PT1019", false}, {"PT1018", true},
        {"PT1021", true},  {"PT701a", true},  {"PT1024", true},  {"PT1027", true},  {"PT1032", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Drawing drawing = ThreeSets();
        drawing.tag = c.tag;
        RecordingNotifier notifier;
        EXPECT_EQ(read(drawing, notifier), c.read);
        if (c.read) {
            EXPECT_EQ(notifier.counts, std::vector<std::uint32_t>{3});
            ExpectEntries(notifier, {{SetA, u"first"}, {SetB, u"second"}, {SetC, u"third"}});
        } else {
            EXPECT_TRUE(notifier.counts.empty());
            EXPECT_TRUE(notifier.entries.empty());
        }
    }
}

// Nor is a folder, a pipe (one holding a drawing's bytes included) or a device read as a
// drawing; none of them makes the reader wait.
TEST_F(AppInfoTest, MissingFileAndWhatIsNoPlainFileAreNotRead) {
    // One notifier serves the missing file and all the special ones, so the single check at the
    // end shows that none of them got as far as reporting a count.
    RecordingNotifier notifier;
    EXPECT_FALSE(readPath(Fixture::WidePath(folder.path() / "missing.qdr"), notifier));
    const Fixture::NotPlainFiles specials(folder, ThreeSets().bytes());
    for (const Fixture::NotPlainFile& special : specials.all()) {
        SCOPED_TRACE(special.what);
        EXPECT_FALSE(readPath(Fixture::WidePath(special.path), notifier));
    }
    EXPECT_TRUE(notifier.counts.empty());
}

TEST_F(AppInfoTest, SentinelMustBeginWithin4063BytesOfTheOffset) {
    struct Case {
        const char* name;
        std::size_t fillerSize;
        // Empty and 0 mean different things here: empty writes the block's real start, while 0 is
        // written as it stands and sends the reader to the field at 0x0D, as the last case shows.
        std::optional<std::uint32_t> offsetAt30;  // by default the block's start
        std::uint32_t offsetAt0D;
        bool read;
    };
    // The filler starts at 0x80 and the sentinel follows it, so the distance is 0x80 + fillerSize
    // - offset. With 3963 bytes of filler and the offset at 128 - 100 = 28, the sentinel is at
    // 4091 and the distance is 4063, the last one accepted; an offset of 27 makes it 4064. The
    // search runs forward only, so an offset of 0x81 misses a sentinel at 0x80.
    const Case cases[] = {
        {"the sentinel at the offset", 0, {}, 0, true},
        {"4063 bytes after the offset", 4063, {}, 0, true},
        {"4064 bytes after the offset", 4064, {}, 0, false},
        {"4063 bytes after an offset 100 bytes earlier", 3963, 0x80 - 100, 0, true},
        {"4064 bytes after an offset 101 bytes earlier", 3963, 0x80 - 101, 0, false},
        {"the offset one byte into the sentinel", 0, 0x81, 0, false},
        {"the offset past the end of the file", 0, 0x100000, 0, false},
        {"the offset from the fallback field", 20, 0, 0x80, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing drawing = ThreeSets();
        drawing.filler = Fixture::Filler(c.fillerSize, 0x53);
        drawing.offsetAt30 = c.offsetAt30;
        drawing.offsetAt0D = c.offsetAt0D;
        RecordingNotifier notifier;
        EXPECT_EQ(read(drawing, notifier), c.read);
        EXPECT_EQ(notifier.entries.size(), c.read ? 3u : 0u);
    }
}

TEST_F(AppInfoTest, SentinelMustMatchEveryByte) {
    struct Case {
        const char* name;
        std::size_t brokenByte;  // index of the sentinel byte changed; 32: an intact sentinel
        bool withPartialCopyBefore;
        bool read;
    };
    const Case cases[] = {
        {"intact", 32, false, true},
        {"first byte changed", 0, false, false},
        {"last byte changed", 31, false, false},
        {"a copy missing its last byte just before the sentinel", 32, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing drawing = ThreeSets();
        // Index 32 is past the sentinel's end and so leaves it intact. Flipping the lowest bit is
        // enough to make a byte differ.
        if (c.brokenByte < drawing.sentinel.size())
            drawing.sentinel[c.brokenByte] ^= 0x01;
        // The filler becomes the first 31 bytes of the sentinel, with the true one starting at
        // index 31. The search thus fails on the very byte that begins the real match; one that
        // resumed after that byte would miss it.
        if (c.withPartialCopyBefore)
            drawing.filler.assign(drawing.sentinel.begin(), drawing.sentinel.end() - 1);
        RecordingNotifier notifier;
        EXPECT_EQ(read(drawing, notifier), c.read);
    }
}

TEST_F(AppInfoTest, EntryCountDecidesHowManyEntriesAreRead) {
    struct Case {
        const char* name;
        std::uint32_t count;
        std::size_t entriesWritten;
        bool read;
        std::size_t delivered;
    };
    // The count in the file rules, not the number of entries present. A count that is too high is
    // not refused beforehand: the entries that exist are delivered first, and the read then fails
    // at the end of the file. A caller can therefore hold entries from a read that returned false.
    const Case cases[] = {
        {"no entries", 0, 0, true, 0},
        {"a count of 0 before written entries", 0, 3, true, 0},
        {"fewer counted than written", 1, 3, true, 1},
        {"all", 3, 3, true, 3},
        {"one more counted than written", 4, 3, false, 3},
        {"0xFFFFFFFF in a short file ends at its end", 0xFFFFFFFFu, 2, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing drawing = ThreeSets();
        drawing.entries.resize(c.entriesWritten);
        drawing.entryCount = c.count;
        RecordingNotifier notifier;
        EXPECT_EQ(read(drawing, notifier), c.read);
        // Expected in the failing cases too, because the count is reported before the first entry
        // is read.
        EXPECT_EQ(notifier.counts, std::vector<std::uint32_t>{c.count});
        EXPECT_EQ(notifier.entries.size(), c.delivered);
    }
}

TEST_F(AppInfoTest, TruncationAtAnyByteFailsAfterTheCompleteEntries) {
    Drawing drawing = ThreeSets();
    // The value and the string before the entry count are given contents, so that cuts also fall
    // inside them and not just at their edges.
    drawing.firstValue = 0xA5A5A5A5;
    drawing.firstString = u"preamble";
    const Fixture::Layout at = drawing.layout();
    // The sweep calls a read complete only when cut equals the size. That holds while the file
    // ends with its last entry; with bytes after it, cuts among those bytes would still read
    // successfully.
    ASSERT_EQ(at.size, at.entriesEnd);
    // Counted once around the sweep: a file left open at any cut still shows.
    const std::size_t before = Fixture::CountOpenHandles();
    // The upper bound is included: the last pass reads the uncut file and shows that the same
    // drawing succeeds when nothing is missing.
    for (std::size_t cut = 0; cut <= at.size; ++cut) {
        drawing.truncateAt = cut;
        const WideString path = Fixture::WidePath(folder.write("cut.qdr", drawing));
        RecordingNotifier notifier;
        const bool complete = cut == at.size;
        EXPECT_EQ(ReadAppInfo(path.c_str(), notifier), complete) << "cut at " << cut;
        // The count takes four bytes and is reported only when all of them are there.
        const bool countRead = cut >= at.entryCountOffset + 4;
        EXPECT_EQ(notifier.counts.size(), countRead ? 1u : 0u) << "cut at " << cut;
        // An entry is delivered once its last byte is in the file.
        std::size_t whole = 0;
        for (std::size_t i = 0; i < at.entryOffsets.size(); ++i) {
            // An entry ends where the next one starts, and the last at entriesEnd. A cut exactly
            // at entryOffsets[1] therefore leaves one whole entry, and a cut one byte earlier
            // leaves none.
            const std::size_t end = i + 1 < at.entryOffsets.size() ? at.entryOffsets[i + 1] : at.entriesEnd;
            if (end <= cut)
                ++whole;
        }
        ASSERT_EQ(notifier.entries.size(), whole) << "cut at " << cut;

        // Reading past the texts that are not chosen checks their bytes just the same.
        RecordingSelector selector({SetB});
        // Choosing SetB alone sends the first and third entries through the path that reads past a
        // text and the second through the one that stores it, so both are cut at each of their
        // bytes.
        EXPECT_EQ(ReadSelectedAppInfo(path.c_str(), selector), complete) << "cut at " << cut;
        ASSERT_EQ(selector.guids.size(), whole) << "cut at " << cut;
    }
    EXPECT_EQ(Fixture::CountOpenHandles(), before);
}

TEST_F(AppInfoTest, SelectedReadFillsTheChosenTextsAndReadsPastTheOthers) {
    Drawing drawing;
    drawing.firstString = CountedString::Repeated(2500, u'p');
    // SetA and SetC are chosen, SetB is not, and both SetA and SetB occur twice. Entries 0, 2 and
    // 4 are thus stored and 1 and 3 read past, which has the reader change between the two paths
    // after each entry.
    drawing.entries = {
        {SetA, std::u16string(u"first\0rest", 10)},
        {SetB, CountedString::Repeated(5000, u'b')},  // read past across several refills
        {SetC, CountedString::Repeated(3000, u'c')},  // chosen across several refills
        {SetB, u"not chosen"},
        {SetA, u""},
    };
    const WideString path = Fixture::WidePath(folder.write("selected.qdr", drawing));
    const std::size_t before = Fixture::CountOpenHandles();
    RecordingSelector selector({SetA, SetC});
    EXPECT_TRUE(ReadSelectedAppInfo(path.c_str(), selector));
    EXPECT_EQ(Fixture::CountOpenHandles(), before);

    // One count, then a select and a read for each of the five entries, eleven calls in all. An
    // entry is reported as read before the next one is asked about.
    std::vector<std::string> expectedCalls = {"count 5"};
    for (int entry = 0; entry < 5; ++entry) {
        expectedCalls.push_back("select");
        expectedCalls.push_back("read");
    }
    EXPECT_EQ(selector.calls, expectedCalls);
    const GUID order[] = {SetA, SetB, SetC, SetB, SetA};
    ASSERT_EQ(selector.guids.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_TRUE(SameGuid(selector.guids[i], order[i])) << "entry " << i;
    ASSERT_EQ(selector.texts.size(), 3u);
    // Ten units are stored, five letters, a zero and four more letters; a chosen text is cut at
    // its first zero unit as well.
    EXPECT_EQ(selector.texts[0], ToWide(u"first"));
    EXPECT_EQ(selector.texts[1], ToWide(std::u16string(3000, u'c')));
    // The string held "stale" when it was handed out, so this shows that an empty text also
    // replaces what was there.
    EXPECT_TRUE(selector.texts[2].empty());
}

// Drives the object by hand in the order the reader uses, select and then entryRead for each
// entry, without a file.
TEST_F(AppInfoTest, FirstSetTextChoosesOnlyTheFirstEntryOfItsSet) {
    WideString text = ToWide(u"held before");
    FirstSetText first(SetA, text);
    EXPECT_EQ(first.select(SetB), nullptr);
    first.entryRead(SetB);
    // The caller's own string is handed out, so the text lands there directly. Being handed out
    // does not yet count as found, or a file that ends inside the text would pass for one that has
    // it.
    EXPECT_EQ(first.select(SetA), &text);
    EXPECT_FALSE(first.found()) << "found only once the entry has been read completely";
    first.entryRead(SetA);
    EXPECT_TRUE(first.found());
    EXPECT_EQ(first.select(SetA), nullptr) << "a later entry of the set is read past";
    first.entryRead(SetA);
    EXPECT_TRUE(first.found());
}

TEST_F(AppInfoTest, CountedStringsEndAtTheirFirstZeroUnit) {
    struct Case {
        const char* name;
        CountedString stored;
        std::u16string value;
    };
    // Texts with a zero inside are given with their length, since construction from a plain
    // literal would stop at that zero. The lengths count UTF-16 units: U+1D11E takes two, so that
    // text has 1 + 2 + 1 + 1 = 5. 65535 is the largest number the two-byte count can hold. In the
    // last case 0x0001 and 0xFF00 are stored as 01 00 00 FF: two zero bytes side by side that
    // belong to different units, which a search by bytes would take for the end.
    const Case cases[] = {
        {"no zero unit: all units", u"abc", u"abc"},
        {"a terminating zero", std::u16string(u"abc\0", 4), u"abc"},
        {"a zero in the middle cuts the rest", std::u16string(u"ab\0cd", 5), u"ab"},
        {"a zero first", std::u16string(u"\0abc", 4), u""},
        {"count 0", u"", u""},
        {"units outside ASCII and unpaired surrogates", std::u16string(u"\u00e9\U0001D11E\xFFFF\xD800", 5),
         std::u16string(u"\u00e9\U0001D11E\xFFFF\xD800", 5)},
        {"1024 units", CountedString::Repeated(1024, u'x'), std::u16string(1024, u'x')},
        {"1025 units", CountedString::Repeated(1025, u'y'), std::u16string(1025, u'y')},
        {"65535 units", CountedString::Repeated(65535, u'z'), std::u16string(65535, u'z')},
        {"2000 units cut at 1500", std::u16string(1500, u'w') + std::u16string(500, u'\0'), std::u16string(1500, u'w')},
        {"a zero after 1029 units, then units again",
         std::u16string(1029, u'v') + std::u16string(1, u'\0') + u"tail", std::u16string(1029, u'v')},
        {"units of 0x0100 and 0x8000 are no zeros", std::u16string(u"\x0100\x8000\x0001\xFF00\x0100", 5),
         std::u16string(u"\x0100\x8000\x0001\xFF00\x0100", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry after the string shows that all its units were consumed.
        Drawing drawing;
        drawing.entries = {{SetA, c.stored}, {SetB, u"after"}};
        RecordingNotifier notifier;
        EXPECT_TRUE(read(drawing, notifier));
        ExpectEntries(notifier, {{SetA, c.value}, {SetB, u"after"}});
    }
}

TEST_F(AppInfoTest, FirstValueAndStringAreSkippedWhateverTheyHold) {
    struct Case {
        const char* name;
        std::uint32_t firstValue;
        CountedString firstString;
    };
    // This string must be skipped by its count, not up to a zero. The last case stores four units,
    // eight bytes, and begins with a zero; stopping there would take the entry count from the
    // middle of the string.
    const Case cases[] = {
        {"empty", 0, u""},
        {"all ones and a long string", 0xFFFFFFFFu, CountedString::Repeated(3000, u'\xFFFF')},
        {"zeros inside", 7, std::u16string(u"\0\0x\0", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing drawing = ThreeSets();
        drawing.firstValue = c.firstValue;
        drawing.firstString = c.firstString;
        RecordingNotifier notifier;
        EXPECT_TRUE(read(drawing, notifier));
        ExpectEntries(notifier, {{SetA, u"first"}, {SetB, u"second"}, {SetC, u"third"}});
    }
}

TEST_F(AppInfoTest, TableKeepsTheFirstTextForEachGuidOrderedByStoredBytes) {
    // SetA and SetB come twice with different texts, so a later entry overwriting an earlier one
    // would show as a2 or b2. The empty text of SetC still earns a place in the table.
    Drawing drawing = Fixture::DrawingWithSets(
        {{SetA, u"a1"}, {SetB, u"b1"}, {SetA, u"a2"}, {SetC, u""}, {SetB, u"b2"}});
    PropSetTable table;
    AppInfoNotifier notifier(&table);
    const WideString path = Fixture::WidePath(folder.write("table.qdr", drawing));
    EXPECT_TRUE(ReadAppInfo(path.c_str(), notifier));

    // Stored bytes: SetB 00 01 .., SetC FF 00 .., SetA 0D 90 ..: B, A, C in table order.
    const std::vector<std::pair<GUID, std::u16string>> expected = {{SetB, u"b1"}, {SetA, u"a1"}, {SetC, u""}};
    // Must hold before the loop, which uses the table's positions as indexes into expected.
    ASSERT_EQ(table.size(), expected.size());
    std::size_t i = 0;
    for (const auto& entry : table) {
        EXPECT_TRUE(SameGuid(entry.first, expected[i].first)) << "position " << i;
        EXPECT_EQ(entry.second, ToWide(expected[i].second)) << "position " << i;
        ++i;
    }
}

TEST_F(AppInfoTest, ExceptionFromTheNotifierPassesWithTheFileClosed) {
    const WideString path = Fixture::WidePath(folder.write("throw.qdr", ThreeSets()));
    // In turn: from the count, from the first entry and from the last of the three, so the
    // exception passes at the start, in the middle and at the end of the reader's work.
    for (int throwAt : {-1, 0, 2}) {
        SCOPED_TRACE(throwAt);
        ThrowingNotifier notifier(throwAt);
        const std::size_t before = Fixture::CountOpenHandles();
        if (throwAt < 0)
            EXPECT_THROW(ReadAppInfo(path.c_str(), notifier), std::runtime_error);
        else
            EXPECT_THROW(ReadAppInfo(path.c_str(), notifier), std::bad_alloc);
        EXPECT_EQ(Fixture::CountOpenHandles(), before);
    }
}

// ReadCountedString straight over a file that holds only the string's bytes.
class ReadCountedStringTest : public AppInfoTest {
protected:
    bool readString(const Fixture::Bytes& content, WideString& out) {
        const WideString path = Fixture::WidePath(folder.write("string.bin", content));
        namespace FileIO = Norvane::Plotrane::PAL::FileIO;
        BufferedFile file;
        file.file = FileIO::File::openFile(path.c_str(), FileIO::FileCharUtf16, FileIO::FileOpenRead,
                                           FileIO::FileShareAll, FileIO::FileOpenExisting);
        return ReadCountedString(file, out);
    }
};

TEST_F(ReadCountedStringTest, OutChangesOnlyOnSuccess) {
    struct Case {
        const char* name;
        Fixture::Bytes content;
        bool read;
        std::u16string out;  // afterwards; "keep" is what it held before
    };
    // The content is a two-byte count, low byte first, then the units in the same order: 3, 0
    // announces three units, and 0x1E, 0xD8 is 0xD81E. The case with fewer units needs six bytes
    // after the count and has five. Since out keeps its old text there, a partly read string does
    // not reach the caller, while a count of 0 is a success and empties it.
    const Case cases[] = {
        {"three units", {3, 0, 'a', 0, 'b', 0, 0x1E, 0xD8}, true, u"ab\xD81E"},
        {"count 0 empties it", {0, 0}, true, u""},
        {"no bytes", {}, false, u"keep"},
        {"half a count", {3}, false, u"keep"},
        {"fewer units than counted", {3, 0, 'a', 0, 'b', 0, 'c'}, false, u"keep"},
        {"a count of 65535 with two units", {0xFF, 0xFF, 'a', 0, 'b', 0}, false, u"keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WideString out = ToWide(u"keep");
        EXPECT_EQ(readString(c.content, out), c.read);
        EXPECT_EQ(out, ToWide(c.out));
    }
}

} // namespace
} // namespace PtIOLite
