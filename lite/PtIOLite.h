// PtIOLite.h - public interface of ptiolite: cheap queries on QDR drawing files and the bridge to
// the full drawing-file library.
#ifndef PTIOLITE_PTIOLITE_H
#define PTIOLITE_PTIOLITE_H

#include "PtIOLiteExport.h"
#include "PtIOLiteReasons.h"
#include "PtIOLiteTypes.h"
#include "PtQdrPropVariant.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace PtIOLite {

// Result codes of the forwarded operations.
constexpr HRESULT ResultOk = 0;                                     // S_OK
constexpr HRESULT ResultFail = static_cast<HRESULT>(0x80004005u);   // E_FAIL

// ---- Drawing queries. A path is a zero-terminated UTF-16 text and must not be null. ----

// The value of property propId of the Forgemont property set of the drawing at path. On false,
// propValue is unchanged when the file's block could not be read, and empty after any later
// failure (set missing, property missing, value not decodable). A text that propValue holds lends
// its storage to a text value that fits it (PtQdrPropVariant::setString), so that asking file
// after file with one variant allocates nothing for most values.
PTIOLITE_API bool GetForgemontAppInfoProperty(const WideChar* path, std::uint32_t propId,
                                              PtQdrPropVariant& propValue);

// The same property as text. propValue is cleared first; it stays empty on false, and also when
// the stored value is not a text.
PTIOLITE_API bool GetForgemontAppInfoProperty(const WideChar* path, std::uint32_t propId,
                                              WideString& propValue);

// The Forgemont file version: major and minor numbers and the text "a.b.c.dddd". False when the
// file has no version property (nothing written) or it holds fewer than four numbers (major and
// minor written, versionText unchanged).
PTIOLITE_API bool GetForgemontFileVersion(const WideChar* path, std::uint32_t& major,
                                          std::uint32_t& minor, WideString& versionText);

// The GUID of the Forgemont property set, {DE84900D-6D4B-7345-89E6-FB89C7CF723F}; the same
// reference on every call.
PTIOLITE_API const GUID& GuidForgemontQDR();

// True when the final element of path ends in the drawing extension ".QDR", letter case ignored.
// The file is not opened.
PTIOLITE_API bool IsPlotraneExtension(const WideChar* path);

// True when path has the drawing extension and the file is a Forgemont drawing.
PTIOLITE_API bool IsForgemontQdrFile(const WideChar* path);

// True when path has the drawing extension and the file carries a Marlin marker text. Nothing is
// written without the extension; otherwise markerText is cleared or receives the marker, and
// beforeDot/afterDot receive the Marlin number pair whenever the file holds one.
PTIOLITE_API bool IsMarlinQdrFile(const WideChar* path, WideString& markerText,
                                  std::int32_t& beforeDot, std::int32_t& afterDot);

// ---- Everything at once. ----

// What the queries above answer about one path, gathered by GetQdrFileFacts from one header
// probe and one block read. Every answer is exactly the one that the named query gives for the
// same path and file, including which out-parameters that query writes.
struct QdrFileFacts {
    // One property of the Forgemont set, as the variant query GetForgemontAppInfoProperty gives it.
    using Property = NumberedProperty;

    // The file could be opened and its header read (an empty file too). False for a file that
    // is missing or may not be read, and for a folder or pipe, on every system.
    bool opened = false;
    // The header's version ordinal, 1 to 8; 0 when the file was not opened or read or carries
    // no known tag.
    std::int32_t version = 0;
    // The application-information block was read to the end of its last entry; without it every
    // answer below but `extension` is the "no" of its query.
    bool blockRead = false;

    // IsPlotraneExtension.
    bool extension = false;

    // IsForgemontQdrFile.
    bool forgemont = false;

    // GetForgemontFileVersion: its result, and what it writes. majorMinorWritten tells whether it
    // writes major and minor (also on some false results); versionText holds the text it writes
    // on true and is empty otherwise.
    bool fileVersion = false;
    bool majorMinorWritten = false;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    WideString versionText;

    // IsMarlinQdrFile: its result; the marker text it writes (empty unless marlin); and whether
    // it writes the number pair, which it does whenever the file holds one, also on false.
    bool marlin = false;
    WideString marlinMarker;
    bool marlinPairWritten = false;
    std::int32_t beforeDot = 0;
    std::int32_t afterDot = 0;

    // Every property of the Forgemont set that the variant query finds: exactly the ids for which
    // GetForgemontAppInfoProperty(path, id, value) gives true, each with the value it gives, in
    // the order in which their elements first appear in the set's text. An element that no
    // numeric query can find is not listed: one keyed by a name (id_str), and one whose id is not
    // written as plain decimal digits without leading zeros (id="007", id="+7", id=" 7") or is
    // above 2147483647.
    std::vector<Property> forgemontProperties;

    // The GUIDs of the sets stored in the block, each once, in the order of their first entries,
    // and at most MaxSetGuids of them, so that the facts of a block of any size take bounded
    // memory; setGuidsCut tells that the block stores more. Empty (and not cut) unless blockRead.
    static constexpr std::size_t MaxSetGuids = 1024;
    std::vector<GUID> setGuids;
    bool setGuidsCut = false;

    // Why the answers are what they are: exactly one PtIOLiteReason (PtIOLiteReasons.h tells
    // the rule that picks it, and PtIOLite_ReasonWord its word). reasonOffset is the byte offset
    // that the reason names, where PtIOLite_ReasonHasOffset says it has one (0 otherwise), and
    // reasonEntry the entry of PTIOLITE_REASON_ENTRY_CUT. systemError is the system's error
    // code (errno, or GetLastError on Windows) of a file not opened or a read that failed, 0
    // where there is none, so that a caller can say why without opening the file again.
    std::int32_t reason = PTIOLITE_REASON_READ_WHOLE;
    std::uint64_t reasonOffset = 0;
    std::uint32_t reasonEntry = 0;
    std::int32_t systemError = 0;

    // Not an answer: room that GetQdrFileFacts keeps on this object for its next call, so that a
    // caller asking about many files with one object copies a set's text into storage it already
    // has, where the text cannot be read in the bytes read from the file (it lies across the end
    // of a read, or at an odd offset). What it holds between calls is unspecified; a call that
    // returns keeps no more than a small drawing's texts need in it.
    struct Room {
        WideString forgemontText;
        WideString marlinText;
    } room;
};

// Fills facts (replacing all it held) with what the queries above answer about path, reading the
// file's header once and its block at most once. Returns facts.blockRead. Nothing is kept between
// calls; an allocation failure passes out as std::bad_alloc, with the file closed and facts in a
// valid but unspecified state.
PTIOLITE_API bool GetQdrFileFacts(const WideChar* path, QdrFileFacts& facts);

// The bytes of a drawing that is not a file of its own (a database blob, a member of an archive,
// an object read by ranges), read at an offset for GetQdrFileFactsFromReader. It is asked for the
// first 4 KiB (again from where it stopped, while the header's 128 bytes are not all there) and
// then only for bytes of the block, as far as the block is known to go, never beyond its end.
class QdrByteReader {
public:
    virtual ~QdrByteReader() = default;
    // Reads up to size bytes (size >= 1) that start offset bytes into the drawing into buffer.
    // True with delivered the count (at most size): 0 at or past the end; fewer than size may
    // come before the end, and the reader is then asked again. False when the bytes cannot be
    // read: the facts then say PTIOLITE_REASON_READ_FAILED. An exception passes out of the
    // facts call.
    virtual bool readAt(std::uint64_t offset, void* buffer, std::size_t size,
                        std::size_t& delivered) = 0;
};

// GetQdrFileFacts of the size bytes at data, a drawing held in memory, as a file of name would
// answer: name (zero-terminated UTF-16, not opened) gives the extension. data may be null when
// size is 0. The bytes are only read, and must stay valid during the call.
PTIOLITE_API bool GetQdrFileFactsFromMemory(const void* data, std::uint64_t size,
                                            const WideChar* name, QdrFileFacts& facts);

// GetQdrFileFacts of the drawing that reader delivers, as a file of name would answer.
PTIOLITE_API bool GetQdrFileFactsFromReader(QdrByteReader& reader, const WideChar* name,
                                            QdrFileFacts& facts);

// GetQdrFileFacts of the file named by the system's own bytes: opened as given on POSIX (a name
// that is not UTF-8 included), read as UTF-8 on Windows. The extension is that of the name's
// text, its ill-formed bytes read as U+FFFD.
PTIOLITE_API bool GetQdrFileFactsOfSystemName(const char* name, QdrFileFacts& facts);

// ---- Bridge to the full library. ----

// The module handle of the full library ("ptio.dll" on Windows, "libptio.so" elsewhere): the one
// already loaded in the process under that file name (letter case ignored, any folder), else the
// one loaded by its full path from this library's own folder; never from a search of the
// system's folders. Null when it is neither loaded nor loadable, also when the path of this
// library does not fit 260 UTF-16 units or this library's file has another name than its own
// ("ptiolite.dll"; on Linux "libptiolite.so", with or without a version after it). A failure is
// not remembered: the next call tries again. The handle is kept for the life of the process and
// the library is never released.
// The full library's own dependencies are looked for in its own folder first: on Windows by the
// load (LOAD_WITH_ALTERED_SEARCH_PATH); on Linux the full library is to be linked with the run
// path $ORIGIN, which the system's loader follows for the dependencies of a library loaded by its
// full path.
PTIOLITE_API HINSTANCE LoadFullLibrary();

// The heavy operations, forwarded unchanged to the full library's registered implementation
// (loading the full library first when none is registered): ResultOk when its slot returns true,
// ResultFail when it returns false or when no implementation is registered. No other code is
// returned, and the arguments are not looked at.
PTIOLITE_API HRESULT OpenRootStorage(const WideChar* path, bool flag, IStorage*& storage);
PTIOLITE_API HRESULT ForceCommit(const WideChar* path, IStorage* storage);
PTIOLITE_API HRESULT GetQdrDependents(const WideChar* path, std::vector<WideString>& dependents,
                                      std::int32_t flags);
PTIOLITE_API HRESULT GetQdrPreviewBitmap(const WideChar* path, HBITMAP* bitmap, HPALETTE* palette);

// The interface that the full library implements. The full library derives its implementation
// from this class, built with the same compiler family against this header, and registers one
// object of it with init() while it loads (typically a static object whose constructor calls
// init()); the forwarding functions above reach it through Get(). Nothing here is implemented by
// this library except the constructor, the destructor, init and Get.
//
// Slots: a slot is one virtual member, counted from 1 in the order of declaration below; the
// order is the binary contract with the full library:
//   slot 1 OpenRootStorage, slot 2 ForceCommit, slot 3 the destructor,
//   slot 4 GetQdrDependents, slot 5 GetQdrPreviewBitmap, slot 6 Reserved.
// In the virtual table of the C++ ABI that g++, clang and MinGW-w64 g++ use (the Itanium ABI), the
// destructor's slot takes two entries (the complete-object and the deleting destructor), so the
// table holds seven entries: OpenRootStorage, ForceCommit, the two destructors,
// GetQdrDependents, GetQdrPreviewBitmap, Reserved.
class PTIOLITE_API ptIOInterface {
public:
    // Slot 1: opens the root structured storage of the drawing at path into storage.
    virtual bool OpenRootStorage(const WideChar* path, bool flag, IStorage*& storage) = 0;
    // Slot 2: commits the storage of the drawing at path.
    virtual bool ForceCommit(const WideChar* path, IStorage* storage) = 0;
    // Slot 3: pure, so that the class stays abstract, and still defined here: when this object is
    // the registered one it clears the registration, otherwise the registration is left as it is.
    virtual ~ptIOInterface() = 0;
    // Slot 4: lists the files the drawing at path depends on into dependents.
    virtual bool GetQdrDependents(const WideChar* path, std::vector<WideString>& dependents,
                                  std::int32_t flags) = 0;
    // Slot 5: the preview bitmap of the drawing at path, with its palette.
    virtual bool GetQdrPreviewBitmap(const WideChar* path, HBITMAP* bitmap, HPALETTE* palette) = 0;
    // Slot 6: held for the full library's own use; this library never calls it.
    virtual bool Reserved() = 0;

    // The registered implementation. When none is registered, loads the full library first
    // (LoadFullLibrary) and returns what its loading registered: null when that was nothing.
    // While one is registered, no loading is tried.
    static ptIOInterface* Get();

protected:
    // Registers nothing; the implementation calls init() when it is ready.
    ptIOInterface() noexcept;
    ptIOInterface(const ptIOInterface&) = delete;
    ptIOInterface& operator=(const ptIOInterface&) = delete;

    // Registers this object unless another one is registered already: the first one wins, also
    // among registrations on several threads at once; later ones are ignored and do not take the
    // place of the first when it goes away.
    void init();

private:
    // The registered implementation, null while none is. Atomic because concurrent first calls
    // and registrations read and write it without a lock.
    static std::atomic<ptIOInterface*> c_pSingleton;
};

} // namespace PtIOLite

#endif // PTIOLITE_PTIOLITE_H
