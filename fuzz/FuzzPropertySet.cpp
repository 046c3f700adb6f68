// FuzzPropertySet.cpp - fuzz target: property lookup and value decoding over arbitrary set texts.
//
// Input: four bytes of a property number (little-endian), then UTF-16LE units. The units up to the
// first unit 0 are the set text; those after it are a property name. The text is decoded as a
// value element, searched for the number and for the name in the Forgemont set, and read for its
// set marker. A lookup that fails must leave the variant as it was.
#include "fixture/SetTexts.h"
#include "propset/PropertyId.h"
#include "propset/PropertyLookup.h"
#include "propset/ValueDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace PtIOLite;

void FindAndCheck(const WideString& text, const PropertyId& id) {
    PtQdrPropVariant value;
    if (!FindProperty(Fixture::ForgemontSet, text, id, value) &&
        value.kind() != PtQdrPropVariant::KindEmpty)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t propId = 0;
    for (std::size_t i = 0; i < 4 && i < size; ++i)
        propId |= static_cast<std::uint32_t>(data[i]) << (8 * i);
    WideString text;
    WideString name;
    bool inName = false;
    for (std::size_t i = 4; i + 1 < size; i += 2) {
        const auto unit = static_cast<WideChar>(data[i] | (data[i + 1] << 8));
        if (unit == 0 && !inName)
            inName = true;
        else
            (inName ? name : text).push_back(unit);
    }

    PtQdrPropVariant value;
    if (!DecodeValue(text, value) && value.kind() != PtQdrPropVariant::KindEmpty)
        std::abort();

    PropertyId number;
    number.setNumber(propId);
    FindAndCheck(text, number);
    PropertyId named;
    named.setName(name.c_str());
    FindAndCheck(text, named);

    GUID parsed{};
    ParseSetGuid(text, parsed);
    return 0;
}
