// Tests of the FileIO platform service: opening, status, reading, seeking, sharing of copies,
// non-ASCII paths, and every descriptor or handle released.
#include "platform/FileIO.h"
#include "platform/FileIOShared.h"

#include "PtIOLite.h"
#include "fixture/DrawingWriter.h"
#include "fixture/NotPlainFiles.h"
#include "fixture/OpenHandles.h"
#include "fixture/TempFolder.h"
#include "support/VirtualMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Norvane {
namespace Plotrane {
namespace PAL {
namespace FileIO {
namespace {

using PtIOLite::WideChar;
using PtIOLite::WideString;
using PtIOLite::Fixture::Bytes;
using PtIOLite::Fixture::CountOpenHandles;
using PtIOLite::Fixture::TempFolder;
using PtIOLite::Fixture::WidePath;

File OpenForReading(const WideString& path) {
    return File::openFile(path.c_str(), FileCharUtf16, FileOpenRead, FileShareAll, FileOpenExisting);
}

// Bytes that differ from their neighbours, so that a read from the wrong place shows.
Bytes Numbered(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 13 + 1);
    return bytes;
}

// Reads up to count bytes; the result's size is what was delivered. Fails the test on false.
Bytes ReadSome(const File& file, unsigned int count) {
    Bytes bytes(count);
    unsigned int delivered = count + 1;
    EXPECT_TRUE(file.readFromFile(bytes.data(), count, &delivered));
    EXPECT_LE(delivered, count);
    bytes.resize(delivered);
    return bytes;
}

class FileIOTest : public ::testing::Test {
protected:
    void SetUp() override {
        content = Numbered(300);
        path = WidePath(folder.write("data.bin", content));
    }

    TempFolder folder;
    Bytes content;
    WideString path;
};

TEST_F(FileIOTest, ReadsDeliverTheFileThenNothingAtItsEnd) {
    const File file = OpenForReading(path);
    ASSERT_EQ(file.openStatus(), 0);
    EXPECT_EQ(ReadSome(file, 128), Bytes(content.begin(), content.begin() + 128));
    EXPECT_EQ(ReadSome(file, 2048), Bytes(content.begin() + 128, content.end()));
    EXPECT_EQ(ReadSome(file, 2048), Bytes());
    EXPECT_EQ(ReadSome(file, 0), Bytes());
    EXPECT_FALSE(file.readFromFile(nullptr, 0, nullptr)) << "no place for the count";
}

// The read that both implementations share, over a scripted system read: one system read per
// read, so the end of a file costs no read that delivers nothing.
TEST(ReadWithOneCall, MakesOneSystemReadPerRead) {
    struct Case {
        const char* name;
        bool open;
        long long delivery;  // what the system read delivers; -1 fails
        bool result;
        unsigned int delivered;
        int systemReads;
    };
    const Case cases[] = {
        {"all that was asked for", true, 100, true, 100, 1},
        {"fewer: the end of the file", true, 60, true, 60, 1},
        {"nothing: at the end", true, 0, true, 0, 1},
        {"a failure", true, -1, false, 0, 1},
        {"a file that is not open", false, 100, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int reads = 0;
        auto systemRead = [&](unsigned char* out, unsigned int wanted) -> long long {
            ++reads;
            if (c.delivery > 0)
                std::fill(out, out + std::min<long long>(c.delivery, wanted), 0xAB);
            return c.delivery;
        };
        unsigned char buffer[100];
        unsigned int delivered = 7;
        EXPECT_EQ(Shared::ReadWithOneCall(c.open, systemRead, buffer, sizeof buffer, &delivered), c.result);
        EXPECT_EQ(delivered, c.delivered);
        EXPECT_EQ(reads, c.systemReads);
    }
}

TEST_F(FileIOTest, SeekMovesTheNextRead) {
    struct Case {
        const char* name;
        long long offset;
        FileSeekAnchor anchor;
        bool moved;
        int nextByte;  // index of the byte the next read delivers; -1 for the end of the file
    };
    // Each seek is made after reading the first 10 bytes.
    const Case cases[] = {
        {"to the start", 0, FileSeekFromStart, true, 0},
        {"to the last byte", 299, FileSeekFromStart, true, 299},
        {"to the end", 300, FileSeekFromStart, true, -1},
        {"past the end", 100000, FileSeekFromStart, true, -1},
        {"the largest block offset", 0xFFFFFFFFLL, FileSeekFromStart, true, -1},
        {"before the start", -1, FileSeekFromStart, false, 10},
        {"forward from the position", 5, FileSeekFromCurrent, true, 15},
        {"back past the start", -11, FileSeekFromCurrent, false, 10},
        {"back from the end", -10, FileSeekFromEnd, true, 290},
        {"an unknown anchor", 0, static_cast<FileSeekAnchor>(7), false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const File file = OpenForReading(path);
        ASSERT_EQ(ReadSome(file, 10).size(), 10u);
        EXPECT_EQ(file.seek(c.offset, c.anchor), c.moved);
        const Bytes next = ReadSome(file, 1);
        if (c.nextByte < 0)
            EXPECT_TRUE(next.empty());
        else
            EXPECT_EQ(next, Bytes{content[static_cast<std::size_t>(c.nextByte)]});
    }
}

TEST_F(FileIOTest, FilesThatCannotBeOpenedReportWhy) {
    // A path with an unpaired surrogate names no file on POSIX (BadPath); on Windows it goes to the
    // system unchanged and names no file here either (NotFound). Only non-zero is common.
    const Ptrd::ErrorStatus anyFailure = -1;
    auto withLast = [](WideString text, WideChar last) {
        text.back() = last;
        return text;
    };
    const WideString missing = WidePath(folder.path() / "missing.bin");
    struct Case {
        const char* name;
        WideString path;
        FileCharType charType;
        FileOpenMode openMode;
        FileShareMode shareMode;
        FileCreationMode creationMode;
        Ptrd::ErrorStatus status;
    };
    const Case cases[] = {
        {"no such file", missing, FileCharUtf16, FileOpenRead, FileShareAll, FileOpenExisting, FileStatus::NotFound},
        {"no such folder", WidePath(folder.path() / "no" / "data.bin"), FileCharUtf16, FileOpenRead,
         FileShareAll, FileOpenExisting, FileStatus::NotFound},
        {"below a plain file", WidePath(folder.path() / "data.bin" / "x"), FileCharUtf16, FileOpenRead,
         FileShareAll, FileOpenExisting, FileStatus::NotFound},
        {"an empty path", WideString(), FileCharUtf16, FileOpenRead, FileShareAll, FileOpenExisting,
         FileStatus::NotFound},
        {"a lone high surrogate at the end", withLast(missing, WideChar(0xD800)), FileCharUtf16, FileOpenRead,
         FileShareAll, FileOpenExisting, anyFailure},
        {"a lone low surrogate", withLast(missing, WideChar(0xDC00)), FileCharUtf16, FileOpenRead, FileShareAll,
         FileOpenExisting, anyFailure},
        {"a high surrogate before an ASCII unit", withLast(missing, WideChar(0xDBFF)) + WideChar('x'),
         FileCharUtf16, FileOpenRead, FileShareAll, FileOpenExisting, anyFailure},
        {"a narrow path", path, static_cast<FileCharType>(0), FileOpenRead, FileShareAll, FileOpenExisting,
         FileStatus::BadRequest},
        {"opened for writing", path, FileCharUtf16, static_cast<FileOpenMode>(2), FileShareAll,
         FileOpenExisting, FileStatus::BadRequest},
        {"an exclusive share mode", path, FileCharUtf16, FileOpenRead, static_cast<FileShareMode>(0),
         FileOpenExisting, FileStatus::BadRequest},
        {"a creating mode", missing, FileCharUtf16, FileOpenRead, FileShareAll,
         static_cast<FileCreationMode>(1), FileStatus::BadRequest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = CountOpenHandles();
        {
            const File file = File::openFile(c.path.c_str(), c.charType, c.openMode, c.shareMode, c.creationMode);
            if (c.status == anyFailure)
                EXPECT_NE(file.openStatus(), 0);
            else
                EXPECT_EQ(file.openStatus(), c.status);
            EXPECT_EQ(file.openStatus(), file.openStatus());
            unsigned char byte = 0;
            unsigned int delivered = 7;
            EXPECT_FALSE(file.readFromFile(&byte, 1, &delivered));
            EXPECT_EQ(delivered, 0u);
            EXPECT_FALSE(file.seek(0, FileSeekFromStart));
        }
        EXPECT_EQ(CountOpenHandles(), before);
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing.bin")) << "a file was created";
    }
}

// A folder, a pipe or a device is never waited for, and a folder or pipe never delivers a byte:
// the Windows build refuses them at the open, the POSIX build at the first read, which is
// positioned and so fails for them. /dev/null and /dev/zero read as what they hold.
TEST_F(FileIOTest, NotPlainFilesDeliverNothingAndNeverWait) {
    const PtIOLite::Fixture::NotPlainFiles specials(folder, content);
    for (const PtIOLite::Fixture::NotPlainFile& special : specials.all()) {
        SCOPED_TRACE(special.what);
        const std::size_t before = CountOpenHandles();
        {
            const File file = OpenForReading(WidePath(special.path));
            unsigned char bytes[16] = {};
            unsigned int delivered = 7;
            const bool read = file.readFromFile(bytes, sizeof bytes, &delivered);
            if (file.openStatus() != 0) {
                EXPECT_EQ(file.openStatus(), FileStatus::NotAFile);
            }
            if (special.readsAsZeros) {
                EXPECT_TRUE(read);
                EXPECT_TRUE(std::all_of(bytes, bytes + delivered, [](unsigned char b) { return b == 0; }));
            } else {
                EXPECT_FALSE(read);
                EXPECT_EQ(delivered, 0u);
            }
        }
        EXPECT_EQ(CountOpenHandles(), before);
    }
}

TEST_F(FileIOTest, NullFileIsBoundToNoFile) {
    const File file = File::nullFile();
    EXPECT_EQ(file.openStatus(), FileStatus::NoFile);
    unsigned char byte = 0;
    unsigned int delivered = 7;
    EXPECT_FALSE(file.readFromFile(&byte, 1, &delivered));
    EXPECT_EQ(delivered, 0u);
    EXPECT_FALSE(file.readFromFile(&byte, 0, &delivered));
    EXPECT_FALSE(file.seek(0, FileSeekFromStart));
}

TEST_F(FileIOTest, CopiesShareTheOpenFileUntilTheLastIsGone) {
    const WideString otherPath = WidePath(folder.write("other.bin", Bytes{0xAB, 0xCD}));
    const std::size_t baseline = CountOpenHandles();
    {
        File target = File::nullFile();
        {
            const File source = OpenForReading(path);
            target = source;
            EXPECT_EQ(CountOpenHandles(), baseline + 1) << "a copy opens nothing";
            EXPECT_EQ(ReadSome(source, 4), Bytes(content.begin(), content.begin() + 4));
        }
        // The source is gone; the target reads on where the shared position stands.
        EXPECT_EQ(target.openStatus(), 0);
        EXPECT_EQ(CountOpenHandles(), baseline + 1);
        EXPECT_EQ(ReadSome(target, 4), Bytes(content.begin() + 4, content.begin() + 8));

        const File& alias = target;
        target = alias;
        EXPECT_EQ(ReadSome(target, 1), Bytes{content[8]}) << "assigning a file to itself keeps it";

        File copy(target);
        target = OpenForReading(otherPath);
        EXPECT_EQ(CountOpenHandles(), baseline + 2);
        EXPECT_EQ(ReadSome(target, 2), (Bytes{0xAB, 0xCD}));
        EXPECT_EQ(ReadSome(copy, 1), Bytes{content[9]});

        copy = File::nullFile();
        EXPECT_EQ(CountOpenHandles(), baseline + 1) << "the last copy of data.bin closes it";
        EXPECT_NE(copy.openStatus(), 0);
    }
    EXPECT_EQ(CountOpenHandles(), baseline);
}

// The file of one reader: a move hands the open file on and leaves a null file behind, the owner
// closes it wherever it goes out of scope (an exception included), and a failed open holds nothing.
TEST_F(FileIOTest, UniqueFileHasOneOwnerThatClosesOnEveryPath) {
    const WideString otherPath = WidePath(folder.write("other.bin", Bytes{0xAB, 0xCD}));
    auto open = [](const WideString& name) {
        return UniqueFile::openFile(name.c_str(), FileCharUtf16, FileOpenRead, FileShareAll,
                                    FileOpenExisting);
    };
    auto readAt = [](const UniqueFile& file, long long offset, unsigned int count) {
        Bytes bytes(count);
        unsigned int delivered = count + 1;
        const bool read = file.readAt(offset, bytes.data(), count, &delivered);
        bytes.resize(read ? delivered : 0);
        return bytes;
    };
    const std::size_t baseline = CountOpenHandles();
    {
        UniqueFile target;
        EXPECT_EQ(target.openStatus(), FileStatus::NoFile);
        EXPECT_TRUE(readAt(target, 0, 1).empty());
        {
            UniqueFile source = open(path);
            ASSERT_EQ(source.openStatus(), 0);
            target = std::move(source);
            EXPECT_EQ(CountOpenHandles(), baseline + 1) << "a move opens nothing";
            EXPECT_EQ(source.openStatus(), FileStatus::NoFile) << "a moved-from file is null";
            EXPECT_TRUE(readAt(source, 0, 1).empty());
        }
        EXPECT_EQ(CountOpenHandles(), baseline + 1) << "the moved-from file closed nothing";
        EXPECT_EQ(readAt(target, 296, 8), Bytes(content.begin() + 296, content.end()));
        long long size = 0;
        EXPECT_TRUE(target.size(size));
        EXPECT_EQ(size, 300);

        UniqueFile& alias = target;
        target = std::move(alias);
        EXPECT_EQ(readAt(target, 1, 1), Bytes{content[1]}) << "a move onto itself keeps the file";

        target = open(otherPath);
        EXPECT_EQ(CountOpenHandles(), baseline + 1) << "the file replaced by a move is closed";
        EXPECT_EQ(readAt(target, 0, 2), (Bytes{0xAB, 0xCD}));
        UniqueFile moved(std::move(target));
        EXPECT_EQ(readAt(moved, 1, 1), Bytes{0xCD});
    }
    EXPECT_EQ(CountOpenHandles(), baseline) << "the last owner closes at the end of its scope";

    try {
        const UniqueFile file = open(path);
        ASSERT_EQ(file.openStatus(), 0);
        throw std::runtime_error("a reader gives up");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(CountOpenHandles(), baseline) << "an exception closes the file on its way out";

    const UniqueFile missing = open(WidePath(folder.path() / "missing.bin"));
    EXPECT_EQ(missing.openStatus(), FileStatus::NotFound);
    EXPECT_NE(missing.systemError(), 0);
    EXPECT_TRUE(readAt(missing, 0, 1).empty());
    const UniqueFile refused = UniqueFile::openFile(path.c_str(), FileCharUtf16, FileOpenRead,
                                                    static_cast<FileShareMode>(0), FileOpenExisting);
    EXPECT_EQ(refused.openStatus(), FileStatus::BadRequest);
    EXPECT_EQ(CountOpenHandles(), baseline) << "a failed open holds nothing";
}

TEST_F(FileIOTest, OtherProgramsMayWriteAndRemoveAnOpenFile) {
    const File file = OpenForReading(path);
    ASSERT_EQ(file.openStatus(), 0);
    {
        std::ofstream writer(folder.path() / "data.bin", std::ios::binary | std::ios::in | std::ios::out);
        ASSERT_TRUE(writer.is_open()) << "a file open for reading here must stay writable elsewhere";
        writer.put(static_cast<char>(0x42));
        writer.flush();
        const File second = OpenForReading(path);
        EXPECT_EQ(second.openStatus(), 0) << "a file open for writing elsewhere must stay readable";
        EXPECT_EQ(ReadSome(second, 1), Bytes{0x42});
    }
    EXPECT_TRUE(std::filesystem::remove(folder.path() / "data.bin"));
    EXPECT_EQ(ReadSome(file, 2), (Bytes{0x42, content[1]})) << "an open file reads on after removal";
}

TEST_F(FileIOTest, NonAsciiPathsOpenTheirOwnFile) {
    // Names that differ only outside ASCII (never only in letter case, which Windows ignores),
    // and one of each kind: accents, CJK, beyond the BMP.
    const std::vector<std::u16string> names = {
        u"cafe.bin",
        u"caf\u00e9.bin",
        u"cafe\u0301.bin",  // the same accent as a combining mark: another name
        u"\u65e5\u672c\u8a9e.bin",
        u"\U0001D11E.bin",
        u"r\u00e9sum\u00e9 \u56f3 \U0001F600.bin",
    };
    for (std::size_t i = 0; i < names.size(); ++i)
        folder.write(names[i], Bytes{static_cast<unsigned char>('A' + i)});

    // The fixture wrote exactly these names.
    std::vector<WideString> listed;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        listed.push_back(WidePath(entry.path().filename()));
    for (const std::u16string& name : names)
        EXPECT_NE(std::find(listed.begin(), listed.end(), PtIOLite::Fixture::ToWide(name)), listed.end());

    // The paths are joined from UTF-16 units here, not converted from the fixture's names.
    const WideString folderPath = WidePath(folder.path());
    const WideString withX = WidePath(folder.path() / "x");
    const WideString separator = withX.substr(folderPath.size(), withX.size() - folderPath.size() - 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        const File file = OpenForReading(folderPath + separator + PtIOLite::Fixture::ToWide(names[i]));
        ASSERT_EQ(file.openStatus(), 0);
        EXPECT_EQ(ReadSome(file, 4), Bytes{static_cast<unsigned char>('A' + i)});
    }
}

// Names are handed to the system in steps of several units while they are ASCII: a name whose
// first unit beyond ASCII (below 0x100, or from 0x8000 on) stands anywhere in such a step, and a
// path that starts at any unit of one, opens its own file; so does a path whose terminator is the
// last unit of readable memory.
TEST_F(FileIOTest, PathsOpenTheirOwnFileWhereverTheirUnitsLie) {
    constexpr std::size_t LongestAscii = 18;
    const std::u16string marks[] = {u"", u"\u00e9", u"\uac00"};
    std::vector<std::pair<WideString, unsigned char>> files;
    for (std::size_t ascii = 0; ascii < LongestAscii; ++ascii) {
        for (const std::u16string& mark : marks) {
            const auto byte = static_cast<unsigned char>(files.size() + 1);
            const std::u16string name = std::u16string(ascii, u'a') + mark + u"z.bin";
            files.emplace_back(WidePath(folder.write(name, Bytes{byte})), byte);
        }
    }
    auto opensItsFile = [](const WideChar* at, unsigned char byte) {
        const File file = File::openFile(at, FileCharUtf16, FileOpenRead, FileShareAll, FileOpenExisting);
        return file.openStatus() == 0 && ReadSome(file, 2) == Bytes{byte};
    };
    for (const auto& [path, byte] : files) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(path.begin(), path.end())));
        for (std::size_t shift = 0; shift < 8; ++shift) {
            std::vector<WideChar> shifted(shift + path.size() + 1, WideChar('/'));
            std::copy(path.c_str(), path.c_str() + path.size() + 1, shifted.begin() + shift);
            EXPECT_TRUE(opensItsFile(shifted.data() + shift, byte)) << "starting at unit " << shift;
        }
        const PtIOLite::TestSupport::UnitsAtPageEnd room(path.size() + 1);
        ASSERT_NE(room.units(), nullptr);
        std::memcpy(room.units(), path.c_str(), (path.size() + 1) * sizeof(WideChar));
        EXPECT_TRUE(opensItsFile(room.units(), byte)) << "ending at the end of readable memory";
    }
}

} // namespace
} // namespace FileIO
} // namespace PAL
} // namespace Plotrane
} // namespace Norvane
