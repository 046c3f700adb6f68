// BlockCursor.cpp - positioned forward reads of a drawing's block, and the bounded sentinel scan.
#include "drawing/BlockCursor.h"

#include <algorithm>

namespace PtIOLite {

const unsigned char* BlockCursor::readWindow(std::size_t& delivered) {
    next = 0;
    pos = 0;
    fill = 0;
    delivered = 0;
    // One call for a file, which delivers all it holds up to the window's end; a source that
    // delivers less is asked again until the header is there, or the source ends.
    do {
        std::size_t got = 0;
        if (!readSource(buffer + fill, WindowSize - fill, got))
            return nullptr;
        if (got == 0)
            break;
        fill += got;
        next += got;
    } while (fill < HeaderSize);
    delivered = fill;
    return buffer;
}

void BlockCursor::adoptWindow(const unsigned char* window, std::size_t delivered) noexcept {
    next = 0;
    pos = 0;
    if (delivered != 0)
        std::memcpy(buffer, window, delivered);
    noteRead(WindowSize, delivered);
    fill = delivered;
    next = delivered;
}

const unsigned char* BlockCursor::readOnHeld(std::uint64_t more, std::size_t& held) {
    held = 0;
    if (sizing != Sizing::ReadAhead || failed || pos != 0 || fill != WindowSize || next != fill ||
        more == 0 || more > LargestPiece)
        return nullptr;
    const std::size_t size = WindowSize + static_cast<std::size_t>(more) + EstimateSlack;
    if (size > capacity) {
        if (!heapAllowed || heapPiece != nullptr || size > LargestPiece)
            return nullptr;
        // Its bytes are not cleared: only those read into it are ever looked at.
        heapPiece.reset(new unsigned char[size]);
        std::memcpy(heapPiece.get(), buffer, fill);
        buffer = heapPiece.get();
        capacity = size;
    }
    std::size_t got = 0;
    if (!readSource(buffer + fill, size - fill, got))
        return nullptr;
    fill += got;
    next += got;
    held = fill;
    return buffer;
}

void BlockCursor::startAt(std::uint64_t offset) noexcept {
    const std::uint64_t bufferStart = next - fill;
    expectedEnd = 0;
    if (offset >= bufferStart && offset <= next) {
        pos = static_cast<std::size_t>(offset - bufferStart);
        return;
    }
    pos = 0;
    fill = 0;
    next = offset;
}

bool BlockCursor::readSource(unsigned char* into, std::size_t size, std::size_t& delivered) {
    delivered = 0;
    // A source known to end here holds nothing more to ask for: a drawing cut inside the window
    // costs that one read.
    if (next >= sourceEnd)
        return true;
    // A source that reports more than it was asked for has failed as surely as one that reports
    // an error; trusting the count would read past the buffer.
    if (!source.readAt(next, into, size, delivered) || delivered > size) {
        delivered = 0;
        failed = true;
        failedOffset = next;
        return false;
    }
    noteRead(size, delivered);
    return true;
}

void BlockCursor::noteRead(std::size_t size, std::size_t delivered) noexcept {
    // A file ends where a read of it comes short: right after the bytes delivered. An empty read
    // proves that only where the read before it delivered bytes up to here; after bytes skipped
    // unread (or a start beyond the window) it says no more than that the end lies before, and
    // the size is asked for where the end matters.
    if (endsAtShortRead && delivered < size && (delivered != 0 || next == readEnd))
        sourceEnd = next + delivered;
    if (delivered != 0)
        readEnd = next + delivered;
    else if (size != 0 && next < endSeen)
        endSeen = next;
}

std::uint64_t BlockCursor::estimatedRest() const noexcept {
    std::uint64_t count = 0;
    if (rest.index > 0) {
        const std::uint64_t average = (rest.read + rest.index - 1) / rest.index;
        count = rest.entriesLeft * average - rest.thisEntryRead;
    } else if (rest.thisEntry != 0) {
        count = rest.entriesLeft * rest.thisEntry - rest.thisEntryRead;
    } else {
        return 0;
    }
    return leftBefore(count < UINT64_MAX - rest.at ? rest.at + count : UINT64_MAX);
}

std::size_t BlockCursor::pieceFor(std::size_t needed) const noexcept {
    if (sizing == Sizing::Exact) {
        const std::uint64_t expected = leftBefore(expectedEnd);
        const std::size_t promised =
            expected < Capacity ? static_cast<std::size_t>(expected) : Capacity;
        return std::max(needed, promised);
    }
    // A block whose rest is estimated to fit the piece is read that far, with the heap piece's
    // slack, rather than a whole piece: a drawing holds its other contents behind the block, and
    // a read of 64 KiB where the rest of a block is a few KiB costs a query more than a third of
    // its time. Without an estimate the whole piece is read.
    const std::uint64_t estimated = estimatedRest();
    if (estimated != 0 && estimated < FirstPiece - EstimateSlack)
        return std::max(needed, static_cast<std::size_t>(estimated) + EstimateSlack);
    return std::max(needed, FirstPiece);
}

std::size_t BlockCursor::makeRoom(std::size_t needed) {
    const std::size_t kept = fill - pos;
    const std::uint64_t estimated = estimatedRest();
    // The first time beyond the stack piece, the rest of a block that fits in the largest piece
    // is read at once: the heap piece is sized to it, with EstimateSlack bytes more than
    // estimated, so that a slightly larger last entry does not cost a read of its own. Its bytes
    // are not cleared: only those read into it are ever looked at.
    if (heapAllowed && sizing == Sizing::ReadAhead && heapPiece == nullptr && estimated > Capacity &&
        estimated <= LargestPiece - EstimateSlack) {
        const std::size_t size = std::max(static_cast<std::size_t>(estimated) + EstimateSlack, needed);
        heapPiece.reset(new unsigned char[size]);
        std::memcpy(heapPiece.get(), buffer + pos, kept);
        buffer = heapPiece.get();
        capacity = size;
        pos = 0;
        fill = kept;
        return size;
    }
    // What is left moves to the front, so that a piece always has the rest of the buffer.
    std::memmove(buffer, buffer + pos, kept);
    pos = 0;
    fill = kept;
    return std::min(pieceFor(needed), capacity);
}

bool BlockCursor::bufferAtLeast(std::size_t needed) {
    if (fill - pos >= needed)
        return true;
    if (failed)
        return false;
    const std::size_t wanted = makeRoom(needed);
    while (fill < needed) {
        std::size_t got = 0;
        if (!readSource(buffer + fill, wanted - fill, got) || got == 0)
            return false;
        fill += got;
        next += got;
        // A byte at next proves every byte before it, those of a skip included.
        unchecked = false;
    }
    return true;
}

bool BlockCursor::readBeyond(unsigned char* destination, std::uint32_t count) {
    const std::size_t buffered = fill - pos;
    std::memcpy(destination, buffer + pos, buffered);
    consumed(buffered);
    std::size_t remaining = count - buffered;
    destination += buffered;

    // A large text goes straight into its string rather than through the buffer.
    if (remaining >= Capacity / 2) {
        pos = 0;
        fill = 0;
        while (remaining != 0) {
            std::size_t got = 0;
            if (failed || !readSource(destination, remaining, got) || got == 0)
                return false;
            destination += got;
            remaining -= got;
            next += got;
            unchecked = false;
        }
        return true;
    }
    if (!bufferAtLeast(remaining))
        return false;
    std::memcpy(destination, buffer + pos, remaining);
    consumed(remaining);
    return true;
}

bool BlockCursor::skipBeyond(std::uint32_t count) {
    const std::size_t buffered = fill - pos;
    if (failed)
        return false;
    // An exact cursor reads what it skips, so that it knows where a source of unknown size ends.
    if (sizing == Sizing::Exact) {
        consumed(buffered);
        for (std::size_t left = count - buffered; left != 0;) {
            const std::size_t step = std::min(left, Capacity);
            if (!bufferAtLeast(step))
                return false;
            consumed(step);
            left -= step;
        }
        return true;
    }
    // The skipped bytes are not read: the next read beyond them, or finish(), proves they are
    // there.
    const std::size_t beyond = count - buffered;
    consumed(buffered);
    pos = 0;
    fill = 0;
    next += beyond;
    unchecked = true;
    return true;
}

bool BlockCursor::mayHold(std::uint64_t count) {
    const std::size_t buffered = fill - pos;
    if (count <= buffered || count <= Capacity)
        return true;
    std::uint64_t size = sourceEnd;
    if (size == UINT64_MAX && !source.totalSize(size))
        return true;
    const std::uint64_t at = next - buffered;
    return at <= size && count <= size - at;
}

std::uint64_t BlockCursor::knownEnd() {
    if (sourceEnd != UINT64_MAX)
        return sourceEnd;
    std::uint64_t size = 0;
    if (source.totalSize(size))
        return std::min(size, endSeen);
    return endSeen;
}

bool BlockCursor::finish() {
    if (failed)
        return false;
    if (!unchecked)
        return true;
    unsigned char last = 0;
    std::size_t got = 0;
    --next;
    const bool read = readSource(&last, 1, got);
    ++next;
    if (!read || got != 1)
        return false;
    unchecked = false;
    return true;
}

std::int32_t BlockCursor::scanPast(const unsigned char* pattern, std::int32_t length) {
    if (length < 0 || length >= ScanWindowSize)
        return -1;
    if (length == 0)
        return 0;
    const auto width = static_cast<std::size_t>(length);
    // The pattern must end within this many bytes from the cursor.
    constexpr auto Reach = static_cast<std::size_t>(ScanLimit - 1);
    // Most blocks hold their pattern right at the cursor: the earliest match there is, found
    // without a search.
    if (fill - pos >= width && std::memcmp(buffer + pos, pattern, width) == 0) {
        consumed(width);
        return length;
    }
    const unsigned char last = pattern[width - 1];
    // Every match that ends at or before searched has been looked for.
    std::size_t searched = width - 1;
    for (;;) {
        const std::size_t buffered = fill - pos;
        const std::size_t limit = std::min(buffered, Reach);
        const unsigned char* start = buffer + pos;
        for (std::size_t end = searched + 1; end <= limit;) {
            const void* candidate = std::memchr(start + end - 1, last, limit - end + 1);
            if (candidate == nullptr)
                break;
            end = static_cast<std::size_t>(static_cast<const unsigned char*>(candidate) - start) + 1;
            if (std::memcmp(start + end - width, pattern, width) == 0) {
                consumed(end);
                return static_cast<std::int32_t>(end);
            }
            ++end;
        }
        searched = std::max(searched, limit);
        if (buffered >= Reach)
            return -1;

        std::size_t wanted = Reach;
        if (sizing == Sizing::Exact) {
            // The earliest end of a match: behind the longest tail of the buffered bytes that
            // begins the pattern. Asking for no more keeps the read within the sentinel.
            std::size_t overlap = std::min(width - 1, buffered);
            while (overlap > 0 && std::memcmp(start + buffered - overlap, pattern, overlap) != 0)
                --overlap;
            wanted = buffered + width - overlap;
            if (wanted > Reach)
                return -1;
        }
        bufferAtLeast(wanted);
        if (fill - pos == buffered)
            return -1;
    }
}

} // namespace PtIOLite
