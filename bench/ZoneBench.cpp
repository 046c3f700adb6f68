// ZoneBench.cpp - the local-time conversion of date-time properties, on one thread and on eight at
// once, alone and inside the facts of a drawing that holds a date-time, in the zone of the
// environment the program runs in (TZ unset: the machine's zone). items_per_second counts the
// calls of all threads together.
//
//   zone_bench [GOOGLE BENCHMARK OPTIONS]
#include "PtIOLite.h"
#include "fixture/SetTexts.h"
#include "fixture/TempFolder.h"
#include "platform/WideText.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

namespace {

using namespace PtIOLite;

// Local times of the years that drawings carry, a different one at each call.
std::array<std::int32_t, 6> LocalTimeOf(std::uint32_t i) {
    return {static_cast<std::int32_t>(1995 + i % 32), static_cast<std::int32_t>(1 + i % 12),
            static_cast<std::int32_t>(1 + i % 28), static_cast<std::int32_t>(i % 24),
            static_cast<std::int32_t>(i % 60), static_cast<std::int32_t>(i * 7 % 60)};
}

void LocalTime(benchmark::State& state) {
    std::uint32_t i = static_cast<std::uint32_t>(state.thread_index()) * 7919;
    for (auto _ : state) {
        const auto f = LocalTimeOf(i++);
        benchmark::DoNotOptimize(Norvane::Plotrane::PAL::WideText::LocalTimeToSeconds(
            f[0], f[1], f[2], f[3], f[4], f[5]));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(LocalTime)->Threads(1)->Threads(8)->UseRealTime();

// A Forgemont drawing whose set holds the marker, the version and a saved date-time, as an
// application writes them.
const WideString& DateTimeDrawing() {
    static const Fixture::TempFolder folder;
    static const WideString path = Fixture::WidePath(folder.write(
        "saved.qdr", Fixture::ForgemontDrawing(
                         Fixture::TextProp(258, u"Forgemont Designer") +
                         Fixture::TextProp(24004, u"12,3,0,7") +
                         Fixture::Prop(304, u"datetime", u"2024-05-17T09:30:00"))));
    return path;
}

void FactsWithDateTime(benchmark::State& state) {
    const WideString& path = DateTimeDrawing();
    QdrFileFacts facts;
    for (auto _ : state)
        benchmark::DoNotOptimize(GetQdrFileFacts(path.c_str(), facts));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    if (!facts.forgemont)
        state.SkipWithError("the drawing was not read as a Forgemont drawing");
}
BENCHMARK(FactsWithDateTime)->Threads(1)->Threads(8)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    DateTimeDrawing();   // written before any thread starts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
