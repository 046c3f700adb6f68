// ByteSource.h - what the one-open drawing reader reads from: bytes at an offset, from an open
// file or from anything else that can deliver them.
#ifndef PTIOLITE_DRAWING_BYTESOURCE_H
#define PTIOLITE_DRAWING_BYTESOURCE_H

#include "platform/FileIO.h"
#include "platform/PAL.h"

#include <climits>
#include <cstddef>
#include <cstdint>

namespace PtIOLite {

// Bytes read at an offset. Never destroyed through this interface.
class ByteSource {
public:
    // Reads up to size bytes (size >= 1) that start offset bytes from the start into buffer.
    // True with delivered the count (at most size): 0 at or past the end; fewer than size may
    // come before the end too, and the reader then asks again. False when the bytes could not
    // be read (an I/O error): the reader gives up.
    virtual bool readAt(std::uint64_t offset, void* buffer, std::size_t size,
                        std::size_t& delivered) = 0;

    // The number of bytes the source holds, into size, when it can tell; false when it cannot
    // (a stream), and the reader then finds the end by reading. Asked only to refuse at once an
    // entry count that the source cannot hold.
    virtual bool totalSize(std::uint64_t& size) {
        (void)size;
        return false;
    }

    // True when a read that delivers fewer bytes than it asked for proves that the source ends
    // right after them, so that the reader knows the end without asking again or asking for the
    // size. False by default: a stream may deliver less at any time.
    virtual bool endsAtShortRead() const noexcept { return false; }

protected:
    ~ByteSource() = default;
};

// The bytes of an open platform file, each read one positioned system read. A regular file (or
// a disk, the other kind that can be read at an offset) fills a positioned read up to its end:
// a read that delivers less than it asked for has reached the end. The reader never asks for
// more than one system read delivers at once (its largest piece, 256 KiB).
class FileByteSource final : public ByteSource {
public:
    // file must stay open while this is used.
    explicit FileByteSource(const PAL::FileIO::UniqueFile& file) noexcept : file(file) {}

    bool readAt(std::uint64_t offset, void* buffer, std::size_t size,
                std::size_t& delivered) override {
        // A file offset beyond the signed range names no byte of any file.
        if (offset > static_cast<std::uint64_t>(LLONG_MAX)) {
            delivered = 0;
            return true;
        }
        unsigned int got = 0;
        const unsigned int count = size < UINT_MAX ? static_cast<unsigned int>(size) : UINT_MAX;
        if (!file.readAt(static_cast<long long>(offset), buffer, count, &got))
            return false;
        delivered = got;
        return true;
    }

    bool totalSize(std::uint64_t& size) override {
        long long bytes = 0;
        if (!file.size(bytes) || bytes < 0)
            return false;
        size = static_cast<std::uint64_t>(bytes);
        return true;
    }

    bool endsAtShortRead() const noexcept override { return true; }

private:
    const PAL::FileIO::UniqueFile& file;
};

} // namespace PtIOLite

#endif // PTIOLITE_DRAWING_BYTESOURCE_H
