// RatioTable.h - the closing table of the benchmarks: each query against the floor of its drawing.
#ifndef PTIOLITE_BENCH_RATIOTABLE_H
#define PTIOLITE_BENCH_RATIOTABLE_H

#include <cstdio>
#include <string>
#include <vector>

namespace PtIOLite {
namespace Bench {

struct RatioRow {
    std::string query;   // "QUERY/SHAPE"
    double floorMicros;  // one floor, median
    double queryMicros;  // one query, median
    double allocations;  // heap allocations of one query
};

// Prints the rows as a Markdown table, the ratio being query time over floor time.
inline void PrintRatioTable(const std::vector<RatioRow>& rows) {
    std::printf("\n| query | floor | query | ratio | allocations per query |\n|---|---|---|---|---|\n");
    for (const RatioRow& row : rows) {
        std::printf("| %s | %.2f µs | %.2f µs | %.2f | %.0f |\n", row.query.c_str(), row.floorMicros,
                    row.queryMicros, row.queryMicros / row.floorMicros, row.allocations);
    }
}

} // namespace Bench
} // namespace PtIOLite

#endif // PTIOLITE_BENCH_RATIOTABLE_H
