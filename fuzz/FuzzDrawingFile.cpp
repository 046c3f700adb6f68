// FuzzDrawingFile.cpp - fuzz target: the exported queries over arbitrary drawing file contents.
// Linux only: each input is written to one temporary file of the process, removed when it ends.
// The variant query is also held to the lookup in the table of all sets that the block holds.
#include "PtIOLite.h"
#include "fuzz/InputFile.h"
#include "lite/QueryPipeline.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace PtIOLite;

// The same kind and payload; doubles bit for bit, so that a NaN matches itself.
bool SameValue(const PtQdrPropVariant& a, const PtQdrPropVariant& b) {
    const double x = a.getDouble();
    const double y = b.getDouble();
    return a.kind() == b.kind() && std::memcmp(&x, &y, sizeof x) == 0 &&
           a.getInt() == b.getInt() && a.getUInt() == b.getUInt() &&
           a.getBool() == b.getBool() && a.getTime() == b.getTime() &&
           WideString(a.getString()) == WideString(b.getString());
}

// The marker, the file version and the ids under which the seeds store one value of each kind.
constexpr std::uint32_t VariantIds[] = {258, 24004, 300, 301, 302, 303, 304, 305};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fuzz::InputFile input(".qdr");
    const WideChar* path = input.write(data, size).c_str();

    // Each variant query answers as the lookup in the table of every set the block holds.
    PropSetTable table;
    const bool blockRead = LoadPropertySets(path, table);
    for (std::uint32_t id : VariantIds) {
        PtQdrPropVariant value;
        const bool found = GetForgemontAppInfoProperty(path, id, value);
        PtQdrPropVariant looked;
        const bool lookedUp = blockRead && QueryProperty(GuidForgemontQDR(), table, id, looked);
        if (found != lookedUp || (found && !SameValue(value, looked)))
            std::abort();
    }
    WideString text;
    const bool hasMarker = GetForgemontAppInfoProperty(path, 258, text) && !text.empty();
    // The Forgemont test is the marker query with the extension test before it.
    if (IsForgemontQdrFile(path) != hasMarker)
        std::abort();
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    GetForgemontFileVersion(path, major, minor, text);
    std::int32_t beforeDot = 0;
    std::int32_t afterDot = 0;
    IsMarlinQdrFile(path, text, beforeDot, afterDot);
    return 0;
}
