// PartsAfterCalls.cpp - where the time of a variant query goes beyond its system calls: each part
// of the query's own work timed alone, over and over, and right after the floor's calls, where
// the query does it, beside the query itself.
//
// The parts work on the drawing's bytes held in memory, so that they make no system call: the
// header probe of the first 4 KiB; the block read to the Forgemont set, whose text is taken where
// it lies; the lookup of the marker property in that text into a variant, and within it the
// heap copy of the value's text; and the three in a row, which is all that the query does beside
// its calls and the glue between them (the path's conversion, the file object, the answer's
// move). "After the calls" makes the floor's calls (BareFloor.h), then the part, and shows what
// that adds to the floor alone. Every row is timed in alternating batches of about 20 ms, as in
// QueryRatios; a part after the calls right after a batch of the floor alone, what it adds taken
// pair by pair. Only the drawings whose block lies in the first 4 KiB are measured: from memory,
// the rest of a larger block would be copied again, where the floor's read already delivers it.
// Beside the parts, 200 cache lines of code that does nothing (x86-64) show what fetching code
// alone costs there.
//
//   parts_after_calls [REPETITIONS]     default 9
#include "BenchDrawings.h"
#include "drawing/HeaderProbe.h"
#include "drawing/ReadDrawing.h"
#include "fixture/SetTexts.h"
#include "propset/PropertyId.h"
#include "propset/PropertyLookup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace PtIOLite;
using Clock = std::chrono::steady_clock;

// Takes the Forgemont set's first text where it lies in the bytes read, as the query does before
// its lookup, and copies it only when asked to keep it; passes every other set.
class ForgemontTextFinder final : public AppInfoSelector {
public:
    explicit ForgemontTextFinder(bool keep) : wanted(Fixture::ForgemontSet, copied), keep(keep) {}

    void onEntryCount(std::uint32_t) override {}
    WideString* selectText(const GUID& setGuid) override { return wanted.select(setGuid); }
    bool takeText(const GUID&, WideView storedUnits) override {
        if (keep)
            copied.assign(storedUnits);
        return true;
    }
    void onEntryRead(const GUID& setGuid) override { wanted.entryRead(setGuid); }
    const GUID* soleSet() const noexcept override { return &Fixture::ForgemontSet; }

    // The text's units as the block stores them, when kept.
    const WideString& text() const noexcept { return copied; }

private:
    WideString copied;
    FirstSetText wanted;
    bool keep;
};

#if defined(__GNUC__) && defined(__x86_64__)
#define PTIOLITE_STRAIGHT_CODE 1
// 200 cache lines of code that does nothing, one after the other: what fetching code alone costs
// after the calls, without a branch to predict or data to load.
[[gnu::noinline]] void StraightCode() {
    // Each line its own run of no-operations: one run of 12,800 bytes would be a jump over it.
    asm volatile(".p2align 6\n\t.rept 200\n\t.nops 64, 8\n\t.endr");
}
#endif

// Microseconds per call of calls calls.
double TimeBatch(const std::function<void()>& run, long calls) {
    const Clock::time_point start = Clock::now();
    for (long i = 0; i < calls; ++i)
        run();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / static_cast<double>(calls);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<unsigned char> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void MeasureDrawing(const Bench::BenchDrawing& drawing, long repetitions) {
    const std::vector<unsigned char> bytes = FileBytes(drawing.nativePath);
    const std::size_t window = std::min<std::size_t>(bytes.size(), BlockCursor::WindowSize);
    // The Forgemont set's stored units, copied once for the lookup alone.
    WideString stored;
    {
        MemoryByteSource source(bytes.data(), bytes.size());
        HeaderProbe probe{};
        ReadStop stop;
        ForgemontTextFinder finder(true);
        ReadDrawing(source, BlockCursor::Sizing::ReadAhead, probe, finder, stop);
        stored = finder.text();
    }
    PropertyId marker;
    marker.setNumber(Bench::MarkerProperty);
    PtQdrPropVariant value;
    FindStoredProperty(Fixture::ForgemontSet, stored, marker, value);
    volatile std::int32_t sink = 0;

    const auto floor = [&drawing] { Bench::ReadLikeMinimalReader(drawing.nativePath, drawing.block); };
    const auto probe = [&] { sink = ProbeHeaderBytes(bytes.data(), window).version; };
    const auto block = [&] {
        MemoryByteSource source(bytes.data(), bytes.size());
        HeaderProbe probe{};
        ReadStop stop;
        ForgemontTextFinder finder(false);
        sink = ReadDrawing(source, BlockCursor::Sizing::ReadAhead, probe, finder, stop);
    };
    const auto lookup = [&] { sink = FindStoredProperty(Fixture::ForgemontSet, stored, marker, value); };
    // What the lookup spends on the value's own storage: the variant's text is a heap copy.
    const std::size_t textBytes = (std::char_traits<WideChar>::length(value.getString()) + 1) * sizeof(WideChar);
    const auto allocation = [&] {
        void* text = std::malloc(textBytes);
        sink = text != nullptr;
        std::free(text);
    };
    const auto all = [&] {
        probe();
        block();
        lookup();
    };
    // Each part alone, and after the floor's calls; the query has its calls of its own.
    struct Part {
        const char* name;
        std::function<void()> alone;
        std::function<void()> afterCalls;
    };
    const auto withCalls = [&floor](std::function<void()> part) {
        return [&floor, part] {
            floor();
            part();
        };
    };
    const std::vector<Part> parts = {
        {"header probe", probe, withCalls(probe)},
        {"block read to the set", block, withCalls(block)},
        {"property lookup", lookup, withCalls(lookup)},
        {"of which the value's allocation", allocation, withCalls(allocation)},
        {"all three", all, withCalls(all)},
#ifdef PTIOLITE_STRAIGHT_CODE
        {"200 cache lines of straight-line code", StraightCode, withCalls(StraightCode)},
#endif
        {"the query itself", nullptr, [&] {
             sink = GetForgemontAppInfoProperty(drawing.path.c_str(), Bench::MarkerProperty, value);
         }},
    };

    // Batches of about 20 ms, sized from one call of each after a first one; the machine is
    // warmed up first with a few thousand of the floor's calls.
    for (int i = 0; i < 5000; ++i)
        floor();
    const auto batchOf = [](const std::function<void()>& run) {
        run();
        return std::max(1L, static_cast<long>(20000 / std::max(TimeBatch(run, 1), 0.01)));
    };
    const long floorBatch = batchOf(floor);
    std::vector<long> aloneBatch;
    std::vector<long> afterBatch;
    for (const Part& part : parts) {
        aloneBatch.push_back(part.alone ? batchOf(part.alone) : 0);
        afterBatch.push_back(batchOf(part.afterCalls));
    }
    // A part after the calls is timed right after a batch of the floor alone, and what it adds is
    // taken pair by pair: the machine's speed drifts less within a pair than over a run.
    std::vector<std::vector<double>> alone(parts.size());
    std::vector<std::vector<double>> beyondFloor(parts.size());
    std::vector<double> floors;
    for (long r = 0; r < repetitions; ++r) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (parts[i].alone)
                alone[i].push_back(TimeBatch(parts[i].alone, aloneBatch[i]));
            const double floorMicros = TimeBatch(floor, floorBatch);
            floors.push_back(floorMicros);
            beyondFloor[i].push_back(TimeBatch(parts[i].afterCalls, afterBatch[i]) - floorMicros);
        }
    }

    std::printf("\n%s: the floor's calls take %.2f µs\n\n| part | alone | after the calls, beyond the floor |\n"
                "|---|---|---|\n", drawing.shape.c_str(), Median(floors));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].alone)
            std::printf("| %s | %.3f µs | %.3f µs |\n", parts[i].name, Median(alone[i]), Median(beyondFloor[i]));
        else
            std::printf("| %s | | %.3f µs |\n", parts[i].name, Median(beyondFloor[i]));
    }
}

} // namespace

int main(int argc, char** argv) {
    const long repetitions = argc > 1 ? std::max(1L, std::strtol(argv[1], nullptr, 10)) : 9;
    for (const Bench::BenchDrawing& drawing : Bench::BenchDrawings()) {
        // From memory, a block beyond the window would be copied piece by piece, where the
        // floor's own read already delivers it: the parts are told apart on blocks that the
        // window holds.
        if (drawing.block.offset + drawing.block.size <= BlockCursor::WindowSize)
            MeasureDrawing(drawing, repetitions);
    }
    return 0;
}
