// CFacts.cpp - the facts query of the C interface: the C++ facts handed out in one block.
#include "lite/CInterface.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace PtIOLite::CInterface {
namespace {

// Works in two passes over the same facts: the first reserves a place for each array and text and
// keeps the offsets, the second, after allocate(), fills those places. Counts and sizes have to
// agree between the passes, so a new text or array needs a reserve above allocate() and a matching
// build or putText below it.
PtIOLiteFacts* HandOutFacts(const QdrFileFacts& facts) {
    const std::vector<QdrFileFacts::Property>& properties = facts.forgemontProperties;
    HandOutBlock block;
    // Reserved first, because the pointer that release() gives is handed out as the PtIOLiteFacts
    // itself.
    const std::size_t head = block.reserve<PtIOLiteFacts>(1);
    const std::size_t propertiesAt = block.reserve<PtIOLiteFactsProperty>(properties.size());
    const std::size_t guidsAt = block.reserve<PtIOLiteGuid>(facts.setGuids.size());
    const std::size_t versionAt = block.reserveText(facts.versionText);
    const std::size_t markerAt = block.reserveText(facts.marlinMarker);
    // Each property's text (empty for a value of another kind) is copied once, from the
    // variant straight into the block.
    std::vector<std::basic_string_view<WideChar>> texts;
    // textsAt[i], texts[i] and properties[i] belong together and share one index in the fill loop.
    // The views refer to facts, which must stay unchanged until putText has copied them.
    std::vector<std::size_t> textsAt;
    texts.reserve(properties.size());
    textsAt.reserve(properties.size());
    for (const QdrFileFacts::Property& property : properties) {
        texts.emplace_back(property.value.getString());
        textsAt.push_back(block.reserveText(texts.back()));
    }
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
    // The length counts units without the terminator, as in the text functions of the interface.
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
    // With a text "ab" at index 0 and an integer at index 1, the lengths become 2 and 0; the
    // integer travels through value alone.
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

    // From here the block belongs to the caller, who gives it back through
    // PtIOLite_FreeQdrFileFacts.
    return static_cast<PtIOLiteFacts*>(block.release());
}

// The caller's read callback as a reader of the C++ interface.
class CallbackReader final : public QdrByteReader {
public:
    CallbackReader(PtIOLiteReadAt readAt, void* user) noexcept : readAt_(readAt), user(user) {}

    // Any code but PTIOLITE_OK counts as a failed read and leaves delivered alone. On a 64-bit
    // system a request of 5368709120 bytes asks the callback for 4294967295, and delivered then
    // tells the library how much really came.
    bool readAt(std::uint64_t offset, void* buffer, std::size_t size,
                std::size_t& delivered) override {
        // The callback's count is 32 bits wide; a larger request is asked for in part.
        const auto asked = static_cast<std::uint32_t>(size < UINT32_MAX ? size : UINT32_MAX);
        // Starts at 0, so a callback that reports success without setting its count has delivered
        // nothing, not a random number of bytes.
        std::uint32_t got = 0;
        if (readAt_(user, offset, buffer, asked, &got) != PTIOLITE_OK)
            return false;
        delivered = got;
        return true;
    }

private:
    PtIOLiteReadAt readAt_;
    void* user;
};

// Fills *facts with the facts that query(found) gives.
template <typename Query>
PtIOLiteResult HandOutQuery(PtIOLiteFacts** facts, Query query) {
    // The query fills a local object, which is then copied into the block, and *facts is assigned
    // last. An exception in either step therefore leaves the caller's pointer as it was, and
    // Guarded turns it into a result code.
    return Guarded([&] {
        QdrFileFacts found;
        query(found);
        *facts = HandOutFacts(found);
        return PTIOLITE_OK;
    });
}

} // namespace
} // namespace PtIOLite::CInterface

using namespace PtIOLite;
using namespace PtIOLite::CInterface;

extern "C" {

PtIOLiteResult PtIOLite_GetQdrFileFacts(const PtIOLiteChar* path, PtIOLiteFacts** facts) {
    if (path == nullptr || facts == nullptr)
        return PTIOLITE_ERROR_ARGUMENT;
    return HandOutQuery(facts, [&](QdrFileFacts& found) {
        // WidePath may return a pointer into copy, so copy has to live until the query is done.
        WideString copy;
        GetQdrFileFacts(WidePath(path, copy), found);
    });
}

PtIOLiteResult PtIOLite_GetQdrFileFactsFromMemory(const void* data, uint64_t size,
                                                  const PtIOLiteChar* name, PtIOLiteFacts** facts) {
    // Null data is accepted with size 0, which stands for an empty file; null with size 1 is
    // refused. The name is required even though the bytes come from memory.
    if ((data == nullptr && size != 0) || name == nullptr || facts == nullptr)
        return PTIOLITE_ERROR_ARGUMENT;
    return HandOutQuery(facts, [&](QdrFileFacts& found) {
        WideString copy;
        GetQdrFileFactsFromMemory(data, size, WidePath(name, copy), found);
    });
}

PtIOLiteResult PtIOLite_GetQdrFileFactsFromReader(PtIOLiteReadAt readAt, void* user,
                                                  const PtIOLiteChar* name, PtIOLiteFacts** facts) {
    // user may be null: it is only passed back to the callback, never read here.
    if (readAt == nullptr || name == nullptr || facts == nullptr)
        return PTIOLITE_ERROR_ARGUMENT;
    return HandOutQuery(facts, [&](QdrFileFacts& found) {
        WideString copy;
        // Lives on the stack for this one query, so the callback and what user points to need to
        // stay valid only until the function returns.
        CallbackReader reader(readAt, user);
        GetQdrFileFactsFromReader(reader, WidePath(name, copy), found);
    });
}

PtIOLiteResult PtIOLite_GetQdrFileFactsOfSystemName(const char* name, PtIOLiteFacts** facts) {
    if (name == nullptr || facts == nullptr)
        return PTIOLITE_ERROR_ARGUMENT;
    // The name is in plain char units and goes to the query as it is, without WidePath.
    return HandOutQuery(facts, [&](QdrFileFacts& found) { GetQdrFileFactsOfSystemName(name, found); });
}

// Takes the pointer a facts query handed out. The arrays and texts lie in the same block, so every
// pointer read from the facts ends with it.
void PtIOLite_FreeQdrFileFacts(PtIOLiteFacts* facts) {
    HandOutBlock::Release(facts);
}

} // extern "C"
