/* PtIOLiteC.h - the C interface of ptiolite: the cheap queries on QDR drawing files, the facts
 * query and the bridge to the full library, in plain C types, for any compiler and any language.
 *
 * The C++ interface (PtIOLite.h) passes standard-library strings, vectors and classes, so only a
 * host built with the same C++ standard library can call it. These functions take and give only
 * fixed-width integers, plain structures, zero-terminated UTF-16 texts and buffers the caller
 * owns; they are exported unmangled. Each calls the C++ export of the same name and gives the
 * same answer. C99 and C++ both compile this header.
 *
 * Every function returns a PtIOLiteResult. PTIOLITE_OK means the query ran: its boolean answer
 * (1 or 0) is in *answer and its other outputs are written exactly where the C++ query writes
 * its out-parameters (each function says which). No pointer may be null, except a text buffer of
 * capacity 0 and the pointers that the bridge passes through (see there). No exception leaves a
 * function:
 *   PTIOLITE_ERROR_ARGUMENT   a pointer that must not be null is null, or a buffer is null with
 *                             a capacity above 0; nothing is written.
 *   PTIOLITE_ERROR_NO_MEMORY  the library could not allocate what the query needs (or a size
 *                             does not fit the interface's 32-bit counts); nothing is written.
 *   PTIOLITE_ERROR_BUFFER_TOO_SMALL  the query ran and every output but the text is written as
 *                             on PTIOLITE_OK; the text does not fit, so its buffer is left as it
 *                             was (no prefix is written) and its length tells the units needed.
 *   PTIOLITE_ERROR_EXCEPTION  the C++ call raised another exception (a full library's operation
 *                             may; no query does); nothing is written.
 *
 * Texts given back: the caller passes a buffer, its capacity in code units, and a length. When
 * the query writes the text, *length receives the text's length in units without the terminator;
 * the text and its terminator are copied into the buffer when capacity > *length, otherwise the
 * result is PTIOLITE_ERROR_BUFFER_TOO_SMALL. Ask again with a capacity of at least *length + 1
 * (each call reads the file anew). A null buffer with capacity 0 asks for the length alone.
 * Nothing is written at all (neither the buffer nor *length) where the C++ query leaves its text
 * unchanged. Writing nothing rather than a cut text means a text in the buffer is always whole:
 * a prefix could end inside a surrogate pair and pass for the whole text.
 */
#ifndef PTIOLITE_PTIOLITEC_H
#define PTIOLITE_PTIOLITEC_H

#include "PtIOLiteExport.h"
#include "PtIOLiteReasons.h"

#include <stddef.h> /* wchar_t */
#include <stdint.h>


#ifdef __cplusplus
extern "C" {
#endif

/* A UTF-16 code unit: wchar_t on Windows, where it is 16 bits wide, the system's own text type
 * and the one that C#, ctypes (c_wchar) and every Windows compiler pass for UTF-16, so that a
 * host passes its wide texts as they are; uint16_t elsewhere, since wchar_t is 32 bits wide there
 * and char16_t is no C99 type. Either way the same units as the C++ interface's WideChar. */
#ifdef _WIN32
typedef wchar_t PtIOLiteChar;
#else
typedef uint16_t PtIOLiteChar;
#endif

/* The outcome of a call. A 32-bit integer rather than the enumeration's own type, whose width is
 * each C compiler's choice. */
typedef int32_t PtIOLiteResult;
enum PtIOLiteResultCode {
    PTIOLITE_OK = 0,
    PTIOLITE_ERROR_ARGUMENT = 1,
    PTIOLITE_ERROR_NO_MEMORY = 2,
    PTIOLITE_ERROR_BUFFER_TOO_SMALL = 3,
    PTIOLITE_ERROR_EXCEPTION = 4
};

/* Kinds of a property value: the numbers of PtQdrPropVariant::Kind. */
enum PtIOLiteKind {
    PTIOLITE_KIND_EMPTY = 0,
    PTIOLITE_KIND_DOUBLE = 5,
    PTIOLITE_KIND_BOOL = 11,
    PTIOLITE_KIND_INT = 22,
    PTIOLITE_KIND_UINT = 23,
    PTIOLITE_KIND_STRING = 31,
    PTIOLITE_KIND_TIME = 64
};

/* The value of one property. kind is a PtIOLiteKind; the field of that kind holds the value and
 * every other field is 0 (boolValue is 1 or 0; timeValue is in seconds since 1970-01-01 00:00:00
 * UTC). A text value's text travels beside the structure: in the caller's buffer, or in a
 * PtIOLiteFactsProperty. */
typedef struct PtIOLiteValue {
    uint32_t kind;
    int32_t boolValue;
    int32_t intValue;
    uint32_t uintValue;
    double doubleValue;
    int64_t timeValue;
} PtIOLiteValue;

/* A GUID, laid out as the platform's GUID structure. */
typedef struct PtIOLiteGuid {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} PtIOLiteGuid;

/* ---- Drawing queries. A path is a zero-terminated UTF-16 text and must not be null. ---- */

/* IsPlotraneExtension: whether the final element of path ends in ".QDR", letter case ignored.
 * The file is not opened. */
PTIOLITE_C_API PtIOLiteResult PtIOLite_IsPlotraneExtension(const PtIOLiteChar* path,
                                                           int32_t* answer);

/* IsForgemontQdrFile: whether path has the drawing extension and the file is a Forgemont
 * drawing. */
PTIOLITE_C_API PtIOLiteResult PtIOLite_IsForgemontQdrFile(const PtIOLiteChar* path,
                                                          int32_t* answer);

/* IsMarlinQdrFile: whether path has the drawing extension and the file carries a Marlin marker
 * text. Without the extension nothing but *answer is written. Otherwise the marker text is
 * written (empty unless the answer is 1), and *beforeDot and *afterDot receive the Marlin number
 * pair whenever the file holds one, also when the answer is 0; where it holds none they are left
 * as they were. */
PTIOLITE_C_API PtIOLiteResult PtIOLite_IsMarlinQdrFile(const PtIOLiteChar* path, int32_t* answer,
                                                       PtIOLiteChar* markerText,
                                                       uint32_t markerCapacity,
                                                       uint32_t* markerLength, int32_t* beforeDot,
                                                       int32_t* afterDot);

/* GetForgemontFileVersion: the Forgemont file version as major and minor numbers and the text
 * "a.b.c.dddd". The text is written only when the answer is 1. *major and *minor are written on
 * 1, and on 0 when the stored version text holds fewer than four numbers; when the file has no
 * version text they are left as they were. */
PTIOLITE_C_API PtIOLiteResult PtIOLite_GetForgemontFileVersion(const PtIOLiteChar* path,
                                                               int32_t* answer, uint32_t* major,
                                                               uint32_t* minor,
                                                               PtIOLiteChar* versionText,
                                                               uint32_t versionCapacity,
                                                               uint32_t* versionLength);

/* GetForgemontAppInfoProperty, variant form: property propId of the Forgemont property set as a
 * typed value. On answer 1, *value holds it, and for a text value the text is written. On answer
 * 0, *value is left as it was when the file's block could not be read, and is empty
 * (PTIOLITE_KIND_EMPTY, all fields 0) after any later failure. The text buffer and *textLength
 * are written only when *value receives a text value. */
PTIOLITE_C_API PtIOLiteResult PtIOLite_GetForgemontAppInfoProperty(const PtIOLiteChar* path,
                                                                   uint32_t propId,
                                                                   int32_t* answer,
                                                                   PtIOLiteValue* value,
                                                                   PtIOLiteChar* text,
                                                                   uint32_t textCapacity,
                                                                   uint32_t* textLength);

/* GetForgemontAppInfoProperty, text form: the same property as text. The text is always written:
 * empty on answer 0, and also on answer 1 when the stored value is not a text. */
PTIOLITE_C_API PtIOLiteResult PtIOLite_GetForgemontAppInfoPropertyText(const PtIOLiteChar* path,
                                                                       uint32_t propId,
                                                                       int32_t* answer,
                                                                       PtIOLiteChar* text,
                                                                       uint32_t textCapacity,
                                                                       uint32_t* textLength);

/* GuidForgemontQDR: a copy of the GUID of the Forgemont property set,
 * {DE84900D-6D4B-7345-89E6-FB89C7CF723F}. */
PTIOLITE_C_API PtIOLiteResult PtIOLite_GuidForgemontQDR(PtIOLiteGuid* guid);

/* ---- Everything at once: the facts query. ---- */

/* One property of the Forgemont set, as the variant form gives it. text is the value's
 * zero-terminated text for PTIOLITE_KIND_STRING and an empty text otherwise, never null. */
typedef struct PtIOLiteFactsProperty {
    uint32_t id;
    uint32_t textLength;
    const PtIOLiteChar* text;
    PtIOLiteValue value;
} PtIOLiteFactsProperty;

/* The most set GUIDs that the facts list: QdrFileFacts::MaxSetGuids. */
#define PTIOLITE_MAX_SET_GUIDS 1024

/* What the queries answer about one path, from one header probe and one block read: the fields
 * of the C++ QdrFileFacts, each exactly the answer or the out-parameter of the query named.
 * Booleans are 1 or 0; texts are zero-terminated and never null; the lists hold count items. */
typedef struct PtIOLiteFacts {
    int32_t opened;            /* the file could be opened and its header read */
    int32_t version;           /* the header's version ordinal, 1 to 8; 0 for none */
    int32_t blockRead;         /* the application-information block was read to its end */
    int32_t extension;         /* IsPlotraneExtension */
    int32_t forgemont;         /* IsForgemontQdrFile */
    int32_t fileVersion;       /* GetForgemontFileVersion's answer... */
    int32_t majorMinorWritten; /* ...whether it writes major and minor... */
    uint32_t major;
    uint32_t minor;
    uint32_t versionTextLength;
    const PtIOLiteChar* versionText; /* ...and the text it writes on 1 (empty otherwise) */
    int32_t marlin;            /* IsMarlinQdrFile's answer, its marker text (empty unless 1)... */
    uint32_t marlinMarkerLength;
    const PtIOLiteChar* marlinMarker;
    int32_t marlinPairWritten; /* ...and whether it writes the number pair */
    int32_t beforeDot;
    int32_t afterDot;
    /* Exactly the ids for which the variant form answers 1, with its values, in the order in
     * which their elements first appear in the set's text. */
    uint32_t propertyCount;
    const PtIOLiteFactsProperty* properties;
    /* The GUIDs of the sets stored in the block, each once, in the order of their first
     * entries, at most PTIOLITE_MAX_SET_GUIDS of them; setGuidsCut is 1 when the block stores
     * more. */
    uint32_t setGuidCount;
    const PtIOLiteGuid* setGuids;
    int32_t setGuidsCut;
    /* QdrFileFacts::reason, reasonOffset, reasonEntry and systemError: why the answers are what
     * they are, a PtIOLiteReason (PtIOLiteReasons.h), with its offset, entry and the system's
     * error code. */
    int32_t reason;
    uint32_t reasonEntry;
    uint64_t reasonOffset;
    int32_t systemError;
} PtIOLiteFacts;

/* GetQdrFileFacts: on PTIOLITE_OK, *facts points to the facts of path, which stay valid until
 * they are given to PtIOLite_FreeQdrFileFacts, the one call that releases them; the C++ query's
 * result is (*facts)->blockRead. On an error, *facts is left as it was.
 * The facts come in a block that the library allocates, rather than in a caller's buffer: their
 * size (the property list and its texts) is known only once the file has been read, and a second
 * read to fill a buffer of the size the first one told could meet a file changed in between. */
PTIOLITE_C_API PtIOLiteResult PtIOLite_GetQdrFileFacts(const PtIOLiteChar* path,
                                                       PtIOLiteFacts** facts);

/* GetQdrFileFactsFromMemory: the facts of the size bytes at data, a drawing held in memory, as a
 * file of that name would give them; name (zero-terminated UTF-16, not opened) gives the
 * extension. data may be null when size is 0. */
PTIOLITE_C_API PtIOLiteResult PtIOLite_GetQdrFileFactsFromMemory(const void* data, uint64_t size,
                                                                 const PtIOLiteChar* name,
                                                                 PtIOLiteFacts** facts);

/* How the library reads a drawing through a caller's stream: up to size bytes (size >= 1) that
 * start offset bytes into the drawing, into buffer, with *delivered the count (at most size; 0 at
 * or past the end; fewer than size may come before the end, and the callback is asked again).
 * PTIOLITE_OK when the bytes were read; any other code when they cannot be, and the facts then
 * say PTIOLITE_REASON_READ_FAILED. It is asked for the first 4 KiB and then only for bytes of the
 * block, never beyond its end, on the thread of the facts call. */
typedef PtIOLiteResult (*PtIOLiteReadAt)(void* user, uint64_t offset, void* buffer, uint32_t size,
                                         uint32_t* delivered);

/* GetQdrFileFactsFromReader: the facts of the drawing that readAt delivers (user is passed to it
 * as it is), as a file of that name would give them. */
PTIOLITE_C_API PtIOLiteResult PtIOLite_GetQdrFileFactsFromReader(PtIOLiteReadAt readAt,
                                                                 void* user,
                                                                 const PtIOLiteChar* name,
                                                                 PtIOLiteFacts** facts);

/* GetQdrFileFactsOfSystemName: the facts of the file that name, the system's own bytes, names:
 * opened as given on POSIX (a name that is not UTF-8 included), read as UTF-8 on Windows. */
PTIOLITE_C_API PtIOLiteResult PtIOLite_GetQdrFileFactsOfSystemName(const char* name,
                                                                   PtIOLiteFacts** facts);

/* Releases facts given by PtIOLite_GetQdrFileFacts; null is allowed and does nothing. */
PTIOLITE_C_API void PtIOLite_FreeQdrFileFacts(PtIOLiteFacts* facts);

/* ---- Bridge to the full library. ----
 * The C++ forwarded operations pass their arguments to the full library untouched, so the C
 * forms pass pointers through as they come, null included (the full library decides what it
 * accepts); only an out-parameter that is a C++ reference (*storage of OpenRootStorage, the list
 * of GetQdrDependents) and the result pointers must not be null. *hresult receives the C++
 * function's result, 0 (S_OK) or 0x80004005 (E_FAIL). Modules, storages, bitmaps and palettes
 * are opaque pointers, owned as the full library says.
 * The full library's interface class ptIOInterface has no C form: it is a C++ class that the
 * full library derives from, built with the same compiler family as this library. */

/* LoadFullLibrary: *module receives the full library's module handle, or null. */
PTIOLITE_C_API PtIOLiteResult PtIOLite_LoadFullLibrary(void** module);

/* OpenRootStorage: flag is passed as true when it is not 0; *storage is passed in and receives
 * what the full library writes into it. */
PTIOLITE_C_API PtIOLiteResult PtIOLite_OpenRootStorage(const PtIOLiteChar* path, int32_t flag,
                                                       void** storage, int32_t* hresult);

PTIOLITE_C_API PtIOLiteResult PtIOLite_ForceCommit(const PtIOLiteChar* path, void* storage,
                                                   int32_t* hresult);

/* The texts of a list given by the library, each zero-terminated and never null. */
typedef struct PtIOLiteText {
    uint32_t length;
    const PtIOLiteChar* text;
} PtIOLiteText;

typedef struct PtIOLiteTextList {
    uint32_t count;
    const PtIOLiteText* texts;
} PtIOLiteTextList;

/* GetQdrDependents: the C++ operation fills a vector of strings, which only a host of the same
 * C++ standard library could pass; here the library passes an empty one of its own and hands
 * what the full library put into it (also on E_FAIL) to *dependents, which stays valid until it
 * is given to PtIOLite_FreeTextList. On an error, *dependents is left as it was. */
PTIOLITE_C_API PtIOLiteResult PtIOLite_GetQdrDependents(const PtIOLiteChar* path, int32_t flags,
                                                        PtIOLiteTextList** dependents,
                                                        int32_t* hresult);

/* Releases a list given by PtIOLite_GetQdrDependents; null is allowed and does nothing. */
PTIOLITE_C_API void PtIOLite_FreeTextList(PtIOLiteTextList* list);

/* GetQdrPreviewBitmap: bitmap and palette are passed through (null as null); what they point to
 * is passed in and receives what the full library writes into it. */
PTIOLITE_C_API PtIOLiteResult PtIOLite_GetQdrPreviewBitmap(const PtIOLiteChar* path,
                                                           void** bitmap, void** palette,
                                                           int32_t* hresult);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PTIOLITE_PTIOLITEC_H */
