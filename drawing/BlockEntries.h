// BlockEntries.h - the layout of the application-information block read from its offset on: one
// reading for both readers, the buffered one over a file's read position (BufferedFile) and the
// positioned one over a byte source (BlockCursor).
#ifndef PTIOLITE_DRAWING_BLOCKENTRIES_H
#define PTIOLITE_DRAWING_BLOCKENTRIES_H

#include "drawing/AppInfo.h"
#include "drawing/BlockCursor.h"
#include "drawing/BufferedFile.h"
#include "drawing/LittleEndian.h"
#include "propset/FindUnits.h"
#include "propset/GuidKey.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace PtIOLite {
namespace BlockLayout {

// Each entry starts with its set's GUID as stored and the unit count of its text: read as one
// field, since the entry fails alike wherever in them the file ends.
constexpr std::uint32_t EntryHeadSize = 16 + 2;

// The unit count that the entry head at head stores behind its GUID.
inline std::uint32_t UnitCountOfHead(const unsigned char* head) noexcept {
    return LoadLittleEndian<std::uint16_t>(head + 16);
}

// The bytes of the entry whose head is at head: the head and its text.
inline std::size_t EntrySizeOfHead(const unsigned char* head) noexcept {
    return EntryHeadSize + 2 * std::size_t{UnitCountOfHead(head)};
}
// What follows the sentinel before the first entry at the least: the first value, the unit
// count of the first string and the entry count.
constexpr std::uint32_t PreambleSize = 4 + 2 + 4;

// Tells a reader how many bytes from its position on the block holds for sure, so that it may
// read them at once; the buffered reader reads in its own pieces and takes no hint.
inline void Expect(BufferedFile&, std::uint64_t) noexcept {}
inline void Expect(BlockCursor& cursor, std::uint64_t count) noexcept { cursor.expect(count); }

// Tells a reader how many bytes from its position on the block probably holds, judged by the
// entries read so far (read, of which index entries), so that it may read them at once: the
// entries left are taken to be as large as those before them on average, or, before the first
// is through, as this one (thisEntry bytes; 0 while its head is unread). Only a cursor whose
// reads an estimate may still size is told; the buffered reader takes no hint.
inline void Estimate(BufferedFile&, std::uint32_t, std::uint64_t, std::uint64_t, std::uint64_t,
                     std::uint64_t) noexcept {}
inline void Estimate(BlockCursor& cursor, std::uint32_t index, std::uint64_t read,
                     std::uint64_t entriesLeft, std::uint64_t thisEntry,
                     std::uint64_t thisEntryRead) noexcept {
    if (cursor.takesEstimates() && (index > 0 || thisEntry != 0))
        cursor.estimate(index, read, entriesLeft, thisEntry, thisEntryRead);
}

// False when the reader knows that the block cannot hold count more bytes: an entry count that
// the file cannot hold then fails at once instead of at the file's end, with the same result.
// The buffered reader, the reference, finds the end by reading.
inline bool MayHold(BufferedFile&, std::uint64_t) noexcept { return true; }
inline bool MayHold(BlockCursor& cursor, std::uint64_t count) { return cursor.mayHold(count); }

// Where the reading of a block got to: for a read that failed, where it stopped.
struct BlockProgress {
    enum Stage { Sentinel, Preamble, Entries, Whole };
    Stage stage = Sentinel;
    std::uint32_t entryCount = 0;
    std::uint64_t countAt = 0;         // where the entry count is stored
    bool countRefused = false;         // the reader knew the file cannot hold the entries
    std::uint32_t entry = 0;           // the entry being read
    std::uint64_t entryStart = 0;      // where it starts
    std::uint64_t previousStart = 0;   // where the one before it starts
};

// The reader's position in the file, for the progress; the buffered reader does not tell it.
inline std::uint64_t Position(BufferedFile&) noexcept { return 0; }
inline std::uint64_t Position(BlockCursor& cursor) noexcept { return cursor.offset(); }

// Reads past the entries of other sets than soleSet that lie whole within the bytes the reader
// holds, at most left of them, in one loop without a call per entry; returns how many, with the
// progress at the last one as the entry-by-entry reading leaves it. The buffered reader, the
// reference, reads each entry.
inline std::uint32_t PassOtherSets(BufferedFile&, const GuidBytes&, std::uint32_t, std::uint32_t,
                                   BlockProgress&) noexcept {
    return 0;
}
inline std::uint32_t PassOtherSets(BlockCursor& cursor, const GuidBytes& soleSet,
                                   std::uint32_t index, std::uint32_t left,
                                   BlockProgress& progress) noexcept {
    std::size_t available = 0;
    const unsigned char* bytes = cursor.peekBuffered(available);
    // The GUIDs are compared as two 64-bit words, and the progress is set once, for the last
    // entry passed: this loop runs for every entry of a large block.
    std::uint64_t wanted[2];
    std::memcpy(wanted, soleSet.data(), sizeof wanted);
    std::size_t at = 0;
    std::size_t last = 0;
    std::size_t beforeLast = 0;
    std::uint32_t passed = 0;
    if (available < EntryHeadSize)
        return 0;
    // An entry's head lies whole in the bytes while it starts at or before headsEnd. The second
    // word of a GUID is compared only where the first is the wanted set's, as it rarely is.
    const std::size_t headsEnd = available - EntryHeadSize;
    while (passed < left && at <= headsEnd) {
        const unsigned char* head = bytes + at;
        std::uint64_t word;
        std::memcpy(&word, head, sizeof word);
        if (word == wanted[0]) {
            std::memcpy(&word, head + 8, sizeof word);
            if (word == wanted[1])
                break;
        }
        const std::size_t whole = EntrySizeOfHead(head);
        if (available - at < whole)
            break;
        beforeLast = last;
        last = at;
        at += whole;
        ++passed;
    }
    if (passed != 0) {
        const std::uint64_t start = cursor.offset();
        progress.entry = index + passed - 1;
        progress.previousStart = passed > 1 ? start + beforeLast : progress.entryStart;
        progress.entryStart = start + last;
    }
    cursor.skipBuffered(at);
    return passed;
}

// True when stored units that begin at bytes can be read as units where they lie: the machine's
// order is the file's and they start at a unit's alignment (a block at an odd offset has its
// texts copied).
inline bool UnitsReadInPlace(const unsigned char* bytes) noexcept {
    return HostIsLittleEndian && reinterpret_cast<std::uintptr_t>(bytes) % alignof(WideChar) == 0;
}

// Offers selector the chosen text of units units where the reader holds it whole: true when the
// selector took it, and the reader is then past the text. Only the positioned reader holds a block's
// bytes in place; the units are taken as they lie when the machine's order is the file's and
// they start at a unit's alignment in the buffer (a block at an odd offset has its text copied).
inline bool OfferInPlace(BufferedFile&, std::uint32_t, const GUID&, AppInfoSelector&) noexcept {
    return false;
}
inline bool OfferInPlace(BlockCursor& cursor, std::uint32_t units, const GUID& setGuid,
                         AppInfoSelector& selector) {
    std::size_t available = 0;
    const unsigned char* bytes = cursor.peekBuffered(available);
    const std::size_t size = std::size_t{units} * 2;
    if (available < size || !UnitsReadInPlace(bytes))
        return false;
    // The buffer's bytes came from the file as raw storage; read as units in place.
    const auto* text = reinterpret_cast<const WideChar*>(bytes);
    if (!selector.takeText(setGuid, std::basic_string_view<WideChar>(text, units)))
        return false;
    cursor.skipBuffered(size);
    return true;
}

// Blocks held whole in memory: most drawings hold their block in the first window, whose bytes
// are then walked where they lie, in loops over the entries' heads, without a reader. Each walk
// reads the block as ReadFromSentinel reads it, with the same result, where it lies whole in the
// size bytes at bytes; where it does not (no sentinel found in them, an entry reaching beyond
// them), a walk answers false with nothing decided, and the reader then reads the block.

// Where the entries of the block at offset begin in the bytes (the sentinel searched within the
// scan's reach, the preamble read past), and their count: false when that much does not lie in
// the bytes.
inline bool FindHeldEntries(const unsigned char* bytes, std::size_t size, std::uint64_t offset,
                            std::size_t& entries, std::uint32_t& count) noexcept {
    constexpr std::size_t SentinelSize = sizeof AppInfoSentinel;
    if (offset > size || size - offset < SentinelSize + PreambleSize)
        return false;
    // The scan's reach: a sentinel whose last byte is the ScanLimit - 1st after offset is found.
    const std::size_t first = static_cast<std::size_t>(offset);
    const std::size_t reach = first + (BlockCursor::ScanLimit - 1 - SentinelSize);
    const std::size_t last = std::min(size - SentinelSize, reach);
    std::size_t sentinel = first;
    while (std::memcmp(bytes + sentinel, AppInfoSentinel, SentinelSize) != 0) {
        const void* next = sentinel < last ? std::memchr(bytes + sentinel + 1, AppInfoSentinel[0], last - sentinel)
                                           : nullptr;
        if (next == nullptr)
            return false;
        sentinel = static_cast<std::size_t>(static_cast<const unsigned char*>(next) - bytes);
    }
    // Past the first value, to the first string's unit count.
    std::size_t at = sentinel + SentinelSize + 4;
    if (at > size || size - at < 2)
        return false;
    at += 2 + 2 * std::size_t{LoadLittleEndian<std::uint16_t>(bytes + at)};
    if (at > size || size - at < 4)
        return false;
    count = LoadLittleEndian<std::uint32_t>(bytes + at);
    entries = at + 4;
    return true;
}

// Where a walk over held entries stopped short, for the estimate of what the block holds beyond
// the bytes: left entries, from the one at at on, did not lie in them; none when left is 0.
struct HeldReach {
    std::size_t entries = 0;  // where the entries begin
    std::uint32_t count = 0;  // how many the block holds
    std::uint32_t left = 0;
    std::size_t at = 0;
};

// Walks the count entries whose heads begin at entries in the size bytes at bytes, in block
// order, calling visit(at, whole) with each one's offset and size, head and text: true when every
// one lies in the bytes, false at the first that does not, with reach telling which.
template <typename Visit>
bool WalkHeldEntries(const unsigned char* bytes, std::size_t size, std::size_t entries,
                     std::uint32_t count, Visit&& visit, HeldReach& reach) {
    std::size_t at = entries;
    for (std::uint32_t left = count; left != 0; --left) {
        // An entry whose head is not held is at least as large as its head.
        const std::size_t whole = size - at >= EntryHeadSize ? EntrySizeOfHead(bytes + at) : EntryHeadSize;
        if (size - at < whole) {
            reach = {entries, count, left, at};
            return false;
        }
        visit(at, whole);
        at += whole;
    }
    return true;
}

// The bytes that the block probably holds beyond the size bytes held, from where a walk over
// them stopped short: the entries left are taken to be as large as those before them on
// average, as the reader estimates the rest of a block (BlockCursor::estimate), the one it
// stopped at as large as its head says where that is held; where none lay whole, all as that
// one. 0 when nothing tells.
inline std::uint64_t EstimatedRestBeyond(const unsigned char* bytes, std::size_t size,
                                         const HeldReach& reach) noexcept {
    if (reach.left == 0)
        return 0;
    const std::uint32_t passed = reach.count - reach.left;
    const std::uint64_t stoppedAt = size - reach.at >= EntryHeadSize ? EntrySizeOfHead(bytes + reach.at) : 0;
    const std::uint64_t each = passed > 0 ? (reach.at - reach.entries + passed - 1) / passed : stoppedAt;
    if (each == 0)
        return 0;
    // At most 2^32 entries of at most 18 + 2 * 65535 bytes each: no overflow.
    const std::uint64_t end = reach.at + std::max(stoppedAt, each) + std::uint64_t{reach.left - 1} * each;
    return end > size ? end - size : 0;
}

// Where the first text of the wanted set lies in a block held whole in memory.
struct HeldSet {
    bool found = false;
    std::size_t textAt = 0;   // the offset of its units in the bytes held
    std::uint32_t units = 0;  // as its unit count stores them
    HeldReach reach;          // where the walk stopped short, when the block did not lie whole
};

// The walk for a selector of one set: true, with held telling where the first text of the set
// whose GUID is stored as wanted lies, when the block lies whole in the bytes. A query of a
// small drawing takes this walk alone, which costs little more code than the bytes it looks at.
inline bool FindHeldSet(const unsigned char* bytes, std::size_t size, std::uint64_t offset,
                        const GuidBytes& wanted, HeldSet& held) noexcept {
    std::size_t entries = 0;
    std::uint32_t count = 0;
    if (!FindHeldEntries(bytes, size, offset, entries, count))
        return false;
    held = HeldSet();
    return WalkHeldEntries(
        bytes, size, entries, count,
        [&](std::size_t at, std::size_t whole) {
            if (!held.found && std::memcmp(bytes + at, wanted.data(), wanted.size()) == 0) {
                held.found = true;
                held.textAt = at + EntryHeadSize;
                held.units = static_cast<std::uint32_t>((whole - EntryHeadSize) / 2);
            }
        },
        held.reach);
}

// Makes text, whose units were copied as the block stores them, the text they hold: the units
// in the machine's order, ended at the first unit 0 (the units after it were read only to be
// passed).
inline void StoredUnitsToText(WideString& text) noexcept {
    StoredUnitsToHost(text.data(), text.size());
    text.resize(UnitsBefore(text.data(), text.size(), 0));
}

// The walk for any selector, with the calls that ReadFromSentinel makes of it: true when the
// block lies whole in the bytes. Nothing is called before that is known, so that on false the
// reader starts the block afresh; reach then tells where the walk stopped short, if it got to the
// entries. Exceptions of the selector and std::bad_alloc pass through.
inline bool ReadHeldBlock(const unsigned char* bytes, std::size_t size, std::uint64_t offset,
                          AppInfoSelector& selector, HeldReach& reach) {
    std::size_t entries = 0;
    std::uint32_t count = 0;
    reach = HeldReach();
    if (!FindHeldEntries(bytes, size, offset, entries, count) ||
        !WalkHeldEntries(bytes, size, entries, count, [](std::size_t, std::size_t) {}, reach))
        return false;
    selector.onEntryCount(count);
    const GUID* soleSet = selector.soleSet();
    const GuidBytes soleBytes = soleSet != nullptr ? StoredGuidBytes(*soleSet) : GuidBytes{};
    WalkHeldEntries(bytes, size, entries, count, [&](std::size_t at, std::size_t whole) {
        const unsigned char* head = bytes + at;
        // The entries of other sets than a sole selector's are passed without a call.
        if (soleSet != nullptr && std::memcmp(head, soleBytes.data(), soleBytes.size()) != 0)
            return;
        const GUID setGuid = GuidOfStoredBytes(head);
        const unsigned char* units = head + EntryHeadSize;
        const std::size_t unitCount = (whole - EntryHeadSize) / 2;
        if (WideString* chosen = selector.selectText(setGuid)) {
            // The bytes came from the file as raw storage; read as units in place.
            const bool taken =
                UnitsReadInPlace(units) &&
                selector.takeText(setGuid, std::basic_string_view<WideChar>(
                                               reinterpret_cast<const WideChar*>(units), unitCount));
            if (!taken) {
                chosen->resize(unitCount);
                if (unitCount != 0)
                    std::memcpy(chosen->data(), units, unitCount * 2);
                StoredUnitsToText(*chosen);
            }
        }
        selector.onEntryRead(setGuid);
    }, reach);
    return true;
}

template <typename Reader>
bool ReadUInt32(Reader& reader, std::uint32_t& value) {
    unsigned char bytes[4];
    if (!reader.readBytes(bytes, sizeof bytes))
        return false;
    value = LoadLittleEndian<std::uint32_t>(bytes);
    return true;
}

// Reads the units of a counted string whose unit count has been read into into, replacing what
// it held, or past them when into is null. On false into holds an unspecified part of the units.
template <typename Reader>
bool ReadUnits(Reader& reader, std::uint32_t units, WideString* into) {
    if (into == nullptr)
        return reader.skipBytes(units * 2);

    // The units go straight into the string's storage; only the string's own allocation is made.
    WideString& text = *into;
    text.resize(units);
    if (!reader.readBytes(text.data(), units * 2))
        return false;
    StoredUnitsToText(text);
    return true;
}

// Reads one counted string into into, or past it when into is null, as ReadUnits does.
template <typename Reader>
bool ReadCountedText(Reader& reader, WideString* into) {
    unsigned char countBytes[2];
    if (!reader.readBytes(countBytes, sizeof countBytes))
        return false;
    const std::uint32_t units = LoadLittleEndian<std::uint16_t>(countBytes);
    return ReadUnits(reader, units, into);
}

// Reads the block from the reader's position, the header's offset: the sentinel within reach,
// the preamble, the entry count and every entry, handed to selector as AppInfoSelector says.
// True when the block was read to the end of its last entry.
template <typename Reader>
bool ReadFromSentinel(Reader& reader, AppInfoSelector& selector, BlockProgress& progress) {
    // The sentinel may begin anywhere in the first bytes after the offset; what lies before it
    // is skipped unseen.
    progress.stage = BlockProgress::Sentinel;
    if (reader.scanPast(AppInfoSentinel, sizeof AppInfoSentinel) < 0)
        return false;
    progress.stage = BlockProgress::Preamble;

    // The first value and the first string are not interpreted; only their lengths matter.
    Expect(reader, PreambleSize);
    if (!reader.skipBytes(4))
        return false;
    unsigned char countBytes[2];
    if (!reader.readBytes(countBytes, sizeof countBytes))
        return false;
    const std::uint32_t firstUnits = LoadLittleEndian<std::uint16_t>(countBytes);
    Expect(reader, firstUnits * 2 + 4);
    if (!ReadUnits(reader, firstUnits, nullptr))
        return false;

    progress.countAt = Position(reader);
    std::uint32_t entryCount = 0;
    if (!ReadUInt32(reader, entryCount))
        return false;
    progress.stage = BlockProgress::Entries;
    progress.entryCount = entryCount;
    progress.entryStart = Position(reader);
    progress.previousStart = progress.entryStart;
    selector.onEntryCount(entryCount);
    if (!MayHold(reader, std::uint64_t{entryCount} * EntryHeadSize)) {
        progress.countRefused = true;
        return false;
    }

    // Each entry takes at least 18 bytes, so a count larger than the file can hold ends at the
    // end of the file instead of looping on.
    // A single entry is read as any other; the pass pays from two on.
    const GUID* soleSet = entryCount > 1 ? selector.soleSet() : nullptr;
    const std::uint64_t firstEntryStart = Position(reader);
    const GuidBytes soleBytes = soleSet != nullptr ? StoredGuidBytes(*soleSet) : GuidBytes{};
    for (std::uint32_t index = 0; index < entryCount; ++index) {
        if (soleSet != nullptr) {
            index += PassOtherSets(reader, soleBytes, index, entryCount - index, progress);
            if (index == entryCount)
                break;
        }
        progress.entry = index;
        progress.previousStart = progress.entryStart;
        progress.entryStart = Position(reader);
        const std::uint64_t entriesLeft = entryCount - index;
        Expect(reader, entriesLeft * EntryHeadSize);
        Estimate(reader, index, progress.entryStart - firstEntryStart, entriesLeft, 0, 0);
        unsigned char copied[EntryHeadSize];
        const unsigned char* head = reader.takeBuffered(EntryHeadSize);
        if (head == nullptr) {
            if (!reader.readBytes(copied, sizeof copied))
                return false;
            head = copied;
        }
        const GUID setGuid = GuidOfStoredBytes(head);
        const std::uint32_t units = UnitCountOfHead(head);
        Expect(reader, units * 2 + (entriesLeft - 1) * EntryHeadSize);
        Estimate(reader, index, progress.entryStart - firstEntryStart, entriesLeft,
                 EntryHeadSize + units * 2, EntryHeadSize);
        WideString* chosen = selector.selectText(setGuid);
        if (!(chosen != nullptr && OfferInPlace(reader, units, setGuid, selector)) &&
            !ReadUnits(reader, units, chosen))
            return false;
        selector.onEntryRead(setGuid);
    }
    progress.stage = BlockProgress::Whole;
    return true;
}

} // namespace BlockLayout
} // namespace PtIOLite

#endif // PTIOLITE_DRAWING_BLOCKENTRIES_H
