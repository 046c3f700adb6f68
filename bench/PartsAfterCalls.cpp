// PartsAfterCalls.cpp - where the time of a variant query goes beyond its system calls: each part
// of the query's own work timed alone, over and over, and right after the floor's calls, where
// the query does it, beside the query itself.
//
// The parts work on the drawing's bytes held in memory, so that they make no system call: the
// header probe of the first 4 KiB; the walk of the block held in them to the Forgemont set's
// first text, which the query then searches where it lies; the lookup of the marker property in
// that text into a variant that holds the value's text already, as the query's caller's does in
// the benchmark; and the three in a row, which is all that the query does beside its calls and
// the glue between them (the path's conversion and the file object). "After the calls" makes the
// floor's calls (BareFloor.h), then the part, and shows what that adds to the floor alone. Every
// row is timed in alternating batches of about 20 ms, as in QueryRatios; a part after the calls
// right after a batch of the floor alone, what it adds taken pair by pair. Only the drawings
// whose block lies in the first 4 KiB are measured. Beside the parts, 200 cache lines of code
// that does nothing (x86-64) show what fetching code alone costs there.
//
//   parts_after_calls [REPETITIONS]     default 9
#include "BenchDrawings.h"
#include "drawing/BlockEntries.h"
#include "drawing/HeaderProbe.h"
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
    const GuidBytes forgemont = StoredGuidBytes(Fixture::ForgemontSet);
    const std::uint64_t offset = ProbeHeaderBytes(bytes.data(), window).appInfoOffset;
    // The Forgemont set's stored units, where they lie in the window, for the lookup alone.
    BlockLayout::HeldSet held;
    if (!BlockLayout::FindHeldSet(bytes.data(), window, offset, forgemont, held) || !held.found) {
        std::fprintf(stderr, "%s: no Forgemont set in the first window\n", drawing.shape.c_str());
        std::exit(1);
    }
    const WideView stored(reinterpret_cast<const WideChar*>(bytes.data() + held.textAt), held.units);
    PropertyId marker;
    marker.setNumber(Bench::MarkerProperty);
    PtQdrPropVariant value;
    FindStoredProperty(Fixture::ForgemontSet, stored, marker, value);
    volatile std::int32_t sink = 0;

    const auto floor = [&drawing] { Bench::ReadLikeMinimalReader(drawing.nativePath, drawing.block); };
    const auto probe = [&] { sink = ProbeHeaderBytes(bytes.data(), window).version; };
    const auto block = [&] {
        BlockLayout::HeldSet found;
        sink = BlockLayout::FindHeldSet(bytes.data(), window, offset, forgemont, found);
    };
    const auto lookup = [&] { sink = FindStoredProperty(Fixture::ForgemontSet, stored, marker, value); };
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
