// BareFloor.h - the floors that a drawing query is measured against: the file reads that no query
// can avoid, written straight against the operating system, without the library's file class.
//
// The minimal reader, the floor: open the file, read its first 4 KiB (the header and, where it
// starts there, the block) with one call, read what of the block lies beyond with one more, and
// close it. ReadLikeMinimalReader makes exactly those calls: POSIX open, pread and close, or Win32
// CreateFileW, ReadFile and CloseHandle.
//
// The two-open pipeline, for comparison: open, read the 128-byte header, close; open again, seek
// to the application-information block, read it in 2048-byte pieces to the end of its last
// entry, close. ReadLikeTwoOpens makes those calls: POSIX open, read, lseek and close, or Win32
// CreateFileW, ReadFile, SetFilePointerEx and CloseHandle.
//
// The path is given in the system's own form (NativePathOf), converted once beforehand, because
// converting it is the library's work, not the system's.
#ifndef PTIOLITE_BENCH_BAREFLOOR_H
#define PTIOLITE_BENCH_BAREFLOOR_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace PtIOLite {
namespace Bench {

#ifdef _WIN32
using NativePath = std::wstring;
#else
using NativePath = std::string;
#endif

inline NativePath NativePathOf(const std::filesystem::path& path) {
#ifdef _WIN32
    return path.wstring();
#else
    return path.string();
#endif
}

// Where one query reads: the block's offset and its size up to the end of its last entry, and
// where its entries' heads begin and how many there are.
struct BlockExtent {
    std::uint32_t offset;
    std::size_t size;
    std::size_t entriesAt;
    std::uint32_t entryCount;
};

// The minimal reader's first read, at the start of the file.
constexpr std::size_t MinimalWindowSize = 4096;

// Where the minimal reader's second read starts: behind the window, or at the block's offset
// where the block starts beyond it.
inline std::size_t MinimalRestAt(BlockExtent block) {
    return block.offset > MinimalWindowSize ? block.offset : MinimalWindowSize;
}

// The bare reads of the minimal reader, the window at buffer and the rest of the block right
// behind it. Returns the bytes read, so that the compiler keeps every call.
inline std::size_t ReadLikeMinimalReaderInto(const NativePath& path, BlockExtent block,
                                             unsigned char* buffer) {
    constexpr std::size_t WindowSize = MinimalWindowSize;
    const std::size_t blockEnd = block.offset + block.size;
    const std::size_t restAt = MinimalRestAt(block);
    const std::size_t rest = blockEnd > restAt ? blockEnd - restAt : 0;
    std::size_t total = 0;
#ifdef _WIN32
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD got = 0;
        OVERLAPPED at{};
        if (::ReadFile(file, buffer, WindowSize, &got, &at))
            total += got;
        if (rest != 0 && got == WindowSize) {
            at.Offset = static_cast<DWORD>(restAt);
            if (::ReadFile(file, buffer + WindowSize, static_cast<DWORD>(rest), &got, &at))
                total += got;
        }
        ::CloseHandle(file);
    }
#else
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file >= 0) {
        ssize_t got = ::pread(file, buffer, WindowSize, 0);
        total += got > 0 ? static_cast<std::size_t>(got) : 0;
        if (rest != 0 && got == static_cast<ssize_t>(WindowSize)) {
            got = ::pread(file, buffer + WindowSize, rest, static_cast<off_t>(restAt));
            total += got > 0 ? static_cast<std::size_t>(got) : 0;
        }
        ::close(file);
    }
#endif
    return total;
}

// The buffer of one thread's bare reads: large enough for every benchmark drawing's block.
inline unsigned char* BareBuffer() {
    static thread_local std::vector<unsigned char> buffer(1 << 20);
    return buffer.data();
}

inline std::size_t ReadLikeMinimalReader(const NativePath& path, BlockExtent block) {
    return ReadLikeMinimalReaderInto(path, block, BareBuffer());
}

// The minimal reader's reads, then the least that a reader must do to know that the block is
// whole: a pass from each entry's head to the next by its unit count, to the end of the last,
// written bare. Each step waits for the load of the count before it, so on a block of many
// entries this pass takes time of its own, which the reads alone do not show. Returns the bytes
// read and passed.
inline std::size_t ReadAndPassLikeMinimalReader(const NativePath& path, BlockExtent block) {
    constexpr std::size_t WindowSize = MinimalWindowSize;
    constexpr std::size_t HeadSize = 16 + 2;
    unsigned char* buffer = BareBuffer();
    const std::size_t total = ReadLikeMinimalReaderInto(path, block, buffer);
    // The rest was read right behind the window, from MinimalRestAt on.
    std::size_t at = block.entriesAt < WindowSize ? block.entriesAt
                                                  : block.entriesAt - MinimalRestAt(block) + WindowSize;
    for (std::uint32_t left = block.entryCount; left != 0 && at + HeadSize <= total; --left) {
        const unsigned char* count = buffer + at + 16;
        at += HeadSize + 2 * (std::size_t{count[0]} | std::size_t{count[1]} << 8);
    }
    return total + at;
}

// The bare reads of the two-open pipeline. Returns the bytes read.
inline std::size_t ReadLikeTwoOpens(const NativePath& path, BlockExtent block) {
    constexpr std::size_t HeaderSize = 128;
    constexpr std::size_t PieceSize = 2048;
    unsigned char buffer[PieceSize];
    std::size_t total = 0;
#ifdef _WIN32
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE header = ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD got = 0;
    if (header != INVALID_HANDLE_VALUE) {
        if (::ReadFile(header, buffer, HeaderSize, &got, nullptr))
            total += got;
        ::CloseHandle(header);
    }
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER distance;
        distance.QuadPart = block.offset;
        if (::SetFilePointerEx(file, distance, nullptr, FILE_BEGIN)) {
            for (std::size_t read = 0; read < block.size; read += PieceSize) {
                if (!::ReadFile(file, buffer, PieceSize, &got, nullptr) || got == 0)
                    break;
                total += got;
            }
        }
        ::CloseHandle(file);
    }
#else
    const int header = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (header >= 0) {
        const ssize_t got = ::read(header, buffer, HeaderSize);
        total += got > 0 ? static_cast<std::size_t>(got) : 0;
        ::close(header);
    }
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file >= 0) {
        if (::lseek(file, static_cast<off_t>(block.offset), SEEK_SET) >= 0) {
            for (std::size_t read = 0; read < block.size; read += PieceSize) {
                const ssize_t got = ::read(file, buffer, PieceSize);
                if (got <= 0)
                    break;
                total += static_cast<std::size_t>(got);
            }
        }
        ::close(file);
    }
#endif
    return total;
}

} // namespace Bench
} // namespace PtIOLite

#endif // PTIOLITE_BENCH_BAREFLOOR_H
