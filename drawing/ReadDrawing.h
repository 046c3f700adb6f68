// ReadDrawing.h - a drawing's header and application-information block through one open: the
// path that the queries and the facts take.
#ifndef PTIOLITE_DRAWING_READDRAWING_H
#define PTIOLITE_DRAWING_READDRAWING_H

#include "PtIOLiteReasons.h"
#include "PtIOLiteTypes.h"
#include "drawing/AppInfo.h"
#include "drawing/BlockCursor.h"
#include "drawing/ByteSource.h"
#include "drawing/HeaderProbe.h"

namespace PtIOLite {

// Where a read of a drawing stopped: a PtIOLiteReason of the reading (READ_WHOLE when the block
// was read to its end), with its byte offset and entry where they apply, and the system's error
// code of a file that could not be opened or read.
struct ReadStop {
    std::int32_t reason = PTIOLITE_REASON_READ_WHOLE;
    std::uint64_t offset = 0;
    std::uint32_t entry = 0;
    int systemError = 0;
};

// Reads the first window of source (one read), probes the header in it and, for a version with a
// block, reads the block at the header's offset, handing its entries to selector as
// ReadSelectedAppInfo does: the same result for the same bytes. probe receives what
// ProbeQdrHeader gives for these bytes (opened false when the first read failed). A block that
// lies whole in the window is walked where it lies (BlockLayout::ReadHeldBlock). Bytes of the
// block inside the window are not read again; the rest is read forward in pieces of at most
// BlockCursor::Capacity, or, for a selector of one set (soleSet), in one piece of at most
// BlockCursor::LargestPiece where the rest fits, so memory stays bounded whatever the block's size. Exceptions of the
// selector and std::bad_alloc pass through.
bool ReadDrawing(ByteSource& source, BlockCursor::Sizing sizing, HeaderProbe& probe,
                 AppInfoSelector& selector, ReadStop& stop);

// The rest of ReadDrawing for a caller whose cursor holds the first window already
// (BlockCursor::readWindow or adoptWindow) and who probed it: the block at probe's offset, read as
// ReadDrawing reads it, the window's bytes not read again. The cursor's maker decides whether
// it may take the heap piece, as ReadDrawing does for a selector of one set.
bool ReadProbedDrawing(BlockCursor& cursor, const HeaderProbe& probe, AppInfoSelector& selector,
                       ReadStop& stop);

// ReadDrawing of the file at path (zero-terminated UTF-16), opened once and closed before this
// returns, on every path: the header and the block come from the same file even when another
// one is renamed over it meanwhile. A file that cannot be opened gives probe (0, 0, not opened).
bool ReadDrawingFile(const WideChar* path, HeaderProbe& probe, AppInfoSelector& selector,
                     ReadStop& stop);

// ReadDrawingFile of a file named by the system's own bytes (opened as given on POSIX, read as
// UTF-8 on Windows).
bool ReadDrawingFile(const char* name, HeaderProbe& probe, AppInfoSelector& selector,
                     ReadStop& stop);

// A drawing held in memory: size bytes at data, which stay valid during the read.
class MemoryByteSource final : public ByteSource {
public:
    MemoryByteSource(const void* data, std::uint64_t size) noexcept
        : data(static_cast<const unsigned char*>(data)), size(size) {}

    bool readAt(std::uint64_t offset, void* buffer, std::size_t count,
                std::size_t& delivered) override;
    bool totalSize(std::uint64_t& bytes) override {
        bytes = size;
        return true;
    }

private:
    const unsigned char* data;
    std::uint64_t size;
};

} // namespace PtIOLite

#endif // PTIOLITE_DRAWING_READDRAWING_H
