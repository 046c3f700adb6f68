// HostMain.cpp - calls every export of the installed library and checks the answers it can know.
// Usage: ptiolite_host DRAWING, where DRAWING is a Forgemont drawing with a file version.
#include <PtIOLite.h>

#include <cstdio>
#include <string>
#include <vector>

using PtIOLite::WideChar;
using PtIOLite::WideString;

namespace {

int failures = 0;

// A failed check is counted and the run goes on, so one run reports every failure.
void check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        ++failures;
}

WideString widen(const char* text) {
    WideString wide;
    // Each byte becomes one unit, with no decoding of multi-byte text. The step through unsigned
    // char stops sign extension: a byte 0xE9 in a signed char would otherwise widen to 0xFFE9 in a
    // 16-bit unit instead of 0x00E9.
    for (; *text != 0; ++text)
        wide.push_back(static_cast<WideChar>(static_cast<unsigned char>(*text)));
    return wide;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ptiolite_host DRAWING\n");
        return 2;
    }
    const WideString drawing = widen(argv[1]);
    const WideString missing = widen("no such folder/missing.qdr");

    check(PtIOLite::IsPlotraneExtension(drawing.c_str()), "IsPlotraneExtension");
    check(PtIOLite::IsForgemontQdrFile(drawing.c_str()), "IsForgemontQdrFile");
    check(!PtIOLite::IsForgemontQdrFile(missing.c_str()), "IsForgemontQdrFile on a missing file");

    // These three answers are kept and compared with the facts query further down.
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    WideString version;
    check(PtIOLite::GetForgemontFileVersion(drawing.c_str(), major, minor, version) &&
              !version.empty(),
          "GetForgemontFileVersion");

    // Property 258 is read through both overloads; this variant is later looked for in the facts'
    // property list.
    PtIOLite::PtQdrPropVariant value;
    check(PtIOLite::GetForgemontAppInfoProperty(drawing.c_str(), 258, value) &&
              value.kind() == PtIOLite::PtQdrPropVariant::KindString,
          "GetForgemontAppInfoProperty, variant");
    WideString text;
    check(PtIOLite::GetForgemontAppInfoProperty(drawing.c_str(), 258, text) && !text.empty(),
          "GetForgemontAppInfoProperty, text");

    WideString marker = widen("unchanged");
    std::int32_t beforeDot = -7;
    std::int32_t afterDot = -7;
    const bool marlin = PtIOLite::IsMarlinQdrFile(drawing.c_str(), marker, beforeDot, afterDot);
    // Either answer is accepted, since the drawing is the caller's choice. The marker starts out
    // non-empty, so the check fails only when a true answer comes with an empty text.
    check(!marlin || !marker.empty(), "IsMarlinQdrFile");

    // The facts query gives the same answers as the queries above, from one read of the file.
    PtIOLite::QdrFileFacts facts;
    const bool read = PtIOLite::GetQdrFileFacts(drawing.c_str(), facts);
    bool listsMarker = false;
    // The id and the value must match in the same entry, and one such entry anywhere in the list
    // is enough.
    for (const PtIOLite::QdrFileFacts::Property& property : facts.forgemontProperties)
        listsMarker = listsMarker || (property.id == 258 && property.value == value);
    check(read && facts.opened && facts.version > 0 && facts.forgemont && facts.fileVersion &&
              facts.versionText == version && facts.major == major && facts.minor == minor &&
              facts.marlin == marlin && listsMarker && !facts.setGuids.empty(),
          "GetQdrFileFacts");
    // Passes the facts object filled by the call above on purpose: a failed query must clear the
    // old opened flag and properties, not just return false.
    check(!PtIOLite::GetQdrFileFacts(missing.c_str(), facts) && !facts.opened &&
              facts.forgemontProperties.empty(),
          "GetQdrFileFacts on a missing file");

    const GUID& set = PtIOLite::GuidForgemontQDR();
    // Comparing addresses requires both calls to return a reference to the same object, not merely
    // equal values.
    check(set.Data1 == 0xDE84900D && &set == &PtIOLite::GuidForgemontQDR(), "GuidForgemontQDR");

    // No full library stands beside the installed one: the bridge reports failure everywhere.
    check(PtIOLite::LoadFullLibrary() == nullptr, "LoadFullLibrary without a full library");
    IStorage* storage = nullptr;
    check(PtIOLite::OpenRootStorage(drawing.c_str(), false, storage) == PtIOLite::ResultFail,
          "OpenRootStorage");
    // Runs with whatever the failed open left in storage, so it has to stay after that call.
    check(PtIOLite::ForceCommit(drawing.c_str(), storage) == PtIOLite::ResultFail, "ForceCommit");
    std::vector<WideString> dependents;
    check(PtIOLite::GetQdrDependents(drawing.c_str(), dependents, 0) == PtIOLite::ResultFail,
          "GetQdrDependents");
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    check(PtIOLite::GetQdrPreviewBitmap(drawing.c_str(), &bitmap, &palette) ==
              PtIOLite::ResultFail,
          "GetQdrPreviewBitmap");
    check(PtIOLite::ptIOInterface::Get() == nullptr, "ptIOInterface::Get");

    std::printf("%d failed\n", failures);
    // One failure or many give 1, which keeps a failed run apart from the 2 returned for wrong
    // usage.
    return failures == 0 ? 0 : 1;
}
