// AppInfo.cpp - the layout of the application-information block and its reader.
#include "drawing/AppInfo.h"

#include "drawing/BlockEntries.h"
#include "drawing/LittleEndian.h"
#include "drawing/OpenDrawing.h"
#include "platform/FileIO.h"

#include <cstring>
#include <string>

namespace PtIOLite {

const unsigned char AppInfoSentinel[32] = {
    0x53, 0xDE, 0x38, 0x1D, 0xEC, 0x43, 0x21, 0xCA, 0x96, 0x19, 0xE1, 0xE2, 0x17, 0x1A, 0x2A, 0x67,
    0x3B, 0xD9, 0x7F, 0xF7, 0x3C, 0xBB, 0xCE, 0x08, 0xA0, 0x53, 0xD8, 0xED, 0xD2, 0x8D, 0xC5, 0xC7,
};

AppInfoNotifier::AppInfoNotifier(PropSetTable* table) noexcept : table(table) {}

void AppInfoNotifier::onEntryCount(std::uint32_t) {}

void AppInfoNotifier::onEntry(const GUID& setGuid, const WideString& setText) {
    // try_emplace copies the text only when the GUID is new.
    table->try_emplace(setGuid, setText);
}

FirstSetText::FirstSetText(const GUID& setGuid, WideString& into) noexcept
    : setGuid(setGuid), into(&into) {}

namespace {

// Hands every entry to a notifier, each text read into one scratch string that the notifier sees
// during its onEntry call.
class NotifyingSelector final : public AppInfoSelector {
public:
    explicit NotifyingSelector(PtHsAppInfoNotifier& notifier) noexcept : notifier(notifier) {}

    void onEntryCount(std::uint32_t count) override { notifier.onEntryCount(count); }
    WideString* selectText(const GUID&) override { return &text; }
    void onEntryRead(const GUID& setGuid) override { notifier.onEntry(setGuid, text); }

private:
    PtHsAppInfoNotifier& notifier;
    WideString text;
};

} // namespace

bool ReadCountedString(BufferedFile& file, WideString& out) {
    WideString value;
    if (!BlockLayout::ReadCountedText(file, &value))
        return false;
    out.swap(value);
    return true;
}

bool ReadAppInfo(const WideChar* path, PtHsAppInfoNotifier& notifier) {
    NotifyingSelector selector(notifier);
    return ReadSelectedAppInfo(path, selector);
}

bool ReadSelectedAppInfo(const WideChar* path, AppInfoSelector& selector) {
    return ReadSelectedAppInfo(path, ProbeQdrHeader(path), selector);
}

bool ReadSelectedAppInfo(const WideChar* path, const HeaderProbe& probe,
                         AppInfoSelector& selector) {
    if (probe.version < FirstVersionWithAppInfo)
        return false;

    // The BufferedFile owns the file from here on and closes it on every way out, an exception
    // included.
    BufferedFile block;
    block.file = OpenDrawing(path);
    // A file that did not open is not sought; the scan below then fails at its first read.
    if (block.file.openStatus() == 0 && !block.file.seek(probe.appInfoOffset, PAL::FileIO::FileSeekFromStart))
        block.file = PAL::FileIO::File::nullFile();

    BlockLayout::BlockProgress progress;
    return BlockLayout::ReadFromSentinel(block, selector, progress);
}

} // namespace PtIOLite
