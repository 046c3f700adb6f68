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

// A property found as FindStoredProperty finds it, its value not yet decoded: a copy of the units
// that the decoding reads (the value's text for a value element as sets write it, else the whole
// content), so that it outlives the bytes it was found in. A query keeps it while the rest of the
// block is read and decodes it only once the block was read whole, straight into the caller's
// variant. Up to InlineUnits units are kept without the heap.
class FoundValue {
public:
    static constexpr std::size_t InlineUnits = 256;

    FoundValue() noexcept = default;
    FoundValue(const FoundValue&) = delete;
    FoundValue& operator=(const FoundValue&) = delete;

    // Keeps a copy of units, to decode as the text of a value element named element when
    // compact, else as the property's whole content. Throws std::bad_alloc only for more than
    // InlineUnits units.
    void keep(WideView units, bool compact, Element element);

    // Stores the value in value as FindStoredProperty would have: false, with value unchanged,
    // when it does not decode. Throws what the variant's setters and the decoding throw.
    bool decode(PtQdrPropVariant& value) const;

private:
    WideView units() const noexcept {
        return length <= InlineUnits ? WideView(inlineUnits, length) : WideView(longer);
    }

    bool compact = false;
    Element element = Element::String;
    std::size_t length = 0;
    WideChar inlineUnits[InlineUnits];  // the first length units are kept
    WideString longer;
};

// FindStoredProperty without the decoding: true when the property is there, found then holding
// what decode() turns into the value FindStoredProperty gives, or fails to, as it would. Throws
// std::bad_alloc only for a value of more than InlineUnits units.
bool FindStoredValue(const GUID& setGuid, WideView storedUnits, const PropertyId& id,
                     FoundValue& found);
// The same for FindProperty.
bool FindValue(const GUID& setGuid, WideView setText, const PropertyId& id, FoundValue& found);

// Fills properties (replacing what it held) with every numbered property of the set setGuid
// that FindProperty finds in setText, each once, with the value FindProperty gives for its
// number, in the order in which the elements first appear in the text. Elements keyed by a name,
// and numbers that the opening tag of a numeric lookup cannot carry (leading zeros, a sign,
// blanks, above 2147483647), are not listed. The list is emptied when the set marker names
// another set or none. A text that the list held lends its storage to the text listed at its
// place, so that a caller who lists set after set into one list does not allocate for each.
// Throws only what FindProperty throws, and std::bad_alloc for the list; the list then holds
// properties of the text, each with its value, but not necessarily all of them.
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
