// QueryPipeline.h - one property of one stored property set of a drawing file, read anew per query.
//
// Two paths. The exported queries take QueryFileProperty and ReadStoredSetText, which read the file
// through one open (ReadDrawingFile) and keep only the wanted set's text. LoadPropertySets, QueryProperty, LookupProperty and FindSetText are the
// reference reader: a table of every set, read as the block reader notifies it, which the tests
// hold QueryFileProperty and the facts to. Nothing exported calls them.
#ifndef PTIOLITE_LITE_QUERYPIPELINE_H
#define PTIOLITE_LITE_QUERYPIPELINE_H

#include "PtIOLite.h"
#include "drawing/AppInfo.h"
#include "propset/PropertyId.h"

#include <cstdint>

namespace PtIOLite {

// The value of property propId in the set setGuid of the drawing at path. On false, propValue is
// untouched when the file's block could not be read, and empty (kind 0) after any later failure.
bool QueryFileProperty(const WideChar* path, const GUID& setGuid, std::uint32_t propId,
                       PtQdrPropVariant& propValue);

// The text of one set as one read of a drawing finds it: whether the block was read to its end,
// and whether it stores the set (its first text then in text).
struct StoredSetText {
    bool blockRead = false;
    bool found = false;
    WideString text;
};

// Reads the drawing at path once, through one open, for the first text stored under setGuid.
StoredSetText ReadStoredSetText(const WideChar* path, const GUID& setGuid);

// What QueryFileProperty answers for property propId of a set read by ReadStoredSetText, so that
// a query wanting several properties of one set reads the file once.
bool QueryStoredProperty(const StoredSetText& stored, const GUID& setGuid, std::uint32_t propId,
                         PtQdrPropVariant& propValue);

// Empties table and fills it with the first text of each set that the file's block holds, for
// callers that want every set (QueryFileProperty keeps only the set it wants). The result is the
// block reader's: false when the block could not be read to its end, in which case the table may
// hold the entries read before the failure.
bool LoadPropertySets(const WideChar* path, PropSetTable& table);

// Empties propValue, then looks up the numeric property propId of the set setGuid in table.
bool QueryProperty(const GUID& setGuid, const PropSetTable& table, std::uint32_t propId,
                   PtQdrPropVariant& propValue);

// Looks up the property id of the set setGuid in table; propValue is written only on true.
bool LookupProperty(const PropSetTable& table, const GUID& setGuid, const PropertyId& id,
                    PtQdrPropVariant& propValue);

// Copies the text stored under setGuid into text; false, text unchanged, when there is none.
bool FindSetText(const PropSetTable& table, const GUID& setGuid, WideString& text);

} // namespace PtIOLite

#endif // PTIOLITE_LITE_QUERYPIPELINE_H
