// AppInfo.h - reads a drawing's application-information block: the property sets it stores, each
// a GUID and a property-set text, handed one by one to a notifier.
#ifndef PTIOLITE_DRAWING_APPINFO_H
#define PTIOLITE_DRAWING_APPINFO_H

#include "PtIOLite.h"
#include "drawing/BufferedFile.h"
#include "drawing/HeaderProbe.h"
#include "propset/GuidKey.h"

#include <cstdint>
#include <map>

namespace PtIOLite {

// The 32 bytes, in file order, that mark the start of the block.
extern const unsigned char AppInfoSentinel[32];

// Property-set texts by set GUID, ordered by the GUID's 16 stored bytes as unsigned bytes.
using PropSetTable = std::map<GUID, WideString, GuidLess>;

// Receives what ReadAppInfo finds. Never destroyed through this interface.
class PtHsAppInfoNotifier {
public:
    // Called once, with the block's entry count, before any entry.
    virtual void onEntryCount(std::uint32_t count) = 0;
    // Called for each entry read completely, in file order. Both arguments are valid only during
    // the call. An exception thrown here passes out of ReadAppInfo, with the file closed.
    virtual void onEntry(const GUID& setGuid, const WideString& setText) = 0;

protected:
    ~PtHsAppInfoNotifier() = default;
};

// Stores each entry in a PropSetTable that it does not own; the first text for a GUID wins.
class AppInfoNotifier final : public PtHsAppInfoNotifier {
public:
    // table must outlive the notifier and must not be null.
    explicit AppInfoNotifier(PropSetTable* table) noexcept;

    // Does nothing: the table needs no preparation.
    void onEntryCount(std::uint32_t count) override;
    // Inserts a copy of setText under setGuid unless the table holds that GUID already. Throws
    // std::bad_alloc (or the map's std::length_error) with the table unchanged.
    void onEntry(const GUID& setGuid, const WideString& setText) override;

private:
    PropSetTable* table;
};

// Reads one counted string: a 16-bit little-endian unit count n, then n UTF-16 units, of which
// those before the first unit 0 are the value. On true out holds the value; on false (the file
// ended or failed first) out is unchanged, and the bytes read are consumed. Strings of up to 1024
// units need no allocation for reading; longer ones a buffer of exactly n units. Throws
// std::bad_alloc when memory runs out, with out unchanged.
bool ReadCountedString(BufferedFile& file, WideString& out);

// Reads the application-information block of the drawing at path (zero-terminated UTF-16) and
// hands its entry count and then each complete entry to notifier. True when the block was read
// to the end of its last entry. False when the file cannot be opened or read, its version has no
// block, no sentinel is found within reach of the header's offset, or the file ends before the
// last entry; the notifier keeps what it received before. Exceptions of the notifier and
// std::bad_alloc pass through. The file is closed before this returns, on every path.
bool ReadAppInfo(const WideChar* path, PtHsAppInfoNotifier& notifier);

// ReadAppInfo for a caller that has probed the header of path already and needs the probe's
// answers itself: the same reading and result, without a second probe.
bool ReadAppInfo(const WideChar* path, const HeaderProbe& probe, PtHsAppInfoNotifier& notifier);

} // namespace PtIOLite

#endif // PTIOLITE_DRAWING_APPINFO_H
