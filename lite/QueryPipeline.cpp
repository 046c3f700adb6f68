// QueryPipeline.cpp - file to the wanted set's text (or to a table of every set) to property to
// variant, nothing kept between calls.
#include "lite/QueryPipeline.h"

#include "drawing/BlockEntries.h"
#include "drawing/OpenDrawing.h"
#include "drawing/ReadDrawing.h"
#include "propset/PropertyLookup.h"

namespace PtIOLite {

namespace {

// Empties propValue, then looks the numeric property propId up with lookup(id): the steps that
// every query shares.
template <typename Lookup>
bool EmptyThenLookUp(std::uint32_t propId, PtQdrPropVariant& propValue, Lookup lookup) {
    // A default variant never compares equal to another, so this always releases what the caller
    // held.
    propValue = PtQdrPropVariant();
    PropertyId id;
    id.setNumber(propId);
    return lookup(id);
}

} // namespace

// Chooses the first text of the one set that the query wants and looks the properties up in it
// where the reader holds it; every other text is read past.
class SetPropertiesQuery::Selector final : public AppInfoSelector {
public:
    explicit Selector(SetPropertiesQuery& query) noexcept
        : query(query), wanted(query.setGuid, query.copied) {}

    void onEntryCount(std::uint32_t) override {}
    WideString* selectText(const GUID& setGuid) override { return wanted.select(setGuid); }
    bool takeText(const GUID&, WideView storedUnits) override {
        query.lookUp(storedUnits, true);
        return true;
    }
    void onEntryRead(const GUID& setGuid) override { wanted.entryRead(setGuid); }
    const GUID* soleSet() const noexcept override { return &query.setGuid; }

    bool found() const noexcept { return wanted.found(); }

private:
    SetPropertiesQuery& query;
    FirstSetText wanted;
};

SetPropertiesQuery::SetPropertiesQuery(const GUID& setGuid,
                                       std::initializer_list<std::uint32_t> propIds) noexcept
    : setGuid(setGuid) {
    for (const std::uint32_t id : propIds) {
        if (count < MaxProperties)
            ids[count++] = id;
    }
}

void SetPropertiesQuery::lookUp(WideView units, bool asStored) {
    // The values are found as soon as the text is there, before the block is known to be read
    // to its end, and copied out of the bytes read; answer() decodes them only when it was.
    for (std::size_t i = 0; i < count; ++i) {
        PropertyId id;
        id.setNumber(ids[i]);
        found[i] = asStored ? FindStoredValue(setGuid, units, id, values[i])
                            : FindValue(setGuid, units, id, values[i]);
    }
    lookedUp = true;
}

namespace {

// Hands the wanted set's text that found tells of, in the size bytes at bytes, to held: true with
// held's answer when the block lies whole in them and the text, if any, lies at a unit's
// alignment; false with held not called otherwise (a text at an odd offset is left to the
// reader, which copies it). Inline, as the walk of a small block is the query's whole reading.
template <typename Held>
__attribute__((always_inline)) inline bool OfferHeldSet(const unsigned char* bytes, std::size_t size,
                                                        std::uint64_t offset, const GuidBytes& wanted,
                                                        BlockLayout::HeldSet& found, Held& held,
                                                        bool& answer) {
    if (!BlockLayout::FindHeldSet(bytes, size, offset, wanted, found) ||
        (found.found && !BlockLayout::UnitsReadInPlace(bytes + found.textAt)))
        return false;
    if (!found.found) {
        answer = held(nullptr);
        return true;
    }
    // The bytes came from the file as raw storage; read as units in place.
    const WideView text(reinterpret_cast<const WideChar*>(bytes + found.textAt), found.units);
    answer = held(&text);
    return true;
}

// The rest of ReadWantedSet's reading, for a block that does not lie whole in the window, the
// cursor with its large piece on the window read already: the rest that the window's entries
// let be estimated is read right behind it in one read and walked where the block then lies
// whole; otherwise the reader goes on from the bytes held. Out of line, so that a query of a
// block in the window keeps a small frame.
template <typename Held, typename Read>
__attribute__((noinline)) bool ReadBeyondWindow(const PAL::FileIO::UniqueFile& file,
                                                const unsigned char* window, std::size_t delivered,
                                                const HeaderProbe& probe, const GuidBytes& wanted,
                                                BlockLayout::HeldSet& found, Held& held, Read& read) {
    FileByteSource source(file);
    BlockCursor cursor(source, BlockCursor::Sizing::ReadAhead);
    cursor.adoptWindow(window, delivered);
    // The query wants one set: its block's rest may take the heap piece, as the reader's would.
    cursor.allowHeapPiece();
    std::size_t size = 0;
    const unsigned char* bytes =
        cursor.readOnHeld(BlockLayout::EstimatedRestBeyond(window, delivered, found.reach), size);
    bool answer = false;
    if (bytes != nullptr && OfferHeldSet(bytes, size, probe.appInfoOffset, wanted, found, held, answer))
        return answer;
    return read(cursor, probe);
}

// Reads the drawing at path through one open for the set setGuid. Where the whole block lies in
// the first window, as in most drawings, its entries are walked where they lie and held(text) is
// called with the set's first text as the block stores it (its units up to the first unit 0 are
// the text), or with null when the block holds no such set; otherwise read(cursor, probe) reads
// the block on from the window. False, with neither called, when the file cannot be opened or
// read or its version has no block. The file object, of this read alone, closes the file on
// every way out.
template <typename Held, typename Read>
bool ReadWantedSet(const WideChar* path, const GUID& setGuid, Held held, Read read) {
    const PAL::FileIO::UniqueFile file = OpenDrawing<PAL::FileIO::UniqueFile>(path);
    if (file.openStatus() != 0)
        return false;
    // The window is read as the reader reads it from a file: one read, which a file fills up to
    // its end. Aligned as the reader's piece, so that a text at an even offset of the file lies at
    // a unit's alignment here.
    alignas(8) unsigned char window[BlockCursor::WindowSize];
    unsigned int got = 0;
    if (!file.readAt(0, window, BlockCursor::WindowSize, &got))
        return false;
    const std::size_t delivered = got;
    const HeaderProbe probe = ProbeHeaderBytes(window, delivered);
    if (probe.version < FirstVersionWithAppInfo)
        return false;
    const GuidBytes wanted = StoredGuidBytes(setGuid);
    BlockLayout::HeldSet found;
    bool answer = false;
    if (OfferHeldSet(window, delivered, probe.appInfoOffset, wanted, found, held, answer))
        return answer;
    return ReadBeyondWindow(file, window, delivered, probe, wanted, found, held, read);
}

} // namespace

bool SetPropertiesQuery::read(const WideChar* path) {
    return ReadWantedSet(
        path, setGuid,
        [this](const WideView* text) {
            stored = text != nullptr;
            if (stored)
                lookUp(*text, true);
            return true;
        },
        [this](BlockCursor& cursor, const HeaderProbe& probe) { return readBlock(cursor, probe); });
}

bool SetPropertiesQuery::readBlock(BlockCursor& cursor, const HeaderProbe& probe) {
    Selector selector(*this);
    ReadStop stop;
    if (!ReadProbedDrawing(cursor, probe, selector, stop))
        return false;
    stored = selector.found();
    // A text that did not lie whole in the bytes read was copied: it is searched now.
    if (stored && !lookedUp)
        lookUp(copied, false);
    return true;
}

bool SetPropertiesQuery::answer(std::size_t index, PtQdrPropVariant& propValue) {
    // A property id that cannot be looked up (above 2147483647) is refused by the lookup itself.
    // The decoding writes propValue only when the value decodes; anything else empties it.
    if (index < count && stored && found[index] && values[index].decode(propValue))
        return true;
    propValue = PtQdrPropVariant();
    return false;
}

// Only the wanted set's text is looked at: the block is read as LoadPropertySets reads it, with
// the same result, but through one open and without a table of every set. A block held whole in
// the window is known whole before the lookup, which then decodes straight into propValue.
bool QueryFileProperty(const WideChar* path, const GUID& setGuid, std::uint32_t propId,
                       PtQdrPropVariant& propValue) {
    return ReadWantedSet(
        path, setGuid,
        [&](const WideView* text) {
            PropertyId id;
            id.setNumber(propId);
            if (text != nullptr && FindStoredProperty(setGuid, *text, id, propValue))
                return true;
            propValue = PtQdrPropVariant();
            return false;
        },
        [&](BlockCursor& cursor, const HeaderProbe& probe) {
            SetPropertiesQuery query(setGuid, {propId});
            return query.readBlock(cursor, probe) && query.answer(0, propValue);
        });
}

bool LoadPropertySets(const WideChar* path, PropSetTable& table) {
    table.clear();
    AppInfoNotifier notifier(&table);
    return ReadAppInfo(path, notifier);
}

bool QueryProperty(const GUID& setGuid, const PropSetTable& table, std::uint32_t propId,
                   PtQdrPropVariant& propValue) {
    return EmptyThenLookUp(propId, propValue, [&](const PropertyId& id) {
        return LookupProperty(table, setGuid, id, propValue);
    });
}

bool LookupProperty(const PropSetTable& table, const GUID& setGuid, const PropertyId& id,
                    PtQdrPropVariant& propValue) {
    WideString setText;
    if (!FindSetText(table, setGuid, setText))
        return false;
    return FindProperty(setGuid, setText, id, propValue);
}

bool FindSetText(const PropSetTable& table, const GUID& setGuid, WideString& text) {
    const auto entry = table.find(setGuid);
    if (entry == table.end())
        return false;
    text = entry->second;
    return true;
}

} // namespace PtIOLite
