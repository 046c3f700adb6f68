// BufferedFile.cpp - buffered forward reads and the bounded pattern scan over one platform file.
#include "drawing/BufferedFile.h"

#include <cstring>
#include <type_traits>

namespace PtIOLite {

using PAL::FileIO::File;

// A refill writes its count straight into fill.
static_assert(std::is_same<std::uint32_t, unsigned int>::value, "fill is the platform's read count");

namespace {

// True when the ring window, its oldest byte at index oldest, holds the pattern's length bytes.
bool RingMatches(const unsigned char* window, std::uint32_t oldest, std::uint32_t length,
                 const unsigned char* pattern) {
    const std::uint32_t tail = length - oldest;  // bytes from the oldest slot to the ring's end
    return std::memcmp(window + oldest, pattern, tail) == 0 &&
           std::memcmp(window, pattern + tail, oldest) == 0;
}

} // namespace

// The buffer is left as it is: no byte of it is read before a refill has written it.
BufferedFile::BufferedFile() noexcept : file(File::nullFile()), fill(0), pos(0) {}

bool BufferedFile::consume(unsigned char* destination, std::uint32_t count) {
    // One status check per call: a null file fails here without a platform call.
    if (file.openStatus() != 0)
        return false;

    std::uint32_t remaining = count;
    for (;;) {
        const std::uint32_t buffered = fill - pos;
        const std::uint32_t chunk = buffered < remaining ? buffered : remaining;
        if (chunk != 0) {
            if (destination != nullptr) {
                std::memcpy(destination, buffer + pos, chunk);
                destination += chunk;
            }
            pos += chunk;
            remaining -= chunk;
        }
        if (remaining == 0)
            return true;

        if (!refill())
            return false;
    }
}

bool BufferedFile::refill() {
    // A platform that reports more bytes than asked for has failed as surely as one that reports
    // an error; trusting the count would read past the buffer.
    if (!file.readFromFile(buffer, BufferSize, &fill) || fill > BufferSize) {
        fill = 0;
        file = File::nullFile();
    }
    pos = 0;
    return fill != 0;
}

std::int32_t BufferedFile::scanBuffered(const unsigned char* pattern, std::uint32_t width) {
    const std::uint32_t buffered = fill - pos;
    const std::uint32_t reach = buffered < ScanLimit - 1 ? buffered : ScanLimit - 1;
    const unsigned char* start = buffer + pos;
    const unsigned char last = pattern[width - 1];
    // end counts the bytes that the scan has consumed when it compares the window ending there.
    for (std::uint32_t end = width; end <= reach;) {
        const void* candidate = std::memchr(start + end - 1, last, reach - end + 1);
        if (candidate == nullptr)
            return -1;
        end = static_cast<std::uint32_t>(static_cast<const unsigned char*>(candidate) - start) + 1;
        if (std::memcmp(start + end - width, pattern, width) == 0) {
            pos += end;
            return static_cast<std::int32_t>(end);
        }
        ++end;
    }
    return -1;
}

std::int32_t BufferedFile::scanPast(const unsigned char* pattern, std::int32_t length) {
    if (length < 0 || length >= ScanWindowSize)
        return -1;
    if (length == 0)
        return 0;

    // The first window needs bytes from the file whenever none are buffered: they are fetched
    // first, as the window's read would fetch them, so that the scan can look at them whole.
    if (pos == fill && (file.openStatus() != 0 || !refill()))
        return -1;
    const auto width = static_cast<std::uint32_t>(length);
    if (const std::int32_t found = scanBuffered(pattern, width); found > 0)
        return found;

    unsigned char window[ScanWindowSize];
    if (!readBytes(window, width))
        return -1;
    std::int32_t consumed = length;
    std::uint32_t oldest = 0;
    const unsigned char last = pattern[width - 1];
    for (;;) {
        // The newest byte is tested first: where it differs from the pattern's last byte, the
        // whole window cannot match.
        const unsigned char newest = window[oldest == 0 ? width - 1 : oldest - 1];
        if (newest == last && RingMatches(window, oldest, width, pattern))
            return consumed;
        // The oldest slot takes the next byte and becomes the newest.
        unsigned char* slot = window + oldest;
        oldest = oldest + 1 == width ? 0 : oldest + 1;
        ++consumed;
        if (!readBytes(slot, 1))
            return -1;
        // The byte that made the limit is read but never compared.
        if (consumed >= ScanLimit)
            return -1;
    }
}

} // namespace PtIOLite
