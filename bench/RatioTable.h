// RatioTable.h - the closing table of the benchmarks: each query against the floor of its drawing.
#ifndef PTIOLITE_BENCH_RATIOTABLE_H
#define PTIOLITE_BENCH_RATIOTABLE_H

#include <cstdio>
#include <string>
#include <vector>

namespace PtIOLite {
namespace Bench {

struct RatioRow {
    std::string query;      // "QUERY/SHAPE"
    double floorMicros;     // one minimal reader's reads, median
    double passMicros;      // the same and the bare pass over the block's entries, median
    double twoOpensMicros;  // one two-open pipeline's reads, median
    double queryMicros;     // one query, median
    double allocations;     // heap allocations of one query
};

// Prints the rows as a Markdown table: the query's time over the minimal reader's, over the
// minimal reader's with the pass over the entries, and over the two-open pipeline's.
inline void PrintRatioTable(const std::vector<RatioRow>& rows) {
    std::printf("\n| query | minimal reader | with the pass | two opens | query | / minimal | "
                "/ with the pass | / two opens | allocations per query |\n"
                "|---|---|---|---|---|---|---|---|---|\n");
    for (const RatioRow& row : rows) {
        std::printf("| %s | %.2f µs | %.2f µs | %.2f µs | %.2f µs | %.2f | %.2f | %.2f | %.0f |\n",
                    row.query.c_str(), row.floorMicros, row.passMicros, row.twoOpensMicros,
                    row.queryMicros, row.queryMicros / row.floorMicros,
                    row.queryMicros / row.passMicros, row.queryMicros / row.twoOpensMicros,
                    row.allocations);
    }
}

} // namespace Bench
} // namespace PtIOLite

#endif // PTIOLITE_BENCH_RATIOTABLE_H
