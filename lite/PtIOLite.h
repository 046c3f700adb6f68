// PtIOLite.h - public interface of ptiolite: cheap queries on QDR drawing files and the bridge to
// the full drawing-file library.
#ifndef PTIOLITE_PTIOLITE_H
#define PTIOLITE_PTIOLITE_H

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

// Platform types. On Windows they are the system's own; elsewhere this block declares the same
// shapes, so that the rest of the library and its hosts have one code path.
#ifdef _WIN32
#include <windows.h>
#include <objidl.h>
#else
// The platform GUID structure: one 32-bit field, two 16-bit fields and eight bytes.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    unsigned char Data4[8];
};
// Opaque handles: a module, a bitmap, a palette. Only ever passed through.
using HINSTANCE = struct PtIOLiteModuleHandle*;
using HBITMAP = struct PtIOLiteBitmapHandle*;
using HPALETTE = struct PtIOLitePaletteHandle*;
// Structured storage of the full library: never dereferenced here.
struct IStorage;
// 32-bit result code of the forwarded operations.
using HRESULT = std::int32_t;
#endif

#if defined(_WIN32)
#if defined(PTIOLITE_BUILDING)
#define PTIOLITE_API __declspec(dllexport)
#else
#define PTIOLITE_API __declspec(dllimport)
#endif
#else
#define PTIOLITE_API __attribute__((visibility("default")))
#endif

namespace PtIOLite {

// UTF-16 code unit and string: every path and text of the interface is one.
#ifdef _WIN32
using WideChar = wchar_t;
#else
using WideChar = char16_t;
#endif
using WideString = std::basic_string<WideChar>;

static_assert(sizeof(WideChar) == 2, "texts are UTF-16");

// Result codes of the forwarded operations.
constexpr HRESULT ResultOk = 0;                                     // S_OK
constexpr HRESULT ResultFail = static_cast<HRESULT>(0x80004005u);   // E_FAIL

// The value of one property: empty, or a double, boolean, signed or unsigned 32-bit integer,
// text or time (seconds since 1970-01-01 00:00:00 UTC). Everything is inline so that a variant
// filled inside the library is released by the host's own code. A text lives on the C runtime's
// heap (malloc/free), never on the allocator that serves objects.
//
// Accessors asked of another kind than the one held give a neutral value: 0, 0.0, false, or an
// empty text for getString.
class PtQdrPropVariant {
public:
    // Kind codes: the numbers of the Windows property-variant type enumeration.
    enum Kind : std::uint32_t {
        KindEmpty = 0,     // VT_EMPTY
        KindDouble = 5,    // VT_R8
        KindBool = 11,     // VT_BOOL, payload one byte, 1 or 0
        KindInt = 22,      // VT_INT
        KindUInt = 23,     // VT_UINT
        KindString = 31,   // VT_LPWSTR, an owned zero-terminated text
        KindTime = 64,     // VT_FILETIME code, payload seconds since 1970 (not 100 ns units)
    };

    // The longest text a variant holds: its byte size with the terminator must fit a signed
    // 32-bit number.
    static constexpr std::size_t MaxTextUnits = 1073741822;

    PtQdrPropVariant() noexcept { clearPayload(); }
    ~PtQdrPropVariant() { releaseText(); }

    PtQdrPropVariant(const PtQdrPropVariant&) = delete;
    PtQdrPropVariant& operator=(const PtQdrPropVariant&) = delete;

    // Takes the other variant's kind and payload (and text); the other is left empty.
    PtQdrPropVariant(PtQdrPropVariant&& other) noexcept : kind_(other.kind_), value_(other.value_) {
        other.kind_ = KindEmpty;
        other.clearPayload();
    }

    // Moving a variant that compares equal (itself included) changes neither side; otherwise the
    // old text is released, this takes the other's kind and payload and the other is left empty.
    PtQdrPropVariant& operator=(PtQdrPropVariant&& other) noexcept {
        if (*this == other)
            return *this;
        releaseText();
        kind_ = other.kind_;
        value_ = other.value_;
        other.kind_ = KindEmpty;
        other.clearPayload();
        return *this;
    }

    // Same object: equal. Otherwise equal only for the same kind and payload; doubles within an
    // absolute 2^-52 of each other; texts by their code units. Empty variants equal nothing else.
    bool operator==(const PtQdrPropVariant& other) const noexcept {
        if (this == &other)
            return true;
        if (kind_ != other.kind_)
            return false;
        switch (kind_) {
        case KindInt:
            return value_.i == other.value_.i;
        case KindUInt:
            return value_.u == other.value_.u;
        case KindDouble: {
            const double diff = value_.d - other.value_.d;
            return (diff < 0 ? -diff : diff) < 2.220446049250313e-16;
        }
        case KindBool:
            return value_.b == other.value_.b;
        case KindTime:
            return value_.t == other.value_.t;
        case KindString: {
            const WideChar* a = value_.s;
            const WideChar* b = other.value_.s;
            while (*a != 0 && *a == *b) {
                ++a;
                ++b;
            }
            return *a == *b;
        }
        default:
            return false;
        }
    }
    bool operator!=(const PtQdrPropVariant& other) const noexcept { return !(*this == other); }

    void setDouble(double v) noexcept {
        releaseText();
        clearPayload();
        value_.d = v;
        kind_ = KindDouble;
    }
    void setBool(bool v) noexcept {
        releaseText();
        clearPayload();
        value_.b = v ? 1 : 0;
        kind_ = KindBool;
    }
    void setInt(std::int32_t v) noexcept {
        releaseText();
        clearPayload();
        value_.i = v;
        kind_ = KindInt;
    }
    void setUInt(std::uint32_t v) noexcept {
        releaseText();
        clearPayload();
        value_.u = v;
        kind_ = KindUInt;
    }
    void setTime(std::int64_t v) noexcept {
        releaseText();
        clearPayload();
        value_.t = v;
        kind_ = KindTime;
    }

    // Owns a copy of the zero-terminated text. Throws std::length_error for a text longer than
    // MaxTextUnits and std::bad_alloc when the heap has no room; the variant is then unchanged.
    // The copy is made before the old text is released, so a variant's own text may be passed.
    void setString(const WideChar* text) {
        WideChar* copy = CopyText(text);
        releaseText();
        clearPayload();
        value_.s = copy;
        kind_ = KindString;
    }

    // A copy of the zero-terminated text on the C runtime's heap, to be released with free: the
    // form in which a variant owns its text. Throws std::length_error for a text longer than
    // MaxTextUnits and std::bad_alloc when the heap has no room.
    static WideChar* CopyText(const WideChar* text) {
        // The count stops one unit past the limit: a text too long is refused unread beyond it.
        std::size_t units = 0;
        while (units <= MaxTextUnits && text[units] != 0)
            ++units;
        if (units > MaxTextUnits)
            throw std::length_error("PtQdrPropVariant: text too long");
        const std::size_t bytes = (units + 1) * sizeof(WideChar);
        void* copy = std::malloc(bytes);
        if (copy == nullptr)
            throw std::bad_alloc();
        std::memset(copy, 0, bytes);
        std::memcpy(copy, text, units * sizeof(WideChar));
        return static_cast<WideChar*>(copy);
    }

    std::uint32_t kind() const noexcept { return kind_; }
    double getDouble() const noexcept { return kind_ == KindDouble ? value_.d : 0.0; }
    bool getBool() const noexcept { return kind_ == KindBool && value_.b != 0; }
    std::int32_t getInt() const noexcept { return kind_ == KindInt ? value_.i : 0; }
    std::uint32_t getUInt() const noexcept { return kind_ == KindUInt ? value_.u : 0; }
    std::int64_t getTime() const noexcept { return kind_ == KindTime ? value_.t : 0; }
    // The owned text, valid while this variant (or one it is moved into) owns it; an empty text
    // for any other kind.
    const WideChar* getString() const noexcept {
        static constexpr WideChar empty[1] = {0};
        return kind_ == KindString ? value_.s : empty;
    }

private:
    union Payload {
        double d;
        unsigned char b;
        std::int32_t i;
        std::uint32_t u;
        std::int64_t t;
        WideChar* s;
        unsigned char bytes[8];
    };
    static_assert(sizeof(Payload) == 8, "the payload is 8 bytes");

    void clearPayload() noexcept { std::memset(value_.bytes, 0, sizeof value_.bytes); }
    void releaseText() noexcept {
        if (kind_ == KindString) {
            std::free(value_.s);
            value_.s = nullptr;
        }
    }

    std::uint32_t kind_ = KindEmpty;
    Payload value_;
};

// ---- Drawing queries. A path is a zero-terminated UTF-16 text and must not be null. ----

// The value of property propId of the Forgemont property set of the drawing at path. On false,
// propValue is unchanged when the file's block could not be read, and empty after any later
// failure (set missing, property missing, value not decodable).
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
    struct Property {
        std::uint32_t id = 0;
        PtQdrPropVariant value;
    };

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

    // The GUIDs of the sets stored in the block, one per entry, in block order (a GUID stored
    // twice is listed twice). Empty unless blockRead.
    std::vector<GUID> setGuids;
};

// Fills facts (replacing all it held) with what the queries above answer about path, reading the
// file's header once and its block at most once. Returns facts.blockRead. Nothing is kept between
// calls; an allocation failure passes out as std::bad_alloc, with the file closed and facts in a
// valid but unspecified state.
PTIOLITE_API bool GetQdrFileFacts(const WideChar* path, QdrFileFacts& facts);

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
