// QueryPipeline.h - one property of one stored property set of a drawing file, read anew per query.
//
// Two paths. The exported queries take QueryFileProperty and SetPropertiesQuery, which read the
// file through one open (ReadDrawingFile) and look only at the wanted set's text.
// LoadPropertySets, QueryProperty, LookupProperty and FindSetText are the reference reader: a
// table of every set, read as the block reader notifies it, which the tests hold
// QueryFileProperty and the facts to. Nothing exported calls them.
#ifndef PTIOLITE_LITE_QUERYPIPELINE_H
#define PTIOLITE_LITE_QUERYPIPELINE_H

#include "PtIOLite.h"
#include "drawing/AppInfo.h"
#include "drawing/BlockCursor.h"
#include "drawing/HeaderProbe.h"
#include "propset/ElementNames.h"
#include "propset/PropertyId.h"
#include "propset/PropertyLookup.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace PtIOLite {

// The value of property propId in the set setGuid of the drawing at path. On false, propValue is
// untouched when the file's block could not be read, and empty (kind 0) after any later failure.
bool QueryFileProperty(const WideChar* path, const GUID& setGuid, std::uint32_t propId,
                       PtQdrPropVariant& propValue);

// A few numbered properties of one stored set, from one read of a drawing through one open, so
// that a query wanting several properties of a set reads the file once and they are one file's.
// The set's first text is searched where the reader holds it, and copied only where it does not
// lie whole in the bytes read. Each answer is what QueryFileProperty gives for that property.
class SetPropertiesQuery {
public:
    static constexpr std::size_t MaxProperties = 2;

    // The properties propIds (at most MaxProperties of them) of the set setGuid.
    SetPropertiesQuery(const GUID& setGuid, std::initializer_list<std::uint32_t> propIds) noexcept;
    SetPropertiesQuery(const SetPropertiesQuery&) = delete;
    SetPropertiesQuery& operator=(const SetPropertiesQuery&) = delete;

    // Reads the drawing at path; true when its block was read to its end. Exceptions of the
    // lookup (std::bad_alloc) pass through, with the file closed.
    bool read(const WideChar* path);

    // After the read: what QueryFileProperty answers for the index-th property, false when the
    // read failed. The value is decoded straight into propValue, where a text that propValue
    // holds lends its storage to a text found (PtQdrPropVariant::setString); on false propValue
    // is left empty. Exceptions of the decoding (std::bad_alloc) leave propValue unchanged.
    bool answer(std::size_t index, PtQdrPropVariant& propValue);

    // read() of a drawing whose first window cursor has read and probe probed, where the block
    // does not lie whole in the window: the block read on from there.
    bool readBlock(BlockCursor& cursor, const HeaderProbe& probe);

private:
    class Selector;
    // Looks every property up in the set's first text: units as the block stores them (the text
    // ends at the first unit 0) when asStored is true, else the text itself.
    void lookUp(WideView units, bool asStored);

    GUID setGuid;
    std::uint32_t ids[MaxProperties] = {};
    std::size_t count = 0;
    // Found during the read, decoded by answer() once the block is known to be whole: a value
    // decoded earlier would have to go somewhere other than the caller's variant, which a read
    // that fails afterwards must leave as it was.
    FoundValue values[MaxProperties];
    bool found[MaxProperties] = {};
    bool lookedUp = false;
    bool stored = false;  // the block holds the set
    WideString copied;    // the set's text where it was not searched in place
};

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
