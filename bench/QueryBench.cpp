// QueryBench.cpp - the drawing queries timed against the bare system calls that one query needs.
//
// Each query of BenchQueries runs as a benchmark of its own beside the floor of its drawing
// (BareFloor.h). By default every benchmark is repeated and the repetitions of all benchmarks are
// interleaved in random order, so that a query and its floor are measured side by side under the
// same load of the machine. At the end each query's median time is printed as a ratio to its
// floor's, with the heap allocations that one query makes.
#include "BenchQueries.h"
#include "RatioTable.h"
#include "support/CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace PtIOLite;

// Runs one call per iteration and reports its heap allocations per call. The allocations are
// counted over a few calls before the timed ones, which run uncounted: the count's atomic add is
// no part of a host's call, nor of the floor's, which allocates nothing.
void TimeCalls(benchmark::State& state, const Bench::BenchQuery& query) {
    constexpr int CountedCalls = 16;
    const std::uint64_t before = TestSupport::AllocationsMade();
    for (int i = 0; i < CountedCalls; ++i)
        benchmark::DoNotOptimize(query.run());
    const double made = static_cast<double>(TestSupport::AllocationsMade() - before);
    {
        const TestSupport::UncountedAllocations uncounted;
        for (auto _ : state)
            benchmark::DoNotOptimize(query.run());
    }
    state.counters["allocs"] = made / CountedCalls;
}

// Prints as usual, then the table of ratios: medians when the run is repeated, the one
// measurement otherwise.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(const std::vector<Bench::BenchQuery>& queries) : queries(queries) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && run.run_type != Run::RT_Iteration)
                continue;
            Measured& measured = results[run.run_name.str()];
            if (median || !measured.fromMedian) {
                measured.micros = run.GetAdjustedRealTime();
                const auto allocs = run.counters.find("allocs");
                measured.allocs = allocs != run.counters.end() ? allocs->second.value : 0;
                measured.fromMedian = median;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::vector<Bench::RatioRow> rows;
        for (const Bench::BenchQuery& query : queries) {
            const auto found = results.find(query.name);
            const auto floor = results.find(query.floorName);
            const auto pass = results.find(query.passName);
            const auto twoOpens = results.find(query.twoOpensName);
            if (query.isFloor() || found == results.end() || floor == results.end() ||
                pass == results.end() || twoOpens == results.end())
                continue;
            rows.push_back({query.name, floor->second.micros, pass->second.micros,
                            twoOpens->second.micros, found->second.micros, found->second.allocs});
        }
        Bench::PrintRatioTable(rows);
    }

private:
    struct Measured {
        double micros = 0;
        double allocs = 0;
        bool fromMedian = false;
    };
    const std::vector<Bench::BenchQuery>& queries;
    std::map<std::string, Measured> results;
};

} // namespace

int main(int argc, char** argv) {
    // Defaults that the command line can override: repetitions, interleaved, only their
    // aggregates printed, in microseconds.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=9";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    char unit[] = "--benchmark_time_unit=us";
    args.insert(args.begin() + 1, {repetitions, interleaving, aggregatesOnly, unit});
    int count = static_cast<int>(args.size());

    const std::vector<Bench::BenchQuery> queries = Bench::BenchQueries();
    for (const Bench::BenchQuery& query : queries) {
        benchmark::RegisterBenchmark(query.name.c_str(),
                                     [&query](benchmark::State& state) { TimeCalls(state, query); });
    }

    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    RatioReporter reporter(queries);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
