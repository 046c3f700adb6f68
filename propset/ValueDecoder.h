// ValueDecoder.h - reads the value element at the start of a property's content into a variant.
#ifndef PTIOLITE_PROPSET_VALUEDECODER_H
#define PTIOLITE_PROPSET_VALUEDECODER_H

#include "PtQdrPropVariant.h"
#include "propset/ElementNames.h"

namespace PtIOLite {

// Reads the value element "<name>text</name>" at the very start of content, whose name ("string",
// "double", "int", "uint", "datetime" or "boolval", letter case included) gives the value's kind,
// and stores the value in value through the setter of that kind. A number that does not read
// stores 0; a boolean is true only for the text "true". False, with value unchanged, when content
// does not start with a value element of these names and its closing tag, and for a date-time
// whose fields are out of range. Throws what the variant's setString and the temporary texts
// throw, and std::bad_alloc for a date-time when the time zone could not be loaded for want of
// memory.
bool DecodeValue(WideView content, PtQdrPropVariant& value);

// The value element at the very start of content, as DecodeValue reads it: its name and its
// value text, up to the first closing tag of that name. False, with element and text unchanged,
// when content does not start with a value element of the six names and its closing tag.
bool ReadValueElement(WideView content, Element& element, WideView& text) noexcept;

// Stores the value text of a value element of the given name in value, as DecodeValue does once
// it has read the element: the second half of DecodeValue, for a caller that has read the element
// itself. False, with value unchanged, for a date-time out of range and for Element::Prop. Throws
// what DecodeValue throws.
bool StoreValue(Element element, WideView text, PtQdrPropVariant& value);

} // namespace PtIOLite

#endif // PTIOLITE_PROPSET_VALUEDECODER_H
