// FuzzPropertySet.cpp - fuzz target: property lookup and value decoding over arbitrary set texts.
//
// Input: four bytes of a property number (little-endian), then UTF-16LE units. The units up to the
// first unit 0 are the set text; those after it are a property name. The text is decoded as a
// value element, searched for the number and for the name in the Forgemont set, and read for its
// set marker. A lookup that fails must leave the variant as it was, and the set's GUID must read
// as the formatted input alone reads it (the lookup reads the usual form of a GUID without it).
#include "fixture/SetTexts.h"
#include "platform/PAL.h"
#include "platform/WideText.h"
#include "propset/PropertyId.h"
#include "propset/PropertyLookup.h"
#include "propset/ValueDecoder.h"
#include "text/GuidText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace PtIOLite;

void FindAndCheck(const WideString& text, const PropertyId& id) {
    PtQdrPropVariant value;
    if (!FindProperty(Fixture::ForgemontSet, text, id, value) &&
        value.kind() != PtQdrPropVariant::KindEmpty)
        std::abort();
}

// The GUID of the text's first set marker, read by the formatted input alone.
bool ScanSetGuid(const WideString& text, GUID& guid) {
    static const WideString marker = {'<', 'p', 'r', 'o', 'p', '_', 's', 'e', 't', ' ',
                                      'f', 'm', 't', '_', 'i', 'd', '=', '"'};
    const std::size_t at = text.find(marker);
    if (at == WideString::npos)
        return false;
    const std::size_t start = at + marker.size();
    const std::size_t end = text.find(WideChar('"'), start);
    if (end == WideString::npos)
        return false;
    const WideString identifier = text.substr(start, end - start);
    std::uint32_t f[11];
    if (PAL::WideText::ScanGuidFields(identifier.c_str(), f) != 11)
        return false;
    guid = Text::GuidOfFields<GUID>(f);
    return true;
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
    GUID scanned{};
    const bool read = ParseSetGuid(text, parsed);
    if (read != ScanSetGuid(text, scanned) ||
        (read && std::memcmp(&parsed, &scanned, sizeof parsed) != 0))
        std::abort();
    return 0;
}
