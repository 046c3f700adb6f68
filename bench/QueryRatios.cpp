// QueryRatios.cpp - the ratios of QueryBench for the Windows build, for which Debian ships no
// Google Benchmark: each query and its floor are timed in alternating batches in one run, and the
// medians of their times per call are compared.
//
//   query_ratios [REPETITIONS]     default 15
#include "BenchQueries.h"
#include "RatioTable.h"
#include "support/CountingAllocator.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace PtIOLite;
using Clock = std::chrono::steady_clock;

// Microseconds per call of calls calls.
double TimeBatch(const Bench::BenchQuery& query, long calls) {
    const Clock::time_point start = Clock::now();
    for (long i = 0; i < calls; ++i)
        query.run();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / static_cast<double>(calls);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const long repetitions = argc > 1 ? std::max(1L, std::strtol(argv[1], nullptr, 10)) : 15;
    const std::vector<Bench::BenchQuery> queries = Bench::BenchQueries();

    // Batches of about 20 ms, sized from one call of each after a first one that warms the caches,
    // and one query's allocations.
    std::map<std::string, long> batch;
    std::map<std::string, double> allocations;
    for (const Bench::BenchQuery& query : queries) {
        query.run();
        const std::uint64_t before = TestSupport::AllocationsMade();
        const double once = TimeBatch(query, 1);
        allocations[query.name] = static_cast<double>(TestSupport::AllocationsMade() - before);
        batch[query.name] = std::max(1L, static_cast<long>(20000 / std::max(once, 0.1)));
    }

    // Every repetition times every query once, so that a query and its floor alternate. The
    // timed calls allocate uncounted: the count is no part of a host's call, nor of the floor's.
    std::map<std::string, std::vector<double>> times;
    for (long r = 0; r < repetitions; ++r) {
        for (const Bench::BenchQuery& query : queries) {
            std::vector<double>& timesOfQuery = times[query.name];
            const TestSupport::UncountedAllocations uncounted;
            timesOfQuery.push_back(TimeBatch(query, batch[query.name]));
        }
    }

    std::vector<Bench::RatioRow> rows;
    for (const Bench::BenchQuery& query : queries) {
        if (!query.isFloor())
            rows.push_back({query.name, Median(times[query.floorName]), Median(times[query.passName]),
                            Median(times[query.twoOpensName]), Median(times[query.name]),
                            allocations[query.name]});
    }
    Bench::PrintRatioTable(rows);
    return 0;
}
