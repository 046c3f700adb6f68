// FuzzPropertySet.cpp - fuzz target: property lookup and value decoding over arbitrary set texts.
//
// Input: four bytes of a property number (little-endian), then UTF-16LE units. The units up to the
// first unit 0 are the set text; those after it are a property name. The text is decoded as a
// value element, searched for the number and for the name in the Forgemont set, and read for its
// set marker. A lookup that fails must leave the variant as it was, and the set's GUID must read
// as the formatted input alone reads it (the lookup reads the usual form of a GUID without it).
// The list of the set's numbered properties must hold exactly what the lookup finds, the texts
// found in one pass what the text getter gives, and an integer value what the formatted read
// gives (the decoder reads plain decimal digits without it). The lookup must answer what the
// lookup written plainly answers: the first opening tag from the start of the text, the content up
// to the first closing tag behind it, decoded whole.
#include "fixture/FactsAgreement.h"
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
#include <string>
#include <vector>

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

// The lookup written plainly, with the text's own searches: false when the set marker does not
// name the Forgemont set as the formatted input reads it, or the tag or its closing tag is missing.
bool PlainLookup(const WideString& text, const WideString& tag, PtQdrPropVariant& value) {
    GUID guid{};
    if (tag.empty() || !ScanSetGuid(text, guid) ||
        std::memcmp(&guid, &Fixture::ForgemontSet, sizeof guid) != 0)
        return false;
    const std::size_t at = text.find(tag);
    if (at == WideString::npos)
        return false;
    const WideString closing = {'<', '/', 'p', 'r', 'o', 'p', '>'};
    const std::size_t contentStart = at + tag.size();
    const std::size_t contentEnd = text.find(closing, contentStart);
    if (contentEnd == WideString::npos)
        return false;
    return DecodeValue(WideView(text).substr(contentStart, contentEnd - contentStart), value);
}

// The lookup of the number and of the name against the plain one.
void CheckAgainstPlainLookup(const WideString& text, std::uint32_t propId, const WideString& name) {
    const WideString start = {'<', 'p', 'r', 'o', 'p', ' ', 'i', 'd'};
    WideString numericTag;
    if (propId <= 0x7FFFFFFF) {
        numericTag = start + WideChar('=') + WideChar('"');
        for (const char digit : std::to_string(propId))
            numericTag += static_cast<WideChar>(digit);
        numericTag += WideString{'"', '>'};
    }
    // The name ends at its first unit 0, as the lookup takes it.
    const WideString named(name.c_str());
    const WideString namedTag = named.empty() ? WideString()
                                              : start + WideString{'_', 's', 't', 'r', '=', '"'} +
                                                    named + WideString{'"', '>'};
    PropertyId number;
    number.setNumber(propId);
    PropertyId byName;
    byName.setName(name.c_str());
    const std::pair<const PropertyId*, const WideString*> lookups[] = {{&number, &numericTag},
                                                                         {&byName, &namedTag}};
    for (const auto& [id, tag] : lookups) {
        PtQdrPropVariant found;
        PtQdrPropVariant plain;
        const bool result = FindProperty(Fixture::ForgemontSet, text, *id, found);
        if (result != PlainLookup(text, *tag, plain) ||
            (result && !Fixture::FactsAgreementDetail::SameValue(found, plain)))
            std::abort();
    }
}

// The listing and the texts of one pass against the lookup: the number asked for is listed
// exactly when the lookup finds it, with its value, and every listed property is found.
void CheckListing(const WideString& text, std::uint32_t propId) {
    std::vector<NumberedProperty> listed;
    ListNumberedProperties(Fixture::ForgemontSet, text, listed);
    bool listedAsked = false;
    for (const NumberedProperty& property : listed) {
        PropertyId id;
        id.setNumber(property.id);
        PtQdrPropVariant value;
        if (!FindProperty(Fixture::ForgemontSet, text, id, value) ||
            !Fixture::FactsAgreementDetail::SameValue(value, property.value))
            std::abort();
        listedAsked = listedAsked || property.id == propId;
    }
    PropertyId asked;
    asked.setNumber(propId);
    PtQdrPropVariant value;
    const bool found = FindProperty(Fixture::ForgemontSet, text, asked, value);
    if (found != listedAsked)
        std::abort();
    // A lookup that fails leaves the variant empty, whose text is empty too.
    WideView texts[1];
    FindPropertyTexts(Fixture::ForgemontSet, text, &propId, 1, texts);
    if (WideString(texts[0]) != WideString(value.getString()))
        std::abort();
}

// An integer element's value against the formatted read of its text.
void CheckInteger(const WideString& text) {
    Element element = Element::String;
    WideView valueText;
    if (!ReadValueElement(text, element, valueText) ||
        (element != Element::Int && element != Element::UInt))
        return;
    const WideString terminated(valueText);
    PtQdrPropVariant value;
    if (!StoreValue(element, valueText, value))
        std::abort();
    if (element == Element::Int) {
        std::int32_t number = 0;
        PAL::WideText::ScanInt(terminated.c_str(), number);
        if (value.getInt() != number)
            std::abort();
    } else {
        std::uint32_t number = 0;
        PAL::WideText::ScanUInt(terminated.c_str(), number);
        if (value.getUInt() != number)
            std::abort();
    }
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

    CheckAgainstPlainLookup(text, propId, name);
    CheckListing(text, propId);
    CheckInteger(text);

    GUID parsed{};
    GUID scanned{};
    const bool read = ParseSetGuid(text, parsed);
    if (read != ScanSetGuid(text, scanned) ||
        (read && std::memcmp(&parsed, &scanned, sizeof parsed) != 0))
        std::abort();
    return 0;
}
