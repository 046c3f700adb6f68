// HeaderProbe.h - tells a drawing file's format version and the offset of its
// application-information block from the first 128 bytes of the file.
#ifndef PTIOLITE_DRAWING_HEADERPROBE_H
#define PTIOLITE_DRAWING_HEADERPROBE_H

#include "PtIOLiteTypes.h"

#include <cstddef>
#include <cstdint>

namespace PtIOLite {

struct HeaderProbe {
    // Version ordinal 1 to 8 from the header's tag; 0 when the file was not opened or read, or
    // carries no known tag.
    std::int32_t version;
    // Absolute offset of the application-information block; 0 for ordinals 0 to 3 and when the
    // header gives none.
    std::uint32_t appInfoOffset;
    // The file could be opened and its header read (an empty file included). A folder or pipe
    // gives false on every system, whether the open or the first read refuses it.
    bool opened;
};

// The oldest version ordinal whose header locates an application-information block.
constexpr std::int32_t FirstVersionWithAppInfo = 4;

// The bytes at the start of a drawing that hold its header.
constexpr std::size_t HeaderSize = 128;

// What a probe concludes from the first delivered bytes of an opened file (those beyond
// HeaderSize are not looked at; those a short file does not hold count as zero): opened is true.
HeaderProbe ProbeHeaderBytes(const unsigned char* bytes, std::size_t delivered) noexcept;

// Opens the file at path (zero-terminated UTF-16), reads its first 128 bytes and closes it again.
// Every failure gives (0, 0), with opened telling whether the header could be read: a file that
// cannot be opened or read, or a header without a known tag. Bytes that a short file does not hold
// count as zero, so a file under 6 bytes gives (0, 0) and an offset field that the file does not
// reach (in full) counts its missing bytes as zero. Throws only std::bad_alloc, with the file
// closed.
HeaderProbe ProbeQdrHeader(const WideChar* path);

} // namespace PtIOLite

#endif // PTIOLITE_DRAWING_HEADERPROBE_H
