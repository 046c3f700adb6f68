// AppInfo.cpp - the layout of the application-information block and its reader.
#include "drawing/AppInfo.h"

#include "drawing/LittleEndian.h"
#include "drawing/OpenDrawing.h"
#include "platform/FileIO.h"

#include <cstring>
#include <string>

namespace PtIOLite {

namespace FileIO = Norvane::Plotrane::PAL::FileIO;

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

WideString* FirstSetText::select(const GUID& entryGuid) noexcept {
    if (chosen || !SameGuid(entryGuid, setGuid))
        return nullptr;
    chosen = true;
    return into;
}

void FirstSetText::entryRead(const GUID& entryGuid) noexcept {
    if (chosen && !complete && SameGuid(entryGuid, setGuid))
        complete = true;
}

namespace {

// One entry's GUID, as stored: Data1, Data2, Data3 little-endian, then the eight bytes of Data4
// in order.
bool ReadGuid(BufferedFile& file, GUID& guid) {
    unsigned char stored[16];
    if (!file.readBytes(stored, sizeof stored))
        return false;
    guid.Data1 = LoadLittleEndian<std::uint32_t>(stored);
    guid.Data2 = LoadLittleEndian<std::uint16_t>(stored + 4);
    guid.Data3 = LoadLittleEndian<std::uint16_t>(stored + 6);
    std::memcpy(guid.Data4, stored + 8, sizeof guid.Data4);
    return true;
}

bool ReadUInt32(BufferedFile& file, std::uint32_t& value) {
    unsigned char bytes[4];
    if (!file.readBytes(bytes, sizeof bytes))
        return false;
    value = LoadLittleEndian<std::uint32_t>(bytes);
    return true;
}

// Reads one counted string into into, replacing what it held, or past it when into is null. On
// false into holds an unspecified part of the units.
bool ReadCountedText(BufferedFile& file, WideString* into) {
    unsigned char countBytes[2];
    if (!file.readBytes(countBytes, sizeof countBytes))
        return false;
    const std::uint32_t units = LoadLittleEndian<std::uint16_t>(countBytes);
    if (into == nullptr)
        return file.skipBytes(units * 2);

    // The units go straight into the string's storage; only the string's own allocation is made.
    into->resize(units);
    if (!file.readBytes(into->data(), units * 2))
        return false;
    StoredUnitsToHost(into->data(), units);
    // The value ends at the first unit 0; the units after it were read only to skip them.
    const WideChar* zero = std::char_traits<WideChar>::find(into->data(), units, WideChar(0));
    if (zero != nullptr)
        into->resize(static_cast<std::size_t>(zero - into->data()));
    return true;
}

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
    if (!ReadCountedText(file, &value))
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
    if (block.file.openStatus() == 0 && !block.file.seek(probe.appInfoOffset, FileIO::FileSeekFromStart))
        block.file = FileIO::File::nullFile();

    // The sentinel may begin anywhere in the first bytes after the offset; what lies before it
    // is skipped unseen.
    if (block.scanPast(AppInfoSentinel, sizeof AppInfoSentinel) < 0)
        return false;

    // The first value and the first string are not interpreted; only their lengths matter.
    if (!block.skipBytes(4) || !ReadCountedText(block, nullptr))
        return false;

    std::uint32_t entryCount = 0;
    if (!ReadUInt32(block, entryCount))
        return false;
    selector.onEntryCount(entryCount);

    // Each entry takes at least 18 bytes, so a count larger than the file can hold ends at the
    // end of the file instead of looping on.
    for (std::uint32_t index = 0; index < entryCount; ++index) {
        GUID setGuid{};
        if (!ReadGuid(block, setGuid) || !ReadCountedText(block, selector.selectText(setGuid)))
            return false;
        selector.onEntryRead(setGuid);
    }
    return true;
}

} // namespace PtIOLite
