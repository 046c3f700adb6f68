// FileFacts.cpp - the facts query: every cheap answer about a path from one header probe and one
// block read, concluded as the exported queries conclude them.
#include "PtIOLite.h"

#include "drawing/AppInfo.h"
#include "drawing/HeaderProbe.h"
#include "drawing/ReadDrawing.h"
#include "lite/DrawingAnswers.h"
#include "lite/PropertySets.h"
#include "propset/PropertyLookup.h"

#include "propset/FindUnits.h"
#include "propset/GuidKey.h"
#include "text/Utf.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace PtIOLite {

namespace {

// The distinct GUIDs of a block's entries, in the order of their first entries, at most
// QdrFileFacts::MaxSetGuids of them. A few are looked up in the list itself; beyond that in a
// sorted copy, so that a block of millions of entries costs a few comparisons per entry.
class DistinctSetGuids {
public:
    explicit DistinctSetGuids(QdrFileFacts& facts) noexcept : facts(facts) {}

    void add(const GUID& setGuid) {
        if (facts.setGuidsCut)
            return;
        std::vector<GUID>& listed = facts.setGuids;
        const Key key = KeyOf(setGuid);
        auto place = sorted.end();
        if (listed.size() <= FewGuids) {
            for (const GUID& known : listed)
                if (SameGuid(known, setGuid))
                    return;
        } else {
            // Made once the list outgrows a few, then kept in step with it.
            if (sorted.empty()) {
                sorted.reserve(QdrFileFacts::MaxSetGuids);
                for (const GUID& known : listed)
                    sorted.push_back(KeyOf(known));
                std::sort(sorted.begin(), sorted.end());
            }
            place = std::lower_bound(sorted.begin(), sorted.end(), key);
            if (place != sorted.end() && *place == key)
                return;
        }
        if (listed.size() == QdrFileFacts::MaxSetGuids) {
            facts.setGuidsCut = true;
            return;
        }
        listed.push_back(setGuid);
        if (!sorted.empty())
            sorted.insert(place, key);
    }

private:
    static constexpr std::size_t FewGuids = 16;

    // A GUID's 16 bytes as two numbers, compared as such: any order serves to find a GUID among
    // those met, and two integer comparisons are cheaper than a comparison of bytes.
    using Key = std::pair<std::uint64_t, std::uint64_t>;
    static Key KeyOf(const GUID& guid) noexcept {
        static_assert(sizeof(GUID) == 16, "a GUID is 16 bytes");
        Key key;
        std::memcpy(&key.first, &guid, 8);
        std::memcpy(&key.second, reinterpret_cast<const unsigned char*>(&guid) + 8, 8);
        return key;
    }

    QdrFileFacts& facts;
    std::vector<Key> sorted;
};

// IsMarlinQdrFile opens nothing and writes nothing without the extension. Both of its
// properties are texts, found in one pass over the set's text (empty when the block holds no
// Marlin set) and read where they lie; the marker is copied, so that the answer outlives the
// bytes read.
void ConcludeMarlin(WideView marlinText, QdrFileFacts& facts) {
    if (!facts.extension)
        return;
    static constexpr std::uint32_t Wanted[2] = {MarlinMarkerId, MarlinNumberPairId};
    WideView texts[2];
    FindPropertyTexts(MarlinPropSetGuid, marlinText, Wanted, 2, texts);
    // Neither text, as in every drawing without a Marlin set: no marker and no pair, the answers
    // as the facts were reset to.
    if (texts[0].empty() && texts[1].empty())
        return;
    facts.marlinMarker.assign(texts[0]);
    facts.marlin = IsMarlinMarker(facts.marlinMarker.c_str());
    const MarlinPairAnswer pair = ReadMarlinPair(WideString(texts[1]).c_str());
    facts.marlinPairWritten = pair.written;
    facts.beforeDot = pair.beforeDot;
    facts.afterDot = pair.afterDot;
}

// What the facts need from the block: the GUID of every entry, and the texts that the queries
// search, that is the first text stored under the Forgemont and under the Marlin GUID (a later
// entry under the same GUID is never searched). Where the reader holds such a text whole, the
// Forgemont set is listed and the Marlin answers are made from it where it lies; where it does
// not (a text across the end of a read, or at an odd offset), the text is read into the facts'
// room and finish() makes them from that copy. The texts of other entries are read past.
//
// What is made during the read goes straight into the facts: a block that then fails part-way
// has it forgotten again (ForgetBlockAnswers), as the queries ignore such a block.
class FactsBlockReader final : public AppInfoSelector {
public:
    explicit FactsBlockReader(QdrFileFacts& facts) noexcept
        : facts(facts), setGuids(facts), forgemont(ForgemontPropSetGuid, facts.room.forgemontText),
          marlin(MarlinPropSetGuid, facts.room.marlinText) {}

    void onEntryCount(std::uint32_t) override {}

    WideString* selectText(const GUID& setGuid) override {
        if (WideString* text = forgemont.select(setGuid))
            return text;
        return marlin.select(setGuid);
    }

    // Offered only for the entry that selectText chose, the first of its set.
    bool takeText(const GUID& setGuid, WideView storedUnits) override {
        // The text ends at its first unit 0, as the copy read into the room does.
        const WideView text =
            storedUnits.substr(0, UnitsBefore(storedUnits.data(), storedUnits.size(), 0));
        if (SameGuid(setGuid, ForgemontPropSetGuid)) {
            ListNumberedProperties(ForgemontPropSetGuid, text, facts.forgemontProperties);
            forgemontListed = true;
        } else {
            ConcludeMarlin(text, facts);
            marlinConcluded = true;
        }
        return true;
    }

    void onEntryRead(const GUID& setGuid) override {
        setGuids.add(setGuid);
        forgemont.entryRead(setGuid);
        marlin.entryRead(setGuid);
    }

    // Once the block has been read whole: lists the Forgemont set and makes the Marlin answers
    // from what was copied into the room, where the read did not offer them in place. The list
    // of the call before, where the read did not replace it, is replaced or emptied here.
    void finish() {
        if (!forgemontListed) {
            if (forgemont.found())
                ListNumberedProperties(ForgemontPropSetGuid, facts.room.forgemontText,
                                       facts.forgemontProperties);
            else
                facts.forgemontProperties.clear();
        }
        if (!marlinConcluded)
            ConcludeMarlin(marlin.found() ? WideView(facts.room.marlinText) : WideView(), facts);
    }

    bool forgemontStored() const noexcept { return forgemont.found(); }
    bool marlinStored() const noexcept { return marlin.found(); }

private:
    QdrFileFacts& facts;
    DistinctSetGuids setGuids;
    FirstSetText forgemont;
    FirstSetText marlin;
    bool forgemontListed = false;
    bool marlinConcluded = false;
};

// The text that the text getter gives for property propId of a set, from the list of all its
// properties: empty when it is missing or holds no text.
const WideChar* ListedText(const std::vector<QdrFileFacts::Property>& properties,
                           std::uint32_t propId) {
    static constexpr WideChar NoText[1] = {0};
    for (const QdrFileFacts::Property& property : properties)
        if (property.id == propId)
            return property.value.getString();  // empty for a value of another kind
    return NoText;
}

void ConcludeForgemont(QdrFileFacts& facts) {
    facts.forgemont = facts.extension &&
                      IsForgemontMarker(ListedText(facts.forgemontProperties, ForgemontMarkerId));

    // The version text is written into the room the facts' own text had.
    FileVersionAnswer version;
    version.versionText.swap(facts.versionText);
    ReadFileVersion(ListedText(facts.forgemontProperties, ForgemontFileVersionId), version);
    facts.fileVersion = version.result;
    facts.majorMinorWritten = version.majorMinorWritten;
    facts.major = version.major;
    facts.minor = version.minor;
    facts.versionText.swap(version.versionText);
}

// The reason of a block read whole: what the name or the block lacks, for a file that is neither
// a Forgemont nor a Marlin drawing.
std::int32_t WholeReadReason(const QdrFileFacts& facts, bool forgemontStored, bool marlinStored) {
    if (!facts.extension)
        return PTIOLITE_REASON_NO_EXTENSION;
    if (facts.forgemont || facts.marlin)
        return PTIOLITE_REASON_READ_WHOLE;
    if (!forgemontStored)
        return PTIOLITE_REASON_NO_FORGEMONT_SET;
    if (!marlinStored)
        return PTIOLITE_REASON_NO_MARLIN_SET;
    return PTIOLITE_REASON_READ_WHOLE;
}

// The most units of a set's text whose room a facts object keeps between calls: a small
// drawing's sets fit, and a caller that once met a set of 65,535 units does not keep its room.
constexpr std::size_t KeptTextUnits = 4096;

// Empties the set texts read into the facts' room once the answers are made of them, keeping
// the room unless it is larger than a small drawing's texts need.
void EmptyRoom(QdrFileFacts& facts) {
    for (WideString* text : {&facts.room.forgemontText, &facts.room.marlinText}) {
        if (text->capacity() > KeptTextUnits)
            WideString().swap(*text);
        else
            text->clear();
    }
}

// Resets the answers that the block reader makes during the read, keeping the room of their
// lists and texts, but for the Forgemont properties: before a call. The properties of the call
// before stay until the read lists the set in their place (or finds none and empties the list),
// so that the texts they hold lend their storage to the texts listed at their places.
void ForgetReadAnswers(QdrFileFacts& facts) noexcept {
    facts.marlin = false;
    facts.marlinMarker.clear();
    facts.marlinPairWritten = false;
    facts.beforeDot = 0;
    facts.afterDot = 0;
    facts.setGuids.clear();
    facts.setGuidsCut = false;
}

// Resets every answer that the block reader makes during the read: for a block that failed
// part-way, and so never listed its Forgemont set.
void ForgetBlockAnswers(QdrFileFacts& facts) noexcept {
    ForgetReadAnswers(facts);
    facts.forgemontProperties.clear();
}

// Resets every answer of facts but the Forgemont properties, which the read replaces
// (ForgetReadAnswers), keeping the room its lists and texts had, so that a caller that asks
// about many files with one object does not allocate them anew for each.
void Reset(QdrFileFacts& facts) {
    // Field by field, rather than by moving a new object in, which moved every list and text
    // twice (some 450 instructions a call). A field added to the facts must be reset here too:
    // the size below stands guard for that on both targets' 64-bit standard library (other
    // standard libraries lay the lists and texts out at other sizes, and are not checked).
#if defined(__GLIBCXX__) && (SIZE_MAX == UINT64_MAX)
    static_assert(sizeof(QdrFileFacts) == 248, "reset every field of QdrFileFacts here");
#endif
    facts.opened = false;
    facts.version = 0;
    facts.blockRead = false;
    facts.extension = false;
    facts.forgemont = false;
    facts.fileVersion = false;
    facts.majorMinorWritten = false;
    facts.major = 0;
    facts.minor = 0;
    facts.versionText.clear();
    ForgetReadAnswers(facts);
    facts.reason = PTIOLITE_REASON_READ_WHOLE;
    facts.reasonOffset = 0;
    facts.reasonEntry = 0;
    facts.systemError = 0;
    // A call that an exception left may have left a text of any size in the room.
    EmptyRoom(facts);
}

} // namespace

namespace {

// Adapts a caller's reader to the block reader's byte source.
class ReaderByteSource final : public ByteSource {
public:
    explicit ReaderByteSource(QdrByteReader& reader) noexcept : reader(reader) {}
    bool readAt(std::uint64_t offset, void* buffer, std::size_t size,
                std::size_t& delivered) override {
        return reader.readAt(offset, buffer, size, delivered);
    }

private:
    QdrByteReader& reader;
};

// The facts of one reading, whatever it reads from: read(probe, selector, stop) reads the
// drawing, as ReadDrawing does, with the same result.
template <typename Read>
bool FillFacts(QdrFileFacts& facts, bool extension, Read read) {
    Reset(facts);
    facts.extension = extension;

    FactsBlockReader reader(facts);
    HeaderProbe probe{};
    ReadStop stop;
    facts.blockRead = read(probe, reader, stop);
    facts.opened = probe.opened;
    facts.version = probe.version;
    facts.reason = stop.reason;
    facts.reasonOffset = stop.offset;
    facts.reasonEntry = stop.entry;
    facts.systemError = stop.systemError;
    if (!facts.blockRead) {
        // The queries ignore the entries of a block that failed part-way.
        ForgetBlockAnswers(facts);
        EmptyRoom(facts);
        return false;
    }

    reader.finish();
    ConcludeForgemont(facts);
    facts.reason = WholeReadReason(facts, reader.forgemontStored(), reader.marlinStored());
    EmptyRoom(facts);
    return true;
}

} // namespace

bool GetQdrFileFacts(const WideChar* path, QdrFileFacts& facts) {
    return FillFacts(facts, IsPlotraneExtension(path),
                     [path](HeaderProbe& probe, AppInfoSelector& reader, ReadStop& stop) {
                         return ReadDrawingFile(path, probe, reader, stop);
                     });
}

bool GetQdrFileFactsFromMemory(const void* data, std::uint64_t size, const WideChar* name,
                               QdrFileFacts& facts) {
    MemoryByteSource source(data, size);
    return FillFacts(facts, IsPlotraneExtension(name),
                     [&source](HeaderProbe& probe, AppInfoSelector& reader, ReadStop& stop) {
                         return ReadDrawing(source, BlockCursor::Sizing::ReadAhead, probe, reader,
                                            stop);
                     });
}

bool GetQdrFileFactsFromReader(QdrByteReader& reader, const WideChar* name, QdrFileFacts& facts) {
    ReaderByteSource source(reader);
    return FillFacts(facts, IsPlotraneExtension(name),
                     [&source](HeaderProbe& probe, AppInfoSelector& selector, ReadStop& stop) {
                         return ReadDrawing(source, BlockCursor::Sizing::Exact, probe, selector,
                                            stop);
                     });
}

bool GetQdrFileFactsOfSystemName(const char* name, QdrFileFacts& facts) {
    WideString text;
    Text::DecodeUtf8(name, text, Text::Utf8Decoding::Replace);
    return FillFacts(facts, IsPlotraneExtension(text.c_str()),
                     [name](HeaderProbe& probe, AppInfoSelector& reader, ReadStop& stop) {
                         return ReadDrawingFile(name, probe, reader, stop);
                     });
}

} // namespace PtIOLite
