// FuzzPropertySet.cpp - fuzz target: property lookup and value decoding over arbitrary set texts.
#include "fixture/SetTexts.h"
#include "propset/PropertyId.h"
#include "propset/PropertyLookup.h"
#include "propset/ValueDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace PtIOLite;
    // The first four bytes choose the property id; the rest are the text's UTF-16 units.
    std::uint32_t propId = 0;
    if (size >= sizeof propId) {
        std::memcpy(&propId, data, sizeof propId);
        data += sizeof propId;
        size -= sizeof propId;
    }
    WideString text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<WideChar>(data[i] | (data[i + 1] << 8)));

    PtQdrPropVariant value;
    DecodeValue(text, value);
    PropertyId id;
    id.setNumber(propId);
    FindProperty(Fixture::ForgemontSet, text, id, value);
    GUID parsed{};
    ParseSetGuid(text, parsed);
    return 0;
}
