// AppInfo.h - reads a drawing's application-information block: the property sets it stores, each
// a GUID and a property-set text, handed one by one to a notifier, or only the texts that a
// selector chooses.
//
// The queries and the facts do not read through here: they take ReadDrawingFile (ReadDrawing.h),
// which reads the header and the block through one open with the same layout and selectors.
// ReadAppInfo and ReadSelectedAppInfo, over ProbeQdrHeader and BufferedFile with the two opens
// of the original pipeline, are the reference reader that the tests hold that path to.
#ifndef PTIOLITE_DRAWING_APPINFO_H
#define PTIOLITE_DRAWING_APPINFO_H

#include "PtIOLiteTypes.h"
#include "drawing/BufferedFile.h"
#include "drawing/HeaderProbe.h"
#include "propset/GuidKey.h"

#include <cstdint>
#include <map>
#include <string_view>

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
// ended or failed first) out is unchanged, and the bytes read are consumed. The units are read
// straight into a string of n units, which allocates only the string's own storage. Throws
// std::bad_alloc when memory runs out, with out unchanged.
bool ReadCountedString(BufferedFile& file, WideString& out);

// Reads the application-information block of the drawing at path (zero-terminated UTF-16) and
// hands its entry count and then each complete entry to notifier. True when the block was read
// to the end of its last entry. False when the file cannot be opened or read, its version has no
// block, no sentinel is found within reach of the header's offset, or the file ends before the
// last entry; the notifier keeps what it received before. Exceptions of the notifier and
// std::bad_alloc pass through. The file is closed before this returns, on every path.
bool ReadAppInfo(const WideChar* path, PtHsAppInfoNotifier& notifier);

// Chooses which texts of the block ReadSelectedAppInfo delivers, for readers that want only some
// of the sets: every entry's bytes are still read and must all be there, but the text of an entry
// that is not chosen is neither converted nor copied nor stored. Never destroyed through this
// interface.
//
// For each entry, in block order, the reader
//   1. reads the entry's GUID and calls selectText with it;
//   2. reads the entry's text into the string that selectText returned, replacing what that
//      string held (as ReadCountedString does, straight into its storage), or, when selectText
//      returned null, reads past the text;
//   3. calls onEntryRead with the same GUID once the entry's last byte has been read.
// An entry whose bytes end early gets selectText but not onEntryRead, and the read fails; the
// string chosen for it then holds an unspecified part of the text.
//
// The library's queries take the first text stored under a GUID: a selector that wants one set
// chooses a string for the first entry of that GUID only (FirstSetText below does that), so that
// a later entry of the same GUID is read past.
class AppInfoSelector {
public:
    // Called once, with the block's entry count, before any entry.
    virtual void onEntryCount(std::uint32_t count) = 0;
    // The string that receives the text of the entry whose GUID this is, or null to read past
    // the text. The string must stay valid until the entry has been read.
    virtual WideString* selectText(const GUID& setGuid) = 0;
    // Offered, by a reader that holds the whole text of an entry that selectText chose in the
    // bytes it has read, that text where it lies: all the entry's units, in the machine's order,
    // of which those before the first unit 0 are the text (as in ReadCountedString), valid only
    // during the call. True when the selector has taken from it what it wants:
    // the text is then not copied and the chosen string is left as it was. False, the default,
    // has the text read into the chosen string as step 2 says. Called before onEntryRead.
    virtual bool takeText(const GUID& setGuid, std::basic_string_view<WideChar> text) {
        (void)setGuid;
        (void)text;
        return false;
    }
    // Called when the entry whose GUID this is has been read completely; its text, if chosen, is
    // in its string now, or was offered to takeText.
    virtual void onEntryRead(const GUID& setGuid) = 0;
    // The one set whose entries this selector looks at, when selectText and onEntryRead do
    // nothing for the entries of every other set: those may then be read past without either
    // call. Null, the default, when every entry matters.
    virtual const GUID* soleSet() const noexcept { return nullptr; }

protected:
    ~AppInfoSelector() = default;
};

// Reads the block of the drawing at path as ReadAppInfo does (the same files opened, the same
// bytes read, the same result), handing the entries to selector instead of a notifier. On false
// the selector keeps what it received before. Exceptions of the selector and std::bad_alloc pass
// through. The file is closed before this returns, on every path. Allocates nothing but the
// chosen strings' storage and the two file objects.
bool ReadSelectedAppInfo(const WideChar* path, AppInfoSelector& selector);

// ReadSelectedAppInfo for a caller that has probed the header of path already and needs the
// probe's answers itself: the same reading and result, without a second probe.
bool ReadSelectedAppInfo(const WideChar* path, const HeaderProbe& probe,
                         AppInfoSelector& selector);

// The first text that a block stores under one set GUID, read into a string of the caller's: the
// part of an AppInfoSelector that chooses it. A selector forwards its selectText and onEntryRead
// calls to select and entryRead.
class FirstSetText {
public:
    // into receives the text; it must outlive this object.
    FirstSetText(const GUID& setGuid, WideString& into) noexcept;

    // The string for the text of the first entry of the set; null for every other entry.
    WideString* select(const GUID& entryGuid) noexcept {
        if (chosen || !SameGuid(entryGuid, setGuid))
            return nullptr;
        chosen = true;
        return into;
    }
    // Marks the set as found when this completes its first entry.
    void entryRead(const GUID& entryGuid) noexcept {
        if (chosen && !complete && SameGuid(entryGuid, setGuid))
            complete = true;
    }

    // True once the first entry of the set has been read completely; the string then holds its
    // text. While false, what the string holds is unspecified.
    bool found() const noexcept { return complete; }

private:
    GUID setGuid;
    WideString* into;
    bool chosen = false;
    bool complete = false;
};

} // namespace PtIOLite

#endif // PTIOLITE_DRAWING_APPINFO_H
