// QueryPipeline.cpp - file to property-set table to property to variant, nothing kept between calls.
#include "lite/QueryPipeline.h"

#include "propset/PropertyLookup.h"

namespace PtIOLite {

bool QueryFileProperty(const WideChar* path, const GUID& setGuid, std::uint32_t propId,
                       PtQdrPropVariant& propValue) {
    PropSetTable table;
    if (!LoadPropertySets(path, table))
        return false;
    return QueryProperty(setGuid, table, propId, propValue);
}

bool LoadPropertySets(const WideChar* path, PropSetTable& table) {
    table.clear();
    AppInfoNotifier notifier(&table);
    return ReadAppInfo(path, notifier);
}

bool QueryProperty(const GUID& setGuid, const PropSetTable& table, std::uint32_t propId,
                   PtQdrPropVariant& propValue) {
    // A default variant never compares equal to another, so this always releases what the caller
    // held.
    propValue = PtQdrPropVariant();
    PropertyId id;
    id.setNumber(propId);
    return LookupProperty(table, setGuid, id, propValue);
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
