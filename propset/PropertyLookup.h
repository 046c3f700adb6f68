// PropertyLookup.h - finds one property of a property set in the set's text.
#ifndef PTIOLITE_PROPSET_PROPERTYLOOKUP_H
#define PTIOLITE_PROPSET_PROPERTYLOOKUP_H

#include "PtQdrPropVariant.h"
#include "propset/ElementNames.h"
#include "propset/PropertyId.h"

#include <vector>

namespace PtIOLite {

// The GUID that the first set marker <prop_set fmt_id="..."> of setText names. False, with
// setGuid unchanged, when there is no marker, no closing quote behind it, or the text between
// does not read as the eleven fields of a GUID. Every function here takes the set's text as a
// view, so that a text still in the bytes read from the file is searched where it lies; a
// WideString is passed as one.
bool ParseSetGuid(WideView setText, GUID& setGuid);

// True when the first set marker of setText names setGuid: only then does the text yield
// properties of that set.
bool TextNamesSet(WideView setText, const GUID& setGuid);

// The value of property id of the set setGuid, decoded from the first property element of setText
// whose opening tag is <prop id="number"> or <prop id_str="name"> exactly. False when id is a
// number above 2147483647 or an empty or missing name, when the text's set marker names another
// GUID or none, when there is no such element or no </prop> behind it, or when its content does
// not start with a value element that decodes; value is then unchanged. Throws only what the
// variant's setString and the temporary texts' allocations throw.
bool FindProperty(const GUID& setGuid, WideView setText, const PropertyId& id,
                  PtQdrPropVariant& value);

// FindProperty of a set's text as the block stores it: storedUnits, of which those before the
// first unit 0 (all when there is none) are the text. The same result and value as FindProperty
// of those units, without a search of the whole text for a unit 0 beforehand: only the units
// that the lookup reached are looked at for one.
bool FindStoredProperty(const GUID& setGuid, WideView storedUnits, const PropertyId& id,
                        PtQdrPropVariant& value);

// Appends to properties every numbered property of the set setGuid that FindProperty finds in
// setText, each once, with the value FindProperty gives for its number, in the order in which
// the elements first appear in the text. Elements keyed by a name, and numbers that the opening
// tag of a numeric lookup cannot carry (leading zeros, a sign, blanks, above 2147483647), are
// not listed. Nothing is appended when the set marker names another set or none. Throws only what
// FindProperty throws, and std::bad_alloc for the list.
void ListNumberedProperties(const GUID& setGuid, WideView setText,
                            std::vector<NumberedProperty>& properties);

// The most numbers that one FindPropertyTexts call looks for.
constexpr std::size_t MaxWantedTexts = 4;

// For each of the count numbers ids[i] (only the first MaxWantedTexts are looked for), the text that the text getter
// gives for that property of the set setGuid, found as FindProperty finds it, as a view into
// setText in texts[i]: the value text of a "string" element up to its first unit 0; empty when
// the property is missing, does not decode or holds a value of another kind, and for every
// number when the set marker names another set or none. One pass over the text serves all the
// numbers.
void FindPropertyTexts(const GUID& setGuid, WideView setText, const std::uint32_t* ids,
                       std::size_t count, WideView* texts) noexcept;

} // namespace PtIOLite

#endif // PTIOLITE_PROPSET_PROPERTYLOOKUP_H
