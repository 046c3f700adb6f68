// AppInfo.cpp - the layout of the application-information block and its reader.
#include "drawing/AppInfo.h"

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

// Each entry starts with its set's GUID as stored (Data1, Data2, Data3 little-endian, then the
// eight bytes of Data4 in order) and the unit count of its text: read as one field, since the
// entry fails alike wherever in them the file ends.
constexpr std::uint32_t EntryHeadSize = 16 + 2;

bool ReadUInt32(BufferedFile& file, std::uint32_t& value) {
    unsigned char bytes[4];
    if (!file.readBytes(bytes, sizeof bytes))
        return false;
    value = LoadLittleEndian<std::uint32_t>(bytes);
    return true;
}

// The number of units before the first unit 0 among the count units, or count when none is 0.
// Four units are tested at a time, since a wanted text is usually thousands of units without one.
std::size_t UnitsBeforeZero(const WideChar* units, std::size_t count) noexcept {
    constexpr std::uint64_t Ones = 0x0001000100010001u;
    constexpr std::uint64_t HighBits = 0x8000800080008000u;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        std::uint64_t four;
        std::memcpy(&four, units + i, sizeof four);
        // Non-zero exactly when one of the four 16-bit lanes is 0.
        if (((four - Ones) & ~four & HighBits) != 0)
            break;
    }
    while (i < count && units[i] != 0)
        ++i;
    return i;
}

// Reads the units of a counted string whose unit count has been read into into, replacing what
// it held, or past them when into is null. On false into holds an unspecified part of the units.
bool ReadUnits(BufferedFile& file, std::uint32_t units, WideString* into) {
    if (into == nullptr)
        return file.skipBytes(units * 2);

    // The units go straight into the string's storage; only the string's own allocation is made.
    WideString& text = *into;
    text.resize(units);
    if (!file.readBytes(text.data(), units * 2))
        return false;
    StoredUnitsToHost(text.data(), units);
    // The value ends at the first unit 0; the units after it were read only to skip them.
    text.resize(UnitsBeforeZero(text.data(), units));
    return true;
}

// Reads one counted string into into, or past it when into is null, as ReadUnits does.
bool ReadCountedText(BufferedFile& file, WideString* into) {
    unsigned char countBytes[2];
    if (!file.readBytes(countBytes, sizeof countBytes))
        return false;
    return ReadUnits(file, LoadLittleEndian<std::uint16_t>(countBytes), into);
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
    if (block.file.openStatus() == 0 && !block.file.seek(probe.appInfoOffset, PAL::FileIO::FileSeekFromStart))
        block.file = PAL::FileIO::File::nullFile();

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
        unsigned char copied[EntryHeadSize];
        const unsigned char* head = block.takeBuffered(EntryHeadSize);
        if (head == nullptr) {
            if (!block.readBytes(copied, sizeof copied))
                return false;
            head = copied;
        }
        const GUID setGuid = GuidOfStoredBytes(head);
        const std::uint32_t units = LoadLittleEndian<std::uint16_t>(head + 16);
        if (!ReadUnits(block, units, selector.selectText(setGuid)))
            return false;
        selector.onEntryRead(setGuid);
    }
    return true;
}

} // namespace PtIOLite
