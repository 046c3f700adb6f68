// QueryPipeline.cpp - file to the wanted set's text (or to a table of every set) to property to
// variant, nothing kept between calls.
#include "lite/QueryPipeline.h"

#include "drawing/ReadDrawing.h"
#include "propset/PropertyLookup.h"

namespace PtIOLite {

namespace {

// Chooses the first text of the one set that the query wants; every other text is read past.
class WantedSetSelector final : public AppInfoSelector {
public:
    WantedSetSelector(const GUID& setGuid, WideString& text) noexcept
        : setGuid(setGuid), wanted(setGuid, text) {}

    void onEntryCount(std::uint32_t) override {}
    WideString* selectText(const GUID& setGuid) override { return wanted.select(setGuid); }
    void onEntryRead(const GUID& setGuid) override { wanted.entryRead(setGuid); }
    const GUID* soleSet() const noexcept override { return &setGuid; }

    bool found() const noexcept { return wanted.found(); }

private:
    GUID setGuid;
    FirstSetText wanted;
};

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

// Only the wanted set's text is kept: the block is read as LoadPropertySets reads it, with the
// same result, but through one open and without a table of every set.
bool QueryFileProperty(const WideChar* path, const GUID& setGuid, std::uint32_t propId,
                       PtQdrPropVariant& propValue) {
    return QueryStoredProperty(ReadStoredSetText(path, setGuid), setGuid, propId, propValue);
}

StoredSetText ReadStoredSetText(const WideChar* path, const GUID& setGuid) {
    StoredSetText stored;
    WantedSetSelector selector(setGuid, stored.text);
    HeaderProbe probe{};
    ReadStop stop;
    stored.blockRead = ReadDrawingFile(path, probe, selector, stop);
    stored.found = stored.blockRead && selector.found();
    return stored;
}

bool QueryStoredProperty(const StoredSetText& stored, const GUID& setGuid, std::uint32_t propId,
                         PtQdrPropVariant& propValue) {
    if (!stored.blockRead)
        return false;
    return EmptyThenLookUp(propId, propValue, [&](const PropertyId& id) {
        return stored.found && FindProperty(setGuid, stored.text, id, propValue);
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
