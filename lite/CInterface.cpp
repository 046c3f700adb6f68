// CInterface.cpp - the C interface: each function checks its pointers, calls the C++ export of the
// same name with objects of its own, and copies the answers out in plain C types. No exception
// passes out.
#include "lite/CInterface.h"

#include <vector>

namespace PtIOLite::CInterface {
namespace {

// A caller's text buffer: valid when it is a buffer with its capacity, or null with capacity 0,
// and the length pointer is there.
bool ValidBuffer(const PtIOLiteChar* buffer, std::uint32_t capacity, const std::uint32_t* length) {
    // Null with capacity 0 lets a caller ask for the length first. Null with capacity 5 is
    // refused, since PutText would write through it.
    return length != nullptr && (buffer != nullptr || capacity == 0);
}

// Writes text's length, and the text with its terminator when it fits; the buffer is left alone
// when it does not. The length is converted before anything is written, so that a text too long
// for the interface writes nothing.
bool PutText(const WideString& text, PtIOLiteChar* buffer, std::uint32_t capacity,
             std::uint32_t* length) {
    const std::uint32_t units = ToLength(text.size());
    *length = units;
    // The terminator needs a place of its own: "4.2" has 3 units, so capacity 3 fails and 4 fits.
    // Capacity 0 always returns here, which keeps a null buffer away from the copy below.
    if (capacity <= units)
        return false;
    // A raw copy of the units, which holds only while PtIOLiteChar and the units of WideString
    // have the same size.
    std::memcpy(buffer, text.data(), units * sizeof(PtIOLiteChar));
    buffer[units] = 0;
    return true;
}

// A text that does not fit is no exception: callers store their other answers first and return
// this code last, so those answers are valid with either code.
PtIOLiteResult TextResult(bool fits) {
    return fits ? PTIOLITE_OK : PTIOLITE_ERROR_BUFFER_TOO_SMALL;
}

// Reserves the head, the items and the texts, then fills them in the one block that
// PtIOLite_FreeTextList takes back. An empty vector still gives a list, with count 0, that has to
// be freed.
PtIOLiteTextList* HandOutTexts(const std::vector<WideString>& texts) {
    HandOutBlock block;
    const std::size_t head = block.reserve<PtIOLiteTextList>(1);
    const std::size_t itemsAt = block.reserve<PtIOLiteText>(texts.size());
    // Holds one offset per text, in the order of texts, so the loop below can use the same index
    // for both.
    const std::vector<std::size_t> textsAt = block.reserveTexts(texts);
    block.allocate();

    PtIOLiteTextList* out = block.build<PtIOLiteTextList>(head, 1);
    PtIOLiteText* items = block.build<PtIOLiteText>(itemsAt, texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        items[i].length = ToLength(texts[i].size());
        items[i].text = block.putText(textsAt[i], texts[i]);
    }
    out->count = ToCount(texts.size());
    out->texts = items;
    return static_cast<PtIOLiteTextList*>(block.release());
}

} // namespace
} // namespace PtIOLite::CInterface

using namespace PtIOLite;
using namespace PtIOLite::CInterface;

extern "C" {

// A "no" is answer 0 together with PTIOLITE_OK; other codes say that the question was not
// answered, and *answer is then left alone.
PtIOLiteResult PtIOLite_IsPlotraneExtension(const PtIOLiteChar* path, int32_t* answer) {
    if (path == nullptr || answer == nullptr)
        return PTIOLITE_ERROR_ARGUMENT;
    return Guarded([&] {
        // Backs the pointer that WidePath returns, so it must outlive the call that uses the path.
        WideString copy;
        *answer = IsPlotraneExtension(WidePath(path, copy)) ? 1 : 0;
        return PTIOLITE_OK;
    });
}

PtIOLiteResult PtIOLite_IsForgemontQdrFile(const PtIOLiteChar* path, int32_t* answer) {
    if (path == nullptr || answer == nullptr)
        return PTIOLITE_ERROR_ARGUMENT;
    return Guarded([&] {
        WideString copy;
        *answer = IsForgemontQdrFile(WidePath(path, copy)) ? 1 : 0;
        return PTIOLITE_OK;
    });
}

PtIOLiteResult PtIOLite_IsMarlinQdrFile(const PtIOLiteChar* path, int32_t* answer,
                                        PtIOLiteChar* markerText, uint32_t markerCapacity,
                                        uint32_t* markerLength, int32_t* beforeDot,
                                        int32_t* afterDot) {
    if (path == nullptr || answer == nullptr || beforeDot == nullptr || afterDot == nullptr ||
        !ValidBuffer(markerText, markerCapacity, markerLength))
        return PTIOLITE_ERROR_ARGUMENT;
    return Guarded([&] {
        WideString copy;
        const WideChar* wide = WidePath(path, copy);
        WideString marker;
        // The query gets copies that start with the caller's numbers. When it writes no pair,
        // storing them back changes nothing: a caller's -7 stays -7. When it throws, the caller's
        // variables have not been touched.
        std::int32_t before = *beforeDot;
        std::int32_t after = *afterDot;
        const bool marlin = IsMarlinQdrFile(wide, marker, before, after);
        // The query writes its marker text exactly when the path has the drawing extension.
        bool fits = true;
        // Without the extension *markerLength keeps its old value as well; with it, an empty
        // marker is reported as length 0.
        if (IsPlotraneExtension(wide))
            fits = PutText(marker, markerText, markerCapacity, markerLength);
        *beforeDot = before;
        *afterDot = after;
        *answer = marlin ? 1 : 0;
        // When the marker did not fit, the answer and the pair are already stored, and a second
        // call with capacity *markerLength + 1 gets the text.
        return TextResult(fits);
    });
}

PtIOLiteResult PtIOLite_GetForgemontFileVersion(const PtIOLiteChar* path, int32_t* answer,
                                                uint32_t* major, uint32_t* minor,
                                                PtIOLiteChar* versionText, uint32_t versionCapacity,
                                                uint32_t* versionLength) {
    if (path == nullptr || answer == nullptr || major == nullptr || minor == nullptr ||
        !ValidBuffer(versionText, versionCapacity, versionLength))
        return PTIOLITE_ERROR_ARGUMENT;
    return Guarded([&] {
        WideString copy;
        // Start with the caller's values, so numbers the query does not write come back unchanged.
        std::uint32_t majorOut = *major;
        std::uint32_t minorOut = *minor;
        WideString text;
        // When this is false, PutText is skipped: *versionLength stays as it was and the call
        // returns PTIOLITE_OK with answer 0, whatever the capacity.
        const bool found = GetForgemontFileVersion(WidePath(path, copy), majorOut, minorOut, text);
        // The text is written on true only.
        const bool fits = !found || PutText(text, versionText, versionCapacity, versionLength);
        *major = majorOut;
        *minor = minorOut;
        *answer = found ? 1 : 0;
        return TextResult(fits);
    });
}

PtIOLiteResult PtIOLite_GetForgemontAppInfoProperty(const PtIOLiteChar* path, uint32_t propId,
                                                    int32_t* answer, PtIOLiteValue* value,
                                                    PtIOLiteChar* text, uint32_t textCapacity,
                                                    uint32_t* textLength) {
    if (path == nullptr || answer == nullptr || value == nullptr ||
        !ValidBuffer(text, textCapacity, textLength))
        return PTIOLITE_ERROR_ARGUMENT;
    return Guarded([&] {
        WideString copy;
        // On false the query leaves the variant unchanged or empties it, so a variant that starts
        // non-empty tells the two apart: still non-empty after false means left as it was.
        PtQdrPropVariant variant;
        // Any non-empty value would do as the mark; true itself never reaches the caller unless
        // the query finds it.
        variant.setBool(true);
        const bool found = GetForgemontAppInfoProperty(WidePath(path, copy), propId, variant);
        bool fits = true;
        // Three outcomes: found writes the value; not found but emptied writes an empty value; not
        // found with the mark still in place writes neither value nor text.
        const bool written = found || variant.kind() == PtQdrPropVariant::KindEmpty;
        // For a value of another kind the buffer and *textLength are left alone, so the caller has
        // to look at the value's kind before using them.
        if (written && variant.kind() == PtQdrPropVariant::KindString)
            fits = PutText(variant.getString(), text, textCapacity, textLength);
        // Done even when the text did not fit, so the caller learns the kind along with the length
        // it needs.
        if (written)
            *value = ToCValue(variant);
        *answer = found ? 1 : 0;
        return TextResult(fits);
    });
}

PtIOLiteResult PtIOLite_GetForgemontAppInfoPropertyText(const PtIOLiteChar* path, uint32_t propId,
                                                        int32_t* answer, PtIOLiteChar* text,
                                                        uint32_t textCapacity,
                                                        uint32_t* textLength) {
    if (path == nullptr || answer == nullptr || !ValidBuffer(text, textCapacity, textLength))
        return PTIOLITE_ERROR_ARGUMENT;
    return Guarded([&] {
        WideString copy;
        WideString found;
        const bool result = GetForgemontAppInfoProperty(WidePath(path, copy), propId, found);
        // Unlike the variant form, this puts the text on either answer, so *textLength is always
        // set. With capacity 0 even an empty text gives PTIOLITE_ERROR_BUFFER_TOO_SMALL, because
        // the terminator has no place.
        const bool fits = PutText(found, text, textCapacity, textLength);
        *answer = result ? 1 : 0;
        return TextResult(fits);
    });
}

// The GUID is copied into the caller's variable, so there is nothing to free.
PtIOLiteResult PtIOLite_GuidForgemontQDR(PtIOLiteGuid* guid) {
    if (guid == nullptr)
        return PTIOLITE_ERROR_ARGUMENT;
    *guid = ToCGuid(GuidForgemontQDR());
    return PTIOLITE_OK;
}

// PTIOLITE_OK says only that the call ran without an exception; what the load gave is seen in
// *module.
PtIOLiteResult PtIOLite_LoadFullLibrary(void** module) {
    if (module == nullptr)
        return PTIOLITE_ERROR_ARGUMENT;
    return Guarded([&] {
        *module = LoadFullLibrary();
        return PTIOLITE_OK;
    });
}

PtIOLiteResult PtIOLite_OpenRootStorage(const PtIOLiteChar* path, int32_t flag, void** storage,
                                        int32_t* hresult) {
    if (storage == nullptr || hresult == nullptr)
        return PTIOLITE_ERROR_ARGUMENT;
    return Guarded([&] {
        WideString copy;
        // *storage is read before it is written, so the caller must set it, to null or to an
        // IStorage, before the call.
        IStorage* opened = static_cast<IStorage*>(*storage);
        const HRESULT result = OpenRootStorage(WidePath(path, copy), flag != 0, opened);
        *storage = opened;
        *hresult = result;
        // Returned for a failing HRESULT too: callers have to check both this code and *hresult.
        return PTIOLITE_OK;
    });
}

PtIOLiteResult PtIOLite_ForceCommit(const PtIOLiteChar* path, void* storage, int32_t* hresult) {
    if (hresult == nullptr)
        return PTIOLITE_ERROR_ARGUMENT;
    // The cast from void* is right only for a pointer that was an IStorage* before, such as the
    // one PtIOLite_OpenRootStorage stores.
    return Guarded([&] {
        WideString copy;
        *hresult = ForceCommit(WidePath(path, copy), static_cast<IStorage*>(storage));
        return PTIOLITE_OK;
    });
}

PtIOLiteResult PtIOLite_GetQdrDependents(const PtIOLiteChar* path, int32_t flags,
                                         PtIOLiteTextList** dependents, int32_t* hresult) {
    if (dependents == nullptr || hresult == nullptr)
        return PTIOLITE_ERROR_ARGUMENT;
    return Guarded([&] {
        WideString copy;
        std::vector<WideString> list;
        // Kept in a local until the list has been handed out: if building the block throws,
        // neither *dependents nor *hresult is written. The list is handed out whatever the
        // HRESULT, so the caller frees it after a failure too.
        const HRESULT result = GetQdrDependents(WidePath(path, copy), list, flags);
        *dependents = HandOutTexts(list);
        *hresult = result;
        return PTIOLITE_OK;
    });
}

// Frees the items and their texts together with the list, so texts still needed must be copied
// before.
void PtIOLite_FreeTextList(PtIOLiteTextList* list) {
    HandOutBlock::Release(list);
}

PtIOLiteResult PtIOLite_GetQdrPreviewBitmap(const PtIOLiteChar* path, void** bitmap,
                                            void** palette, int32_t* hresult) {
    // bitmap and palette may each be null, when the caller does not want that handle; only hresult
    // is required.
    if (hresult == nullptr)
        return PTIOLITE_ERROR_ARGUMENT;
    return Guarded([&] {
        WideString copy;
        // The caller's variables are passed as the handle types, null as null.
        HBITMAP bitmapOut = bitmap != nullptr ? static_cast<HBITMAP>(*bitmap) : nullptr;
        // As with the bitmap, the caller's variable is read first and therefore has to be
        // initialized.
        HPALETTE paletteOut = palette != nullptr ? static_cast<HPALETTE>(*palette) : nullptr;
        const HRESULT result =
            GetQdrPreviewBitmap(WidePath(path, copy), bitmap != nullptr ? &bitmapOut : nullptr,
                                palette != nullptr ? &paletteOut : nullptr);
        // Written back whatever the HRESULT; a handle the query did not change returns with the
        // value the caller passed in.
        if (bitmap != nullptr)
            *bitmap = bitmapOut;
        if (palette != nullptr)
            *palette = paletteOut;
        *hresult = result;
        return PTIOLITE_OK;
    });
}

} // extern "C"
