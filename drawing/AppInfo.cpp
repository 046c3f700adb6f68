// AppInfo.cpp - the layout of the application-information block and its reader.
#include "drawing/AppInfo.h"

#include "drawing/LittleEndian.h"
#include "drawing/OpenDrawing.h"
#include "platform/FileIO.h"

#include <memory>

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

namespace {

// Strings up to this many units are read without allocating.
constexpr std::uint32_t FixedStringUnits = 1024;

// One entry's GUID, read field by field as stored: Data1, Data2, Data3 little-endian, then the
// eight bytes of Data4 in order.
bool ReadGuid(BufferedFile& file, GUID& guid) {
    unsigned char data1[4];
    unsigned char data2[2];
    unsigned char data3[2];
    if (!file.readBytes(data1, sizeof data1) || !file.readBytes(data2, sizeof data2) ||
        !file.readBytes(data3, sizeof data3) || !file.readBytes(guid.Data4, sizeof guid.Data4))
        return false;
    guid.Data1 = LoadLittleEndian<std::uint32_t>(data1);
    guid.Data2 = LoadLittleEndian<std::uint16_t>(data2);
    guid.Data3 = LoadLittleEndian<std::uint16_t>(data3);
    return true;
}

bool ReadUInt32(BufferedFile& file, std::uint32_t& value) {
    unsigned char bytes[4];
    if (!file.readBytes(bytes, sizeof bytes))
        return false;
    value = LoadLittleEndian<std::uint32_t>(bytes);
    return true;
}

} // namespace

bool ReadCountedString(BufferedFile& file, WideString& out) {
    unsigned char countBytes[2];
    if (!file.readBytes(countBytes, sizeof countBytes))
        return false;
    const std::uint32_t units = LoadLittleEndian<std::uint16_t>(countBytes);

    unsigned char fixed[FixedStringUnits * 2];
    std::unique_ptr<unsigned char[]> allocated;
    unsigned char* stored = fixed;
    if (units > FixedStringUnits) {
        allocated.reset(new unsigned char[units * 2]);
        stored = allocated.get();
    }
    if (!file.readBytes(stored, units * 2))
        return false;

    // The value ends at the first unit 0; the units after it were read only to skip them.
    std::uint32_t length = 0;
    while (length < units && LoadLittleEndian<std::uint16_t>(stored + 2 * length) != 0)
        ++length;
    WideString value(length, WideChar(0));
    for (std::uint32_t i = 0; i < length; ++i)
        value[i] = static_cast<WideChar>(LoadLittleEndian<std::uint16_t>(stored + 2 * i));
    out.swap(value);
    return true;
}

bool ReadAppInfo(const WideChar* path, PtHsAppInfoNotifier& notifier) {
    return ReadAppInfo(path, ProbeQdrHeader(path), notifier);
}

bool ReadAppInfo(const WideChar* path, const HeaderProbe& probe, PtHsAppInfoNotifier& notifier) {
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
    std::uint32_t firstValue = 0;
    WideString firstString;
    if (!ReadUInt32(block, firstValue) || !ReadCountedString(block, firstString))
        return false;

    std::uint32_t entryCount = 0;
    if (!ReadUInt32(block, entryCount))
        return false;
    notifier.onEntryCount(entryCount);

    // Each entry takes at least 18 bytes, so a count larger than the file can hold ends at the
    // end of the file instead of looping on.
    for (std::uint32_t index = 0; index < entryCount; ++index) {
        GUID setGuid{};
        WideString setText;
        if (!ReadGuid(block, setGuid) || !ReadCountedString(block, setText))
            return false;
        notifier.onEntry(setGuid, setText);
    }
    return true;
}

} // namespace PtIOLite
