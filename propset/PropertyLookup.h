// PropertyLookup.h - finds one property of a property set in the set's text.
#ifndef PTIOLITE_PROPSET_PROPERTYLOOKUP_H
#define PTIOLITE_PROPSET_PROPERTYLOOKUP_H

#include "PtIOLite.h"
#include "propset/PropertyId.h"

namespace PtIOLite {

// The GUID that the first set marker <prop_set fmt_id="..."> of setText names. False, with
// setGuid unchanged, when there is no marker, no closing quote behind it, or the text between
// does not read as the eleven fields of a GUID.
bool ParseSetGuid(const WideString& setText, GUID& setGuid);

// The value of property id of the set setGuid, decoded from the first property element of setText
// whose opening tag is <prop id="number"> or <prop id_str="name"> exactly. False when id is a
// number above 2147483647 or an empty or missing name, when the text's set marker names another
// GUID or none, when there is no such element or no </prop> behind it, or when its content does
// not start with a value element that decodes; value is then unchanged. Throws only what the
// variant's setString and the temporary texts' allocations throw.
bool FindProperty(const GUID& setGuid, const WideString& setText, const PropertyId& id,
                  PtQdrPropVariant& value);

} // namespace PtIOLite

#endif // PTIOLITE_PROPSET_PROPERTYLOOKUP_H
