// FileFacts.cpp - the facts query: every cheap answer about a path from one header probe and one
// block read, concluded as the exported queries conclude them.
#include "PtIOLite.h"

#include "drawing/AppInfo.h"
#include "drawing/HeaderProbe.h"
#include "lite/DrawingAnswers.h"
#include "lite/PropertySets.h"
#include "propset/GuidKey.h"
#include "propset/PropertyLookup.h"

#include <optional>
#include <utility>

namespace PtIOLite {

namespace {

// What the facts need from the block: the GUID of every entry, and the texts that the queries
// search, that is the first text stored under the Forgemont and under the Marlin GUID (a later
// entry under the same GUID is never searched).
class FactsBlockReader final : public PtHsAppInfoNotifier {
public:
    explicit FactsBlockReader(std::vector<GUID>& setGuids) noexcept : setGuids(setGuids) {}

    void onEntryCount(std::uint32_t) override {}

    void onEntry(const GUID& setGuid, const WideString& setText) override {
        setGuids.push_back(setGuid);
        if (SameGuid(setGuid, ForgemontPropSetGuid))
            keepFirst(forgemontText, setText);
        else if (SameGuid(setGuid, MarlinPropSetGuid))
            keepFirst(marlinText, setText);
    }

    // Empty when the block holds no entry under the GUID.
    std::optional<WideString> forgemontText;
    std::optional<WideString> marlinText;

private:
    static void keepFirst(std::optional<WideString>& kept, const WideString& setText) {
        if (!kept)
            kept = setText;
    }

    std::vector<GUID>& setGuids;
};

// The text that the text getter gives for property propId of a set whose first stored text is
// setText (none: the set is not stored).
WideString PropertyText(const GUID& setGuid, const std::optional<WideString>& setText,
                        std::uint32_t propId) {
    if (!setText)
        return WideString();
    PropertyId id;
    id.setNumber(propId);
    PtQdrPropVariant value;
    const bool found = FindProperty(setGuid, *setText, id, value);
    return TextOfProperty(found, value);
}

// The text of a Forgemont property, from the list of all of them.
WideString ListedText(const std::vector<QdrFileFacts::Property>& properties,
                      std::uint32_t propId) {
    for (const QdrFileFacts::Property& property : properties)
        if (property.id == propId)
            return TextOfProperty(true, property.value);
    return WideString();
}

void ConcludeForgemont(QdrFileFacts& facts) {
    facts.forgemont =
        facts.extension && IsForgemontMarker(ListedText(facts.forgemontProperties, ForgemontMarkerId));

    FileVersionAnswer version =
        ReadFileVersion(ListedText(facts.forgemontProperties, ForgemontFileVersionId));
    facts.fileVersion = version.result;
    facts.majorMinorWritten = version.majorMinorWritten;
    facts.major = version.major;
    facts.minor = version.minor;
    facts.versionText.swap(version.versionText);
}

// IsMarlinQdrFile opens nothing and writes nothing without the extension.
void ConcludeMarlin(const std::optional<WideString>& marlinText, QdrFileFacts& facts) {
    if (!facts.extension)
        return;
    facts.marlinMarker = PropertyText(MarlinPropSetGuid, marlinText, MarlinMarkerId);
    facts.marlin = IsMarlinMarker(facts.marlinMarker);
    const MarlinPairAnswer pair =
        ReadMarlinPair(PropertyText(MarlinPropSetGuid, marlinText, MarlinNumberPairId));
    facts.marlinPairWritten = pair.written;
    facts.beforeDot = pair.beforeDot;
    facts.afterDot = pair.afterDot;
}

} // namespace

bool GetQdrFileFacts(const WideChar* path, QdrFileFacts& facts) {
    facts = QdrFileFacts();
    facts.extension = IsPlotraneExtension(path);

    const HeaderProbe probe = ProbeQdrHeader(path);
    facts.opened = probe.opened;
    facts.version = probe.version;

    FactsBlockReader reader(facts.setGuids);
    facts.blockRead = ReadAppInfo(path, probe, reader);
    if (!facts.blockRead) {
        // The queries ignore the entries of a block that failed part-way.
        facts.setGuids.clear();
        return false;
    }

    if (reader.forgemontText)
        ListNumberedProperties(ForgemontPropSetGuid, *reader.forgemontText,
                               facts.forgemontProperties);
    ConcludeForgemont(facts);
    ConcludeMarlin(reader.marlinText, facts);
    return true;
}

} // namespace PtIOLite
