// Tests that the facts give the same answers whatever they read from: a path, the same bytes in
// memory, a reader of them, and the path as the system's bytes; over the facts' hard cases and
// every sample. A reader is asked for no byte beyond the drawing's block; a reader that fails
// gives a failed read; a name that is not UTF-8 is read on POSIX.
#include "PtIOLite.h"
#include "PtIOLiteC.h"

#include "fixture/FactsAgreement.h"
#include "fixture/FactsCases.h"
#include "fixture/TempFolder.h"
#include "support/WideLiteral.h"
#include "text/Utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace PtIOLite {
namespace {

using namespace Fixture;

// Serves the bytes and records what it is asked for.
class CountingReader final : public QdrByteReader {
public:
    explicit CountingReader(const Bytes& bytes) : bytes(bytes) {}

    bool readAt(std::uint64_t offset, void* buffer, std::size_t size,
                std::size_t& delivered) override {
        asked.push_back({offset, size});
        delivered = 0;
        if (offset < bytes.size())
            delivered = std::min(size, static_cast<std::size_t>(bytes.size() - offset));
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(offset, bytes.size())),
                    delivered, static_cast<unsigned char*>(buffer));
        return true;
    }

    struct Request {
        std::uint64_t offset;
        std::size_t size;
    };
    const Bytes& bytes;
    std::vector<Request> asked;
};

// The C interface's callback over the same bytes.
PtIOLiteResult ReadBytes(void* user, uint64_t offset, void* buffer, uint32_t size, uint32_t* delivered) {
    const Bytes& bytes = *static_cast<const Bytes*>(user);
    *delivered = 0;
    if (offset < bytes.size())
        *delivered = static_cast<uint32_t>(std::min<std::uint64_t>(size, bytes.size() - offset));
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(offset, bytes.size())),
                *delivered, static_cast<unsigned char*>(buffer));
    return PTIOLITE_OK;
}

PtIOLiteResult FailToRead(void*, uint64_t, void*, uint32_t, uint32_t*) {
    return PTIOLITE_ERROR_EXCEPTION;
}

// The path's bytes as the system takes them: UTF-8 of the UTF-16 path.
std::string SystemName(const std::filesystem::path& path) {
    const std::u16string units = path.u16string();
    return Text::EncodeUtf8(units.data(), units.size(), Text::LoneSurrogates::Keep);
}

class FactsSourcesTest : public ::testing::Test {
protected:
    // The facts of a file of these bytes by every source agree with those by its path.
    void expectSourcesAgree(const std::filesystem::path& file, const Bytes& bytes, const std::string& what) {
        SCOPED_TRACE(what);
        const WideString path = WidePath(file);
        QdrFileFacts byPath;
        GetQdrFileFacts(path.c_str(), byPath);
        const std::string expected = DescribeFacts(byPath);

        QdrFileFacts other;
        GetQdrFileFactsFromMemory(bytes.data(), bytes.size(), path.c_str(), other);
        EXPECT_EQ(DescribeFacts(other), expected) << "from memory";

        CountingReader reader(bytes);
        GetQdrFileFactsFromReader(reader, path.c_str(), other);
        EXPECT_EQ(DescribeFacts(other), expected) << "from a reader";
        // The window, then the block: nothing beyond the end of its last entry, where the block
        // was read whole.
        ASSERT_FALSE(reader.asked.empty());
        EXPECT_EQ(reader.asked[0].offset, 0u);
        EXPECT_EQ(reader.asked[0].size, 4096u);
        if (byPath.blockRead) {
            for (std::size_t r = 1; r < reader.asked.size(); ++r)
                EXPECT_LE(reader.asked[r].offset + reader.asked[r].size, blockEnd(bytes, byPath))
                    << "request " << r;
        }

        GetQdrFileFactsOfSystemName(SystemName(file).c_str(), other);
        EXPECT_EQ(DescribeFacts(other), expected) << "by the system's name";

        // The C interface's forms give the C++ facts.
        PtIOLiteFacts* c = nullptr;
        WideString name = path;
        ASSERT_EQ(PtIOLite_GetQdrFileFactsFromReader(ReadBytes, const_cast<Bytes*>(&bytes),
                                                     reinterpret_cast<const PtIOLiteChar*>(name.c_str()), &c),
                  PTIOLITE_OK);
        EXPECT_EQ(c->reason, byPath.reason);
        EXPECT_EQ(c->blockRead, byPath.blockRead ? 1 : 0);
        EXPECT_EQ(c->propertyCount, byPath.forgemontProperties.size());
        PtIOLite_FreeQdrFileFacts(c);
        ASSERT_EQ(PtIOLite_GetQdrFileFactsFromMemory(bytes.data(), bytes.size(),
                                                     reinterpret_cast<const PtIOLiteChar*>(name.c_str()), &c),
                  PTIOLITE_OK);
        EXPECT_EQ(c->reason, byPath.reason);
        EXPECT_EQ(c->forgemont, byPath.forgemont ? 1 : 0);
        PtIOLite_FreeQdrFileFacts(c);
        ASSERT_EQ(PtIOLite_GetQdrFileFactsOfSystemName(SystemName(file).c_str(), &c), PTIOLITE_OK);
        EXPECT_EQ(c->reason, byPath.reason);
        EXPECT_EQ(c->marlin, byPath.marlin ? 1 : 0);
        PtIOLite_FreeQdrFileFacts(c);
    }

    // The end of the last entry of a block read whole: found by reading the file again, cut
    // shorter and shorter, until the block no longer reads.
    std::uint64_t blockEnd(const Bytes& bytes, const QdrFileFacts& whole) {
        (void)whole;
        std::size_t low = 0;
        std::size_t high = bytes.size();
        while (low < high) {
            const std::size_t mid = (low + high) / 2;
            QdrFileFacts cut;
            if (GetQdrFileFactsFromMemory(bytes.data(), mid, u16(".qdr").c_str(), cut))
                high = mid;
            else
                low = mid + 1;
        }
        return low;
    }

    static WideString u16(const char* ascii) { return WideString(ascii, ascii + std::char_traits<char>::length(ascii)); }

    TempFolder folder;
};

TEST_F(FactsSourcesTest, HardCasesAnswerAlikeFromEverySource) {
    for (const FactsCase& c : HardFactsCases()) {
        if (!c.drawing)
            continue;
        const WrittenFactsCase written = WriteFactsCase(folder, c);
        expectSourcesAgree(written.file, written.bytes, c.what);
    }
}

TEST_F(FactsSourcesTest, SamplesAnswerAlikeFromEverySource) {
    std::size_t samples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PTIOLITE_SAMPLES_DIR)) {
        if (entry.path().extension() != ".qdr")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << entry.path();
        expectSourcesAgree(folder.write(entry.path().filename(), bytes), bytes,
                           entry.path().filename().string());
        ++samples;
    }
    EXPECT_GE(samples, 4u);
}

TEST_F(FactsSourcesTest, AReaderThatFailsGivesAFailedRead) {
    const Bytes bytes = ForgemontDrawing(ForgemontMarker).bytes();
    PtIOLiteFacts* c = nullptr;
    const WideString name = u16("a.qdr");
    ASSERT_EQ(PtIOLite_GetQdrFileFactsFromReader(FailToRead, nullptr,
                                                 reinterpret_cast<const PtIOLiteChar*>(name.c_str()), &c),
              PTIOLITE_OK);
    EXPECT_EQ(c->reason, PTIOLITE_REASON_READ_FAILED);
    EXPECT_EQ(c->opened, 0);
    EXPECT_EQ(c->blockRead, 0);
    PtIOLite_FreeQdrFileFacts(c);
    EXPECT_EQ(PtIOLite_GetQdrFileFactsFromReader(nullptr, nullptr,
                                                 reinterpret_cast<const PtIOLiteChar*>(name.c_str()), &c),
              PTIOLITE_ERROR_ARGUMENT);
    EXPECT_EQ(PtIOLite_GetQdrFileFactsFromMemory(nullptr, 1, reinterpret_cast<const PtIOLiteChar*>(name.c_str()), &c),
              PTIOLITE_ERROR_ARGUMENT);
    EXPECT_EQ(PtIOLite_GetQdrFileFactsOfSystemName(nullptr, &c), PTIOLITE_ERROR_ARGUMENT);
}

// A name in Latin-1 bytes: on POSIX the file of exactly those bytes is read, its extension found
// in the name's text; on Windows a name of bytes is UTF-8, and one that is not names no file.
TEST_F(FactsSourcesTest, ANameThatIsNotUtf8) {
    const Bytes bytes = ForgemontDrawing(ForgemontMarker).bytes();
    const std::string latin1 = SystemName(folder.path()) + "/caf\xE9.qdr";
    QdrFileFacts facts;
    if constexpr (std::is_same_v<WideChar, char16_t>) {
        std::ofstream(std::filesystem::path(latin1), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(GetQdrFileFactsOfSystemName(latin1.c_str(), facts));
        EXPECT_TRUE(facts.forgemont);
        EXPECT_EQ(facts.reason, PTIOLITE_REASON_READ_WHOLE);
    } else {
        EXPECT_FALSE(GetQdrFileFactsOfSystemName(latin1.c_str(), facts));
        EXPECT_EQ(facts.reason, PTIOLITE_REASON_NOT_OPENED);
        EXPECT_TRUE(facts.extension);
    }
}

} // namespace
} // namespace PtIOLite
