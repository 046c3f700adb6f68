// HeaderProbe.cpp - the version tag table and the offset fields of the drawing header.
#include "drawing/HeaderProbe.h"

#include "drawing/LittleEndian.h"
#include "drawing/OpenDrawing.h"
#include "platform/FileIO.h"

#include <cstring>
#include <iterator>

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

// The 6 bytes of a tag as one number, the first byte lowest: a tag is compared in one step.
constexpr std::uint64_t TagKey(const char* text) noexcept {
    std::uint64_t key = 0;
    for (std::size_t i = TagSize; i-- > 0;)
        key = (key << 8) | static_cast<unsigned char>(text[i]);
    return key;
}

struct TagKeys {
    std::uint64_t keys[std::size(VersionTags)] = {};
};

constexpr TagKeys MakeTagKeys() {
    TagKeys table;
    for (std::size_t i = 0; i < std::size(VersionTags); ++i)
        table.keys[i] = TagKey(VersionTags[i].text);
    return table;
}

constexpr TagKeys VersionTagKeys = MakeTagKeys();

std::int32_t VersionOfTag(const unsigned char* header) {
    const std::uint64_t key = LoadLittleEndian<std::uint32_t>(header) |
                              std::uint64_t{LoadLittleEndian<std::uint16_t>(header + 4)} << 32;
    for (std::size_t i = 0; i < std::size(VersionTags); ++i) {
        if (VersionTagKeys.keys[i] == key)
            return VersionTags[i].ordinal;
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
