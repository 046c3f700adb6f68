// BlockCursor.h - forward reading of a drawing's application-information block from a byte
// source, in pieces of a fixed buffer, with the bounded sentinel scan of the buffered reader.
#ifndef PTIOLITE_DRAWING_BLOCKCURSOR_H
#define PTIOLITE_DRAWING_BLOCKCURSOR_H

#include "drawing/ByteSource.h"
#include "drawing/HeaderProbe.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace PtIOLite {

// Reads forward from a start offset of a ByteSource: the same operations, the same results and
// the same limits as BufferedFile, but every read is positioned, so the first bytes can come
// from a window read at the start of the file, and bytes that are only checked for being there
// are skipped without being read. Its memory is its buffer, whatever the block's size.
class BlockCursor {
public:
    // The first read at the start of the file: the header and, for most drawings, the block.
    static constexpr std::size_t WindowSize = 4096;
    // The buffer, and the piece read at once into it beyond the window. Measured: on a block of
    // 100 KB beyond the window, pieces of 16 KiB doubling cost 1.7 times the bare reads, one
    // piece of 64 KiB 1.5, one of 128 KiB 1.4; 64 KiB keeps the buffer small enough for the stack
    // of any thread a host may call from.
    static constexpr std::size_t Capacity = 65536;
    static constexpr std::size_t FirstPiece = Capacity;
    // A block whose rest, as the entries read so far let it be estimated, is more than Capacity
    // but at most this many bytes is read into one piece of that size taken from the heap, in
    // one read, as the bare reader reads it: a second buffer of at most 256 KiB for such a block
    // alone, below the size at which either target's heap maps pages of its own for a block.
    static constexpr std::size_t LargestPiece = 262144;
    // What a read sized by an estimate of the block's rest takes beyond it.
    static constexpr std::size_t EstimateSlack = 64;
    // As for BufferedFile: patterns shorter than the window, found within ScanLimit - 1 bytes.
    static constexpr std::int32_t ScanWindowSize = 1024;
    static constexpr std::int32_t ScanLimit = 4096;

    // How the cursor sizes its reads. ReadAhead asks for whole pieces, which a file ends by
    // itself, and skips bytes unread: for a source that tells its size (a file, memory), which
    // then says where a block cut short ends. Exact never asks for a byte beyond what the block
    // is known to hold, for a source that is a caller's stream: only the bytes still wanted, and
    // what expect() promised; it reads what it skips.
    enum class Sizing { ReadAhead, Exact };

    BlockCursor(ByteSource& source, Sizing sizing) noexcept
        : source(source), sizing(sizing), endsAtShortRead(source.endsAtShortRead()) {}
    BlockCursor(const BlockCursor&) = delete;
    BlockCursor& operator=(const BlockCursor&) = delete;

    // Reads up to WindowSize bytes at the start of the source: one call, and more only while the
    // header's HeaderSize bytes are not all there and the source has more. The bytes, valid
    // until the cursor is moved, or null when a read failed; delivered tells how many came.
    const unsigned char* readWindow(std::size_t& delivered);

    // The window as readWindow reads it from a source that ends at a short read (a file), for a
    // caller that read it already with the source's one read at offset 0, which delivered the
    // delivered bytes at window (at most WindowSize), before any read of this cursor: they are
    // copied, and the cursor goes on as after readWindow. A query reads its window into a buffer
    // of its own and needs the cursor, with its large piece, only for a block that reaches beyond
    // the window.
    void adoptWindow(const unsigned char* window, std::size_t delivered) noexcept;

    // For a block that reaches beyond the window: reads the more bytes that its rest probably
    // holds (and EstimateSlack more) right behind the window, in one read, so that the block may
    // be walked where it lies, from the start of the source on; the bytes held, held of them, or
    // null with nothing read. Only for a ReadAhead cursor that holds the whole window as
    // readWindow or adoptWindow left it (a source that ends within the window holds no rest), and
    // only while the window and the rest fit the stack piece, or the heap piece, where allowed,
    // of at most LargestPiece bytes, made for them. Whatever the walk makes of the bytes, the
    // cursor goes on from them: startAt uses them without reading them again.
    const unsigned char* readOnHeld(std::uint64_t more, std::size_t& held);

    // Moves the cursor to offset; bytes of the window from there on are used without reading
    // them again.
    void startAt(std::uint64_t offset) noexcept;

    // Promises that at least count bytes from the cursor on belong to the block: an Exact cursor
    // may then ask for them all at once.
    void expect(std::uint64_t count) noexcept { expectedEnd = endOf(count); }

    // Tells how large the rest of the block probably is, no promise, from the entries read so
    // far: entriesLeft entries from the cursor on, of which this one's first thisEntryRead bytes
    // are consumed already, each as large as the index entries before it on average (read bytes
    // in all), or, for the first, as this one (thisEntry bytes). Kept as told and worked out only
    // where a read is sized by it, so that telling it at every entry costs a few stores. A
    // ReadAhead cursor reads that rest at once beyond its buffer (and EstimateSlack more): in the
    // heap piece, where allowed, when it fits LargestPiece but not the piece, and no further than
    // that where it fits the piece.
    void estimate(std::uint32_t index, std::uint64_t read, std::uint64_t entriesLeft,
                  std::uint64_t thisEntry, std::uint64_t thisEntryRead) noexcept {
        rest = {offset(), index, read, entriesLeft, thisEntry, thisEntryRead};
    }
    // Allows the heap piece (not allowed unless this is called).
    void allowHeapPiece() noexcept { heapAllowed = true; }
    // True while an estimate may still size a read.
    bool takesEstimates() const noexcept {
        return sizing == Sizing::ReadAhead && heapPiece == nullptr;
    }

    // False when the source is known to end before count more bytes from the cursor on; true
    // when it holds them or may. Asks the source for its size only for more than a piece.
    bool mayHold(std::uint64_t count);

    // As BufferedFile::readBytes, takeBuffered, skipBytes and scanPast.
    bool readBytes(void* destination, std::uint32_t count) {
        if (fill - pos >= count) {
            if (count != 0)
                std::memcpy(destination, buffer + pos, count);
            consumed(count);
            return true;
        }
        return readBeyond(static_cast<unsigned char*>(destination), count);
    }
    const unsigned char* takeBuffered(std::uint32_t count) noexcept {
        if (fill - pos < count)
            return nullptr;
        const unsigned char* taken = buffer + pos;
        consumed(count);
        return taken;
    }
    // Inline for the bytes buffered: a query skips every entry it does not want, most of them
    // within the buffer.
    bool skipBytes(std::uint32_t count) {
        if (fill - pos >= count) {
            consumed(count);
            return true;
        }
        return skipBeyond(count);
    }
    std::int32_t scanPast(const unsigned char* pattern, std::int32_t length);

    // The bytes buffered from the cursor on, count of them, left in place: for a caller that
    // reads past several small fields at once with skipBuffered.
    const unsigned char* peekBuffered(std::size_t& count) const noexcept {
        count = fill - pos;
        return buffer + pos;
    }
    // Consumes count bytes of those that peekBuffered showed.
    void skipBuffered(std::size_t count) noexcept { consumed(count); }

    // True when every byte consumed is there: a skip past the buffer is taken on trust until a
    // later read reaches beyond it, and is checked here with one byte otherwise. False also once
    // any read has failed.
    bool finish();

    // A read of the source failed (rather than the block ending early), and where it began.
    bool readFailed() const noexcept { return failed; }
    std::uint64_t failedAt() const noexcept { return failedOffset; }

    // The source offset of the next byte to deliver.
    std::uint64_t offset() const noexcept { return next - (fill - pos); }

    // Where the source ends, as far as the cursor knows: where a short read of a source that
    // ends at one proved it to end, else its size when it tells one, else the offset at which a
    // read delivered nothing; UINT64_MAX when none is known.
    std::uint64_t knownEnd();

private:
    // The promise is kept as the source offset where it ends, and the estimate with the offset
    // where it was told, so that consuming bytes, which every field of every entry does, only
    // moves the cursor.
    void consumed(std::size_t count) noexcept { pos += count; }
    std::uint64_t endOf(std::uint64_t count) const noexcept {
        const std::uint64_t at = offset();
        return count < UINT64_MAX - at ? at + count : UINT64_MAX;
    }
    std::uint64_t leftBefore(std::uint64_t end) const noexcept {
        const std::uint64_t at = offset();
        return end > at ? end - at : 0;
    }
    // Moves the bytes buffered from the cursor on to the front of a piece that can take wanted
    // bytes: the heap piece, made now, for the estimated rest of a block that fits in it.
    std::size_t makeRoom(std::size_t needed);
    // Makes at least needed bytes (<= Capacity) buffered from the cursor on, keeping those
    // buffered already. False when the source ends first or fails; what came is kept.
    bool bufferAtLeast(std::size_t needed);
    // One read of the source at next into buffer + fill of up to size bytes; the count read.
    bool readSource(unsigned char* into, std::size_t size, std::size_t& delivered);
    // Records what a read of size bytes at next that delivered delivered bytes tells of where
    // the source ends: readSource's reads and the window a caller read (adoptWindow).
    void noteRead(std::size_t size, std::size_t delivered) noexcept;
    bool readBeyond(unsigned char* destination, std::uint32_t count);
    // skipBytes of more than the bytes buffered.
    bool skipBeyond(std::uint32_t count);
    std::size_t pieceFor(std::size_t needed) const noexcept;
    // The bytes from the cursor on that the estimate gives the block; 0 without one.
    std::uint64_t estimatedRest() const noexcept;

    ByteSource& source;
    Sizing sizing;
    std::uint64_t next = 0;       // the source offset of buffer[fill]
    std::uint64_t expectedEnd = 0;  // up to where the block holds its bytes for sure
    std::size_t pos = 0;          // the next byte to deliver; pos <= fill
    std::size_t fill = 0;         // bytes valid in buffer
    bool unchecked = false;       // the last skip ended beyond the buffer and is not yet checked
    bool failed = false;
    std::uint64_t failedOffset = 0;
    std::uint64_t endSeen = UINT64_MAX;  // where a read delivered nothing
    // The estimate as told (estimate()), with where the cursor stood then; none while index and
    // thisEntry are 0.
    struct RestEstimate {
        std::uint64_t at = 0;
        std::uint32_t index = 0;
        std::uint64_t read = 0;
        std::uint64_t entriesLeft = 0;
        std::uint64_t thisEntry = 0;
        std::uint64_t thisEntryRead = 0;
    } rest;
    // Where the source is proved to end (ByteSource::endsAtShortRead), UINT64_MAX while not; no
    // read is asked for from there on. readEnd is the end of the last read that delivered bytes.
    bool endsAtShortRead;
    std::uint64_t sourceEnd = UINT64_MAX;
    std::uint64_t readEnd = 0;
    bool heapAllowed = false;
    // The piece on the stack, aligned so that a text at an even offset of the file lies at a
    // unit's alignment here, and the one the bytes are in: it, or the heap piece once made.
    alignas(8) unsigned char stackPiece[Capacity];
    std::unique_ptr<unsigned char[]> heapPiece;
    unsigned char* buffer = stackPiece;
    std::size_t capacity = Capacity;
};

} // namespace PtIOLite

#endif // PTIOLITE_DRAWING_BLOCKCURSOR_H
