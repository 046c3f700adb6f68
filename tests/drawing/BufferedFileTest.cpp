// Tests of BufferedFile: buffered reads, refills and their failures, and the bounded pattern scan,
// over a scripted file that counts every platform call.
#include "ScriptedFile.h"
#include "drawing/BufferedFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PtIOLite {
namespace {

using Bytes = std::vector<unsigned char>;

// Content whose bytes differ from their neighbours, so that a byte out of order shows.
Bytes Numbered(std::size_t size) {
    Bytes bytes(size);
    // The cast keeps the low eight bits: byte 36 is 255 and byte 37 wraps from 262 to 6, so
    // neighbours stay 7 apart modulo 256.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A 32-byte pattern without a zero byte, so that zero filler never matches a part of it.
Bytes Pattern32() {
    Bytes bytes(32);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(0xA1 + i * 5);
    return bytes;
}

class BufferedFileTest : public ::testing::Test {
protected:
    // The call counters live outside the fixture and the readers, so they start from zero before
    // each test; tests that count per case reset them again.
    void SetUp() override { Scripted::Calls() = {}; }
};

// A new reader can be used at once: its file reports a nonzero status, and a read fails on that
// status without reaching the platform.
TEST_F(BufferedFileTest, NewReaderHoldsANullFile) {
    BufferedFile reader;
    EXPECT_NE(reader.file.openStatus(), 0);
    unsigned char byte = 0;
    EXPECT_FALSE(reader.readBytes(&byte, 1));
    EXPECT_EQ(Scripted::Calls().reads, 0);
}

// Each case runs its reads on one reader, since a refill leaves bytes behind for later steps. The
// counts rest on refills of 2048 bytes: 5000 bytes come as 2048, 2048 and 904, and a fourth, empty
// read shows the end.
TEST_F(BufferedFileTest, ReadsDeliverBytesInFileOrder) {
    struct Step {
        std::uint32_t count;
        bool delivers;            // the result of readBytes
        std::uint32_t delivered;  // bytes that reach the destination, true or false
        bool dropFileFirst;       // replace the file by a null file before this step
    };
    struct Case {
        const char* name;
        bool open;
        std::size_t size;
        unsigned int maxPerRead;
        int failingRead;
        bool overReports;
        std::vector<Step> steps;
        int fileReads;        // readFromFile calls over all steps
        bool nullAfterwards;  // the file has become a null file
    };
    const unsigned int any = UINT_MAX;
    // At 4 bytes per file read, the 5-byte file gives 4, then 1, then none. After the first step 3
    // bytes are buffered, so asking for 5 delivers 3 + 1 and fails on the empty third read; the
    // last step tries a fourth time. An empty read leaves the file open, while a failed or
    // over-reporting one turns it into a null file, so later steps add no reads. Fifty bytes at 7
    // a time need 8 refills.
    const Case cases[] = {
        {"count 0 needs no file, even a null one", false, 0, any, -1, false, {{0, true, 0, false}}, 0, true},
        {"a null file fails at the status check", false, 0, any, -1, false, {{1, false, 0, false}}, 0, true},
        {"small reads share one refill; the exact rest needs none", true, 100, any, -1, false,
         {{10, true, 10, false}, {20, true, 20, false}, {70, true, 70, false}}, 1, false},
        {"the buffer serves without a file call, whatever the file", true, 100, any, -1, false,
         {{10, true, 10, false}, {90, true, 90, true}, {1, false, 0, false}}, 1, true},
        {"the end of the file fails the next read", true, 100, any, -1, false,
         {{100, true, 100, false}, {1, false, 0, false}, {1, false, 0, false}}, 3, false},
        {"5 asked, 3 buffered, 1 more in the file: 4 delivered", true, 5, 4, -1, false,
         {{1, true, 1, false}, {5, false, 4, false}, {1, false, 0, false}}, 4, false},
        {"a request spans several refills", true, 5000, any, -1, false,
         {{4500, true, 4500, false}, {500, true, 500, false}, {1, false, 0, false}}, 4, false},
        {"short refills are used in full", true, 50, 7, -1, false, {{50, true, 50, false}}, 8, false},
        {"a failed refill makes a null file that is never read again", true, 5000, any, 1, false,
         {{3000, false, 2048, false}, {1, false, 0, false}}, 2, true},
        {"a failed first refill", true, 5000, any, 0, false, {{1, false, 0, false}}, 1, true},
        {"a refill reporting more than asked counts as failed", true, 5000, any, -1, true,
         {{1, false, 0, false}, {1, false, 0, false}}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so the counter is reset here to count this case
        // alone.
        Scripted::Calls() = {};
        Scripted::FileScript script;
        script.content = Numbered(c.size);
        script.maxPerRead = c.maxPerRead;
        script.failingRead = c.failingRead;
        script.overReports = c.overReports;
        BufferedFile buffered;
        if (c.open)
            buffered.file = Scripted::Open(script);

        std::size_t offset = 0;
        for (const Step& step : c.steps) {
            // Replacing the file leaves the buffer as it was, so the 90 buffered bytes still
            // arrive, and only the read after them meets the null file's status.
            if (step.dropFileFirst)
                buffered.file = Norvane::Plotrane::PAL::FileIO::File::nullFile();
            // The spare byte catches a write past the request and gives a request of 0 bytes a
            // destination as well.
            Bytes destination(step.count + 1, 0xEE);
            EXPECT_EQ(buffered.readBytes(destination.data(), step.count), step.delivers);
            for (std::size_t i = 0; i < step.delivered; ++i)
                ASSERT_EQ(destination[i], script.content[offset + i]) << "byte " << i;
            for (std::size_t i = step.delivered; i < destination.size(); ++i)
                ASSERT_EQ(destination[i], 0xEE) << "byte " << i << " written past the delivered ones";
            // A failed read consumes what it delivered, so the next step goes on behind those
            // bytes.
            offset += step.delivered;
        }
        EXPECT_EQ(Scripted::Calls().reads, c.fileReads);
        EXPECT_EQ(buffered.file.openStatus() != 0, c.nullAfterwards);
    }
}

// Skipping consumes bytes as reading does, refills included, but copies them nowhere: the read
// after a skip delivers the bytes that follow the skipped ones.
TEST_F(BufferedFileTest, SkipConsumesLikeAReadWithoutCopying) {
    struct Case {
        const char* name;
        std::size_t size;
        std::uint32_t readFirst;
        std::uint32_t skip;
        bool skipped;     // the result of skipBytes
        int fileReads;    // readFromFile calls of the read, the skip and one more byte
    };
    // Reading 48 of the first 2048 bytes leaves 2000, so skipping 2000 needs no file call and the
    // byte after costs the second. Byte 7010 needs four refills, as three reach only 6144. In the
    // last case 2990 bytes are left and 2991 are asked: refills of 2048, 952 and 0 bytes, then one
    // more empty try by the next read.
    const Case cases[] = {
        {"within the buffer", 100, 10, 50, true, 1},
        {"0 bytes", 100, 10, 0, true, 1},
        {"exactly the rest of the buffer, then a refill for the byte after", 5000, 48, 2000, true, 2},
        {"across several refills", 9000, 10, 7000, true, 4},
        {"past the end of the file, which the next read tries again", 3000, 10, 2991, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted::Calls() = {};
        Scripted::FileScript script;
        script.content = Numbered(c.size);
        BufferedFile buffered;
        buffered.file = Scripted::Open(script);
        Bytes first(c.readFirst);
        ASSERT_TRUE(buffered.readBytes(first.data(), c.readFirst));
        EXPECT_EQ(buffered.skipBytes(c.skip), c.skipped);
        unsigned char next = 0;
        const bool nextRead = buffered.readBytes(&next, 1);
        EXPECT_EQ(nextRead, c.skipped);
        if (nextRead) {
            EXPECT_EQ(next, script.content[c.readFirst + c.skip]);
        }
        EXPECT_EQ(Scripted::Calls().reads, c.fileReads);
    }
}

// As with reading, a count of 0 succeeds whatever the file's status, while a count of 1 fails on
// it.
TEST_F(BufferedFileTest, SkipOfNothingNeedsNoFile) {
    BufferedFile reader;
    EXPECT_TRUE(reader.skipBytes(0));
    EXPECT_FALSE(reader.skipBytes(1));
    EXPECT_EQ(Scripted::Calls().reads, 0);
}

TEST_F(BufferedFileTest, ScanFindsThePatternWithinItsLimit) {
    struct Case {
        const char* name;
        Bytes content;
        Bytes pattern;
        std::int32_t expected;   // the scan's result
        long nextByte;           // index of the byte that a following read delivers; -1: none
    };
    const Bytes pattern = Pattern32();
    const Bytes long1023 = Numbered(1023);
    // The result counts the bytes consumed up to the end of the pattern. A match may begin at any
    // byte: in 1 1 1 2 the pattern 1 1 2 fails at index 0 and matches at index 1, which gives 4.
    // The pattern must end by byte 4095: 4063 + 32 is found, 4064 + 32 = 4096 is not, though all
    // 4096 bytes are then consumed. After 2040 zeros the pattern crosses the refill at 2048.
    const Case cases[] = {
        {"the pattern at the start", Concat({pattern, Numbered(5)}), pattern, 32, 32},
        {"overlapping partial matches are not skipped", {1, 1, 1, 2, 9}, {1, 1, 2}, 4, 4},
        {"a repeated prefix before the pattern", Concat({Bytes(pattern.begin(), pattern.end() - 1), pattern}),
         pattern, 63, -1},
        {"the pattern across a refill", Concat({Bytes(2040, 0), pattern, {7}}), pattern, 2072, 2072},
        {"the pattern ends at the 4095th byte", Concat({Bytes(4063, 0), pattern, {7}}), pattern, 4095, 4095},
        {"the pattern would end at the 4096th byte", Concat({Bytes(4064, 0), pattern, {7}}), pattern, -1, 4096},
        {"the limit without a pattern", Bytes(5000, 0), pattern, -1, 4096},
        {"a 1023-byte pattern", Concat({Bytes(100, 0), long1023}), long1023, 1123, -1},
        {"the file ends inside the first window", Bytes(31, 0), pattern, -1, -1},
        {"the file ends on a partial pattern", Concat({Bytes(10, 0), Bytes(pattern.begin(), pattern.end() - 1)}),
         pattern, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted::FileScript script;
        script.content = c.content;
        BufferedFile buffered;
        buffered.file = Scripted::Open(script);
        EXPECT_EQ(buffered.scanPast(c.pattern.data(), static_cast<std::int32_t>(c.pattern.size())), c.expected);
        // Where nextByte is -1 the scan has used up the content, so no byte is left to compare.
        if (c.nextByte >= 0) {
            unsigned char next = 0;
            ASSERT_TRUE(buffered.readBytes(&next, 1));
            EXPECT_EQ(next, c.content[static_cast<std::size_t>(c.nextByte)]);
        }
    }
}

TEST_F(BufferedFileTest, ScanLengthOutsideItsWindowReadsNothing) {
    struct Case {
        std::int32_t length;
        std::int32_t expected;
    };
    const Bytes content = Numbered(3000);
    // Length 0 matches at once with result 0; 1023, accepted in the test above, is the longest.
    // Other lengths must be refused before the pattern is touched: 5000 is more than the 3000
    // bytes behind the pointer.
    const Case cases[] = {{0, 0}, {1024, -1}, {5000, -1}, {-1, -1}, {INT32_MIN, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Scripted::Calls() = {};
        Scripted::FileScript script;
        script.content = content;
        BufferedFile buffered;
        buffered.file = Scripted::Open(script);
        EXPECT_EQ(buffered.scanPast(content.data(), c.length), c.expected);
        // Checked before the read below, which refills the buffer and would count.
        EXPECT_EQ(Scripted::Calls().reads, 0);
        unsigned char first = 0;
        ASSERT_TRUE(buffered.readBytes(&first, 1));
        EXPECT_EQ(first, content[0]) << "the scan consumed bytes";
    }
}

TEST_F(BufferedFileTest, ScanFailsOnAFailingFile) {
    struct Case {
        const char* name;
        int failingRead;
        std::int32_t expected;
    };
    // The pattern lies beyond the first refill, so the second read decides.
    const Bytes pattern = Pattern32();
    // The pattern ends at 3000 + 32 = 3032, past the 2048 bytes of the first refill. Failing read
    // 1 thus stops a scan already under way, and the case without a failure shows that the pattern
    // is there to be found.
    const Case cases[] = {
        {"the first window cannot be read", 0, -1},
        {"a later byte cannot be read", 1, -1},
        {"no failure", -1, 3032},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted::FileScript script;
        script.content = Concat({Bytes(3000, 0), pattern});
        script.failingRead = c.failingRead;
        BufferedFile buffered;
        buffered.file = Scripted::Open(script);
        EXPECT_EQ(buffered.scanPast(pattern.data(), 32), c.expected);
    }
}

} // namespace
} // namespace PtIOLite
