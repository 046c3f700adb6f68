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

struct VersionTag {
    char text[TagSize + 1];
    std::int32_t ordinal;
};

// Tried in this order; the first exact, case-sensitive match of the 6 bytes wins.
constexpr VersionTag VersionTags[] = {
    {"PT1012", 1}, {"PT1014", 2}, {"PT1015", 3}, {"PT1018", 4}, {"PT1021", 5},
    {"PT701a", 5},  // the same ordinal as PT1021
    {"PT1024", 6}, {"PT1027", 7}, {"PT1032", 8},
};

std::int32_t VersionOfTag(const unsigned char* header) {
    for (const VersionTag& tag : VersionTags) {
        if (std::memcmp(header, tag.text, TagSize) == 0)
            return tag.ordinal;
    }
    return 0;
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
    // No tag contains a zero byte, so a file under 6 bytes has none.
    unsigned char header[HeaderSize] = {};
    std::memcpy(header, bytes, delivered < HeaderSize ? delivered : HeaderSize);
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
