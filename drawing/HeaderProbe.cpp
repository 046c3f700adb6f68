// HeaderProbe.cpp - the version tag table and the offset fields of the drawing header.
#include "drawing/HeaderProbe.h"

#include "drawing/LittleEndian.h"
#include "drawing/OpenDrawing.h"
#include "platform/FileIO.h"

#include <cstring>

namespace PtIOLite {

namespace {

constexpr std::size_t TagSize = 6;

// Header fields holding the block offset, for ordinals FirstVersionWithAppInfo and above.
constexpr std::size_t FirstFallbackOffsetField = 0x0D;  // odd offset: read unaligned
constexpr std::size_t SecondFallbackOffsetField = 0x2C;
constexpr std::size_t AppInfoOffsetField = 0x30;  // 0 means absent

// The 6 bytes of a tag as one number, the first byte lowest: a tag is compared in one step.
constexpr std::uint64_t TagKey(const char (&text)[TagSize + 1]) noexcept {
    std::uint64_t key = 0;
    for (std::size_t i = TagSize; i-- > 0;)
        key = (key << 8) | static_cast<unsigned char>(text[i]);
    return key;
}

// The ordinal of the exact, case-sensitive tag of the 6 bytes at header; 0 for any other bytes.
// The tags are distinct, so the order in which they are tried does not matter, and a switch lets
// the compiler test a few of them rather than all: the probe runs right after the first read,
// when little of the library's code is near the processor.
std::int32_t VersionOfTag(const unsigned char* header) noexcept {
    const std::uint64_t key = LoadLittleEndian<std::uint32_t>(header) |
                              std::uint64_t{LoadLittleEndian<std::uint16_t>(header + 4)} << 32;
    switch (key) {
    case TagKey("PT1012"): return 1;
    case TagKey("PT1014"): return 2;
    case TagKey("PT1015"): return 3;
    case TagKey("PT1018"): return 4;
    case TagKey("PT1021"): return 5;
    case TagKey("PT701a"): return 5;  // the same ordinal as PT1021
    case TagKey("PT1024"): return 6;
    case TagKey("PT1027"): return 7;
    case TagKey("PT1032"): return 8;
    default: return 0;
    }
}

std::uint32_t AppInfoOffsetOf(const unsigned char* header) {
    const std::uint32_t stated = ReadLittleEndianAt<std::uint32_t>(header, HeaderSize, AppInfoOffsetField);
    if (stated != 0)
        return stated;
    const std::uint32_t first = ReadLittleEndianAt<std::uint32_t>(header, HeaderSize, FirstFallbackOffsetField);
    const std::uint32_t second = ReadLittleEndianAt<std::uint32_t>(header, HeaderSize, SecondFallbackOffsetField);
    return first > second ? first : second;
}

} // namespace

HeaderProbe ProbeHeaderBytes(const unsigned char* bytes, std::size_t delivered) noexcept {
    // A whole header is read where it lies. A shorter one is copied, its missing bytes as zeros;
    // no tag contains a zero byte, so a file under 6 bytes has none.
    unsigned char shortHeader[HeaderSize];
    const unsigned char* header = bytes;
    if (delivered < HeaderSize) {
        std::memcpy(shortHeader, bytes, delivered);
        std::memset(shortHeader + delivered, 0, HeaderSize - delivered);
        header = shortHeader;
    }
    HeaderProbe probe{0, 0, true};
    probe.version = VersionOfTag(header);
    if (probe.version >= FirstVersionWithAppInfo)
        probe.appInfoOffset = AppInfoOffsetOf(header);
    return probe;
}

HeaderProbe ProbeQdrHeader(const WideChar* path) {
    const PAL::FileIO::File file = OpenDrawing(path);
    if (file.openStatus() != 0)
        return {0, 0, false};

    // A short file delivers fewer bytes; the rest count as zero rather than being taken from
    // whatever the buffer held.
    unsigned char header[HeaderSize];
    unsigned int delivered = 0;
    // Answered only once the read succeeded: a folder or pipe opens on some systems and fails
    // its first read on them, where others refuse it at the open; to the caller both are
    // unreadable.
    if (!file.readFromFile(header, HeaderSize, &delivered))
        return {0, 0, false};
    return ProbeHeaderBytes(header, delivered);
}

} // namespace PtIOLite
