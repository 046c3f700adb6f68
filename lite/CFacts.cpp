// CFacts.cpp - the facts query of the C interface: the C++ facts handed out in one block.
#include "lite/CInterface.h"

#include <vector>

namespace PtIOLite::CInterface {
namespace {

PtIOLiteFacts* HandOutFacts(const QdrFileFacts& facts) {
    const std::vector<QdrFileFacts::Property>& properties = facts.forgemontProperties;
    HandOutBlock block;
    const std::size_t head = block.reserve<PtIOLiteFacts>(1);
    const std::size_t propertiesAt = block.reserve<PtIOLiteFactsProperty>(properties.size());
    const std::size_t guidsAt = block.reserve<PtIOLiteGuid>(facts.setGuids.size());
    const std::size_t versionAt = block.reserveText(facts.versionText);
    const std::size_t markerAt = block.reserveText(facts.marlinMarker);
    std::vector<WideString> texts;
    texts.reserve(properties.size());
    for (const QdrFileFacts::Property& property : properties)
        texts.emplace_back(property.value.getString());
    const std::vector<std::size_t> textsAt = block.reserveTexts(texts);
    block.allocate();

    PtIOLiteFacts* out = block.build<PtIOLiteFacts>(head, 1);
    out->opened = facts.opened ? 1 : 0;
    out->version = facts.version;
    out->blockRead = facts.blockRead ? 1 : 0;
    out->extension = facts.extension ? 1 : 0;
    out->forgemont = facts.forgemont ? 1 : 0;
    out->fileVersion = facts.fileVersion ? 1 : 0;
    out->majorMinorWritten = facts.majorMinorWritten ? 1 : 0;
    out->major = facts.major;
    out->minor = facts.minor;
    out->versionTextLength = ToLength(facts.versionText.size());
    out->versionText = block.putText(versionAt, facts.versionText);
    out->marlin = facts.marlin ? 1 : 0;
    out->marlinMarkerLength = ToLength(facts.marlinMarker.size());
    out->marlinMarker = block.putText(markerAt, facts.marlinMarker);
    out->marlinPairWritten = facts.marlinPairWritten ? 1 : 0;
    out->beforeDot = facts.beforeDot;
    out->afterDot = facts.afterDot;

    PtIOLiteFactsProperty* outProperties =
        block.build<PtIOLiteFactsProperty>(propertiesAt, properties.size());
    for (std::size_t i = 0; i < properties.size(); ++i) {
        outProperties[i].id = properties[i].id;
        outProperties[i].textLength = ToLength(texts[i].size());
        outProperties[i].text = block.putText(textsAt[i], texts[i]);
        outProperties[i].value = ToCValue(properties[i].value);
    }
    out->propertyCount = ToCount(properties.size());
    out->properties = outProperties;

    PtIOLiteGuid* outGuids = block.build<PtIOLiteGuid>(guidsAt, facts.setGuids.size());
    for (std::size_t i = 0; i < facts.setGuids.size(); ++i)
        outGuids[i] = ToCGuid(facts.setGuids[i]);
    out->setGuidCount = ToCount(facts.setGuids.size());
    out->setGuids = outGuids;
    out->setGuidsCut = facts.setGuidsCut ? 1 : 0;
    out->reason = facts.reason;
    out->reasonEntry = facts.reasonEntry;
    out->reasonOffset = facts.reasonOffset;
    out->systemError = facts.systemError;

    return static_cast<PtIOLiteFacts*>(block.release());
}

} // namespace
} // namespace PtIOLite::CInterface

using namespace PtIOLite;
using namespace PtIOLite::CInterface;

extern "C" {

PtIOLiteResult PtIOLite_GetQdrFileFacts(const PtIOLiteChar* path, PtIOLiteFacts** facts) {
    if (path == nullptr || facts == nullptr)
        return PTIOLITE_ERROR_ARGUMENT;
    return Guarded([&] {
        WideString copy;
        QdrFileFacts found;
        GetQdrFileFacts(WidePath(path, copy), found);
        *facts = HandOutFacts(found);
        return PTIOLITE_OK;
    });
}

void PtIOLite_FreeQdrFileFacts(PtIOLiteFacts* facts) {
    HandOutBlock::Release(facts);
}

} // extern "C"
