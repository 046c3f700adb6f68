// BenchDrawings.cpp - writes the benchmarks' drawings with the fixture writer.
#include "BenchDrawings.h"

#include "drawing/BlockEntries.h"
#include "drawing/HeaderProbe.h"
#include "fixture/DrawingWriter.h"
#include "fixture/SetTexts.h"
#include "fixture/TempFolder.h"

#include <cstddef>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace PtIOLite {
namespace Bench {
namespace {

// Builds drawings in memory, writes each one into a temporary folder, and records beside its paths
// where its block lies, which the bare floor reads need. Generated drawings take that extent from
// the writer's layout, the copied sample from a walk over its own bytes. One constructor does all
// of this on the first call of BenchDrawings, and the list is const from then on.
// LargeBlockDrawing stands apart: it hands its drawing back unwritten.
struct Shape {
    const char* name;
    std::uint32_t entries;
    std::size_t textBytes;
};

// The shapes of blocks that hosts meet most, smallest first.
constexpr Shape Shapes[] = {
    {"1x50", 1, 50}, {"16x200", 16, 200}, {"64x200", 64, 200}, {"256x200", 256, 200}, {"16x5000", 16, 5000},
};

// Ordinary integer properties, from firstId on, until they fill at least bytes bytes as stored.
std::u16string PropsFilling(std::size_t bytes, std::uint32_t firstId, std::u16string props = {}) {
    // Each UTF-16 unit takes two bytes, hence the doubling. Text passed in as props counts towards
    // the target, and the last property may overshoot it, since properties are added whole.
    for (std::uint32_t id = firstId; props.size() * 2 < bytes; ++id)
        props += Fixture::Prop(id, u"int", Fixture::Ascii16(std::to_string(id * 7)));
    return props;
}

// A set GUID of its own for each index.
GUID OtherSetGuid(std::uint32_t index) {
    GUID guid = Fixture::OtherSet;
    // Index 0 yields OtherSet itself; higher indexes differ from it only in Data1.
    guid.Data1 += index;
    return guid;
}

// For 16x200, the loop adds 15 foreign sets and the Forgemont set becomes the sixteenth entry. The
// marker comes first in that set's text and counts towards its 200 bytes.
Fixture::Drawing ShapedDrawing(const Shape& shape) {
    std::vector<std::pair<GUID, std::u16string>> sets;
    for (std::uint32_t i = 0; i + 1 < shape.entries; ++i)
        sets.emplace_back(OtherSetGuid(i), Fixture::SetText(u"{01234567-89AB-CDEF-0102-030405060708}",
                                                            PropsFilling(shape.textBytes, 100)));
    sets.emplace_back(Fixture::ForgemontSet,
                      Fixture::ForgemontText(PropsFilling(
                          shape.textBytes, 100, Fixture::TextProp(MarkerProperty, u"Forgemont Designer"))));
    return Fixture::DrawingWithSets(sets);
}

// Appends the marker's set behind the given entries, so it stays last whatever the caller passes.
Fixture::Drawing ForgemontMarkerDrawing(std::vector<Fixture::Entry> entries) {
    Fixture::Drawing drawing;
    entries.push_back({Fixture::ForgemontSet,
                       Fixture::ForgemontText(Fixture::TextProp(MarkerProperty, u"Forgemont Designer"))});
    drawing.entries = std::move(entries);
    return drawing;
}

Fixture::Drawing ForgemontApplicationDrawing() {
    std::u16string forgemont;
    for (std::uint32_t id = 200; id < 212; ++id)
        forgemont += Fixture::Prop(id, u"int", Fixture::Ascii16(std::to_string(id * 7)));
    forgemont += Fixture::TextProp(MarkerProperty, u"Forgemont Designer") +
                 Fixture::TextProp(24004, u"12,3,0,7");
    const std::u16string marlin = Fixture::TextProp(266, u"Marlin") + Fixture::TextProp(259, u"4.2");
    Fixture::Drawing drawing = Fixture::DrawingWithSets(
        {{Fixture::MarlinSet, Fixture::MarlinText(marlin)},
         {Fixture::ForgemontSet, Fixture::ForgemontText(forgemont)}});
    // 0x400 is 1024, so the block starts inside the minimal reader's 4096-byte window.
    drawing.blockOffset = 0x400;
    drawing.filler = Fixture::Filler(100, 0x55);
    return drawing;
}

// The bytes of a drawing's other contents, behind its block.
constexpr std::size_t ContentsBehindBlock = 128 * 1024;

// The folder is held together with the list because the recorded paths point into it; both live
// until the static object is destroyed.
struct WrittenDrawings {
    Fixture::TempFolder folder;
    std::vector<BenchDrawing> drawings;

    // Every drawing holds its other contents behind the block, as drawings do: a read beyond
    // the block costs what it would in a host's drawings.
    void add(const std::string& shape, Fixture::Drawing drawing) {
        // Set before the write and the layout call, so that both see the same drawing.
        drawing.trailer = Fixture::Filler(ContentsBehindBlock, 0xAA);
        // The shape names the file in the one shared folder, so every shape must be distinct.
        const std::filesystem::path file = folder.write(shape + ".qdr", drawing);
        const Fixture::Layout layout = drawing.layout();
        // The size runs from the block's offset to the end of its last entry, which leaves the
        // trailer out. The first entry's head follows the four-byte count, hence the 4.
        drawings.push_back({shape, Fixture::WidePath(file), NativePathOf(file),
                            {static_cast<std::uint32_t>(layout.blockOffset), layout.entriesEnd - layout.blockOffset,
                             layout.entryCountOffset + 4, static_cast<std::uint32_t>(layout.entryOffsets.size())}});
    }

    // A sample drawing, copied as it is; its block's extent is that of the walk of a block held
    // in memory.
    void addSample(const std::string& shape, const std::string& name) {
        std::ifstream in(std::filesystem::path(PTIOLITE_SAMPLES_DIR) / name, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const Fixture::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const HeaderProbe probe = ProbeHeaderBytes(bytes.data(), bytes.size());
        std::size_t entries = 0;
        std::uint32_t count = 0;
        std::size_t end = 0;
        BlockLayout::HeldReach reach;
        // The order matters: the find fills entries and count, which the walk then takes. The
        // callback overwrites end at each entry, so the last one leaves the block's end there.
        if (probe.version < FirstVersionWithAppInfo ||
            !BlockLayout::FindHeldEntries(bytes.data(), bytes.size(), probe.appInfoOffset, entries, count) ||
            !BlockLayout::WalkHeldEntries(
                bytes.data(), bytes.size(), entries, count,
                [&end](std::size_t at, std::size_t whole) { end = at + whole; }, reach))
            throw std::runtime_error("the sample " + name + " holds no block that reads");
        const std::filesystem::path file = folder.write(shape + ".qdr", bytes);
        drawings.push_back({shape, Fixture::WidePath(file), NativePathOf(file),
                            {probe.appInfoOffset, end - probe.appInfoOffset, entries, count}});
    }

    WrittenDrawings() {
        for (const Shape& shape : Shapes)
            add(shape.name, ShapedDrawing(shape));
        add(ForgemontApplicationShape, ForgemontApplicationDrawing());
        addSample(ForgemontSampleShape, "forgemont.qdr");
    }
};

} // namespace

// With entries of 0 or 1 the loop adds nothing, and the block holds the Forgemont set alone.
// Comparing i + 1 avoids the unsigned wrap that entries - 1 would give at 0.
Fixture::Drawing LargeBlockDrawing(std::uint32_t entries, std::uint16_t units) {
    std::vector<Fixture::Entry> others;
    for (std::uint32_t i = 0; i + 1 < entries; ++i)
        others.push_back({OtherSetGuid(i), Fixture::CountedString::Repeated(units, u'x')});
    return ForgemontMarkerDrawing(std::move(others));
}

const std::vector<BenchDrawing>& BenchDrawings() {
    // Initialised once, even when threads race to the first call; if the constructor throws, the
    // next call tries again. BenchQueries keeps references to the elements, which stay valid
    // because the list never changes afterwards.
    static const WrittenDrawings written;
    return written.drawings;
}

} // namespace Bench
} // namespace PtIOLite
