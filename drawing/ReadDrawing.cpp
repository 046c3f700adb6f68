// ReadDrawing.cpp - one window read for the header and the block's first bytes, positioned reads
// for the rest of the block, and where the reading stopped.
#include "drawing/ReadDrawing.h"

#include "drawing/BlockEntries.h"
#include "drawing/OpenDrawing.h"

#include <cstring>

namespace PtIOLite {

namespace {

// Why a block read that did not reach its end stopped.
ReadStop StopInBlock(BlockCursor& cursor, const BlockLayout::BlockProgress& progress,
                     std::uint64_t blockOffset) {
    using BlockLayout::BlockProgress;
    ReadStop stop;
    if (cursor.readFailed()) {
        stop.reason = PTIOLITE_REASON_READ_FAILED;
        stop.offset = cursor.failedAt();
        return stop;
    }
    const std::uint64_t end = cursor.knownEnd();
    switch (progress.stage) {
    case BlockProgress::Sentinel:
        stop.reason = end <= blockOffset ? PTIOLITE_REASON_BLOCK_BEYOND_END : PTIOLITE_REASON_NO_SENTINEL;
        stop.offset = blockOffset;
        return stop;
    case BlockProgress::Preamble:
        stop.reason = PTIOLITE_REASON_PREAMBLE_CUT;
        stop.offset = end;
        return stop;
    default:
        break;
    }
    // The file ended inside an entry: the one being read, or, when its start lies beyond the
    // end, the one before, whose text was skipped unread.
    std::uint32_t entry = progress.stage == BlockProgress::Whole ? progress.entryCount - 1 : progress.entry;
    std::uint64_t start = progress.entryStart;
    if (end < start && entry > 0) {
        --entry;
        start = progress.previousStart;
    }
    const std::uint64_t claimed =
        (std::uint64_t{progress.entryCount} - entry) * BlockLayout::EntryHeadSize;
    if (progress.countRefused || end < start || claimed > end - start) {
        stop.reason = PTIOLITE_REASON_COUNT_BEYOND_FILE;
        stop.offset = progress.countAt;
        return stop;
    }
    stop.reason = PTIOLITE_REASON_ENTRY_CUT;
    stop.offset = end;
    stop.entry = entry;
    return stop;
}

} // namespace

bool ReadDrawing(ByteSource& source, BlockCursor::Sizing sizing, HeaderProbe& probe,
                 AppInfoSelector& selector, ReadStop& stop) {
    BlockCursor cursor(source, sizing);
    // A query, which wants one set, reads the rest of a block beyond the window at once where it
    // fits the largest piece. The facts, which look at every set, keep to the stack's piece, so
    // that their largest allocation stays that of their list of set GUIDs.
    if (selector.soleSet() != nullptr)
        cursor.allowHeapPiece();
    std::size_t delivered = 0;
    const unsigned char* window = cursor.readWindow(delivered);
    if (window == nullptr) {
        probe = {0, 0, false};
        stop = ReadStop();
        stop.reason = PTIOLITE_REASON_READ_FAILED;
        return false;
    }
    probe = ProbeHeaderBytes(window, delivered);
    // A block that lies whole in the window is walked where it lies; one that reaches beyond it,
    // once the rest that the window's entries let be estimated is read right behind it.
    if (probe.version >= FirstVersionWithAppInfo) {
        BlockLayout::HeldReach reach;
        if (BlockLayout::ReadHeldBlock(window, delivered, probe.appInfoOffset, selector, reach)) {
            stop = ReadStop();
            return true;
        }
        std::size_t size = 0;
        const unsigned char* bytes =
            cursor.readOnHeld(BlockLayout::EstimatedRestBeyond(window, delivered, reach), size);
        if (bytes != nullptr &&
            BlockLayout::ReadHeldBlock(bytes, size, probe.appInfoOffset, selector, reach)) {
            stop = ReadStop();
            return true;
        }
    }
    return ReadProbedDrawing(cursor, probe, selector, stop);
}

bool ReadProbedDrawing(BlockCursor& cursor, const HeaderProbe& probe, AppInfoSelector& selector,
                       ReadStop& stop) {
    stop = ReadStop();
    if (probe.version == 0) {
        stop.reason = PTIOLITE_REASON_UNKNOWN_VERSION;
        return false;
    }
    if (probe.version < FirstVersionWithAppInfo) {
        stop.reason = PTIOLITE_REASON_NO_BLOCK;
        return false;
    }
    cursor.startAt(probe.appInfoOffset);
    BlockLayout::BlockProgress progress;
    if (BlockLayout::ReadFromSentinel(cursor, selector, progress) && cursor.finish())
        return true;
    stop = StopInBlock(cursor, progress, probe.appInfoOffset);
    return false;
}

namespace {

// The reading of an opened file, or why it could not be read.
bool ReadOpenedDrawing(const PAL::FileIO::UniqueFile& file, HeaderProbe& probe, AppInfoSelector& selector,
                       ReadStop& stop) {
    namespace FileIO = PAL::FileIO;
    if (file.openStatus() != 0) {
        probe = {0, 0, false};
        stop = ReadStop();
        stop.reason = file.openStatus() == FileIO::FileStatus::NotAFile ? PTIOLITE_REASON_NOT_A_FILE
                                                                         : PTIOLITE_REASON_NOT_OPENED;
        stop.systemError = file.systemError();
        return false;
    }
    FileByteSource source(file);
    const bool read = ReadDrawing(source, BlockCursor::Sizing::ReadAhead, probe, selector, stop);
    if (stop.reason == PTIOLITE_REASON_READ_FAILED) {
        stop.systemError = file.systemError();
        // A first read refused for the kind of file: a folder or pipe, not an I/O error.
        if (!probe.opened && file.readStatus() == FileIO::FileStatus::NotAFile)
            stop.reason = PTIOLITE_REASON_NOT_A_FILE;
    }
    return read;
}

} // namespace

// The file object, of this read alone and made without the heap, closes the file on every way
// out, an exception included.
bool ReadDrawingFile(const WideChar* path, HeaderProbe& probe, AppInfoSelector& selector,
                     ReadStop& stop) {
    return ReadOpenedDrawing(OpenDrawing<PAL::FileIO::UniqueFile>(path), probe, selector, stop);
}

bool ReadDrawingFile(const char* name, HeaderProbe& probe, AppInfoSelector& selector,
                     ReadStop& stop) {
    return ReadOpenedDrawing(OpenDrawing<PAL::FileIO::UniqueFile>(name), probe, selector, stop);
}

bool MemoryByteSource::readAt(std::uint64_t offset, void* buffer, std::size_t count,
                              std::size_t& delivered) {
    delivered = 0;
    if (offset < size) {
        const std::uint64_t left = size - offset;
        delivered = left < count ? static_cast<std::size_t>(left) : count;
        std::memcpy(buffer, data + offset, delivered);
    }
    return true;
}

} // namespace PtIOLite
