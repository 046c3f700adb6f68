// BufferedFile.h - a 2048-byte read buffer in front of one platform file, with a bounded pattern
// scan, for the forward-only reading of a drawing's application-information block.
#ifndef PTIOLITE_DRAWING_BUFFEREDFILE_H
#define PTIOLITE_DRAWING_BUFFEREDFILE_H

#include "platform/FileIO.h"
#include "platform/PAL.h"

#include <cstdint>
#include <cstring>

namespace PtIOLite {

class BufferedFile {
public:
    static constexpr std::uint32_t BufferSize = 2048;
    // scanPast accepts patterns shorter than its window.
    static constexpr std::int32_t ScanWindowSize = 1024;
    // scanPast gives up once it has consumed this many bytes: a pattern must end within the
    // first ScanLimit - 1 bytes.
    static constexpr std::int32_t ScanLimit = 4096;

    // A null file with nothing buffered. The owner assigns the opened, positioned file to `file`.
    BufferedFile() noexcept;

    // A copy would share the file's read position but not the buffer.
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    // The file read from; a null file when nothing can be read. Destroying the BufferedFile
    // releases it.
    PAL::FileIO::File file;

    // Copies exactly count bytes, in file order, to destination and returns true. Served from
    // the buffer alone, without a file call, when it holds count bytes. False when fewer could
    // be delivered: the file is not open, it ends first, or a refill fails (the file then becomes
    // a null file). On false the bytes delivered before the end stay in destination and are
    // consumed. Allocates nothing and never throws.
    bool readBytes(void* destination, std::uint32_t count) {
        // The common case, a field inside the buffer, is served here without a call.
        if (fill - pos >= count) {
            if (count != 0)
                std::memcpy(destination, buffer + pos, count);
            pos += count;
            return true;
        }
        return consume(static_cast<unsigned char*>(destination), count);
    }

    // The next count bytes, consumed, when the buffer holds them all; null, with nothing consumed,
    // when it does not (read them with readBytes then). Valid until the next call.
    const unsigned char* takeBuffered(std::uint32_t count) noexcept {
        if (fill - pos < count)
            return nullptr;
        const unsigned char* taken = buffer + pos;
        pos += count;
        return taken;
    }

    // Consumes exactly count bytes without copying them anywhere, refilling as often as needed,
    // so that bytes which are only checked for being there cost no copy. True and false as for
    // readBytes; on false the bytes up to the end are consumed. Allocates nothing, never throws.
    bool skipBytes(std::uint32_t count) {
        if (fill - pos >= count) {
            pos += count;
            return true;
        }
        return consume(nullptr, count);
    }

    // Consumes bytes until the last length bytes consumed equal pattern, and returns how many
    // bytes it consumed (length to ScanLimit - 1), leaving the read position just after the
    // pattern. -1 when length is outside 0 to ScanWindowSize - 1 (nothing is read then), when the
    // file ends or a read fails before the pattern, or when ScanLimit bytes were consumed
    // without a match. Length 0 matches at once and gives 0. Allocates nothing, never throws.
    std::int32_t scanPast(const unsigned char* pattern, std::int32_t length);

private:
    // Consumes count bytes, copying them to destination unless it is null, when the buffer does
    // not hold them all.
    bool consume(unsigned char* destination, std::uint32_t count);
    // Fills the buffer from the file anew. False when nothing came: at the end of the file, or
    // after a failed read, which makes the file a null file.
    bool refill();

    // scanPast over the buffered bytes alone, for a width of 1 or more: the bytes consumed when the
    // first match ends inside them and within the scan's limit, the position then just after it;
    // -1, with nothing consumed, when none does, and the scan must go on byte by byte.
    std::int32_t scanBuffered(const unsigned char* pattern, std::uint32_t width);

    unsigned char buffer[BufferSize];
    std::uint32_t fill;  // valid bytes in buffer, as the last refill reported them
    std::uint32_t pos;   // index in buffer of the next byte to deliver; pos <= fill
};

} // namespace PtIOLite

#endif // PTIOLITE_DRAWING_BUFFEREDFILE_H
