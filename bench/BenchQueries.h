// BenchQueries.h - the queries that the benchmarks time, each against the floor of the drawing it
// reads, so that every benchmark program times the same calls.
#ifndef PTIOLITE_BENCH_BENCHQUERIES_H
#define PTIOLITE_BENCH_BENCHQUERIES_H

#include "BenchDrawings.h"

#include <functional>
#include <string>
#include <vector>

namespace PtIOLite {
namespace Bench {

struct BenchQuery {
    std::string name;  // "QUERY/SHAPE"; "Floor/SHAPE" for the floor
    std::string floorName;  // the name of the floor it is compared with
    std::function<bool()> run;  // one call
};

// For each drawing of BenchDrawings: its floor; the block read of the variant query alone
// ("ReadBlock": the Forgemont set's text kept, no property looked up); the variant query of the
// Forgemont marker; and the facts query, which lists every set's GUID. On the drawing of a
// Forgemont application also IsForgemontQdrFile, GetForgemontFileVersion and IsMarlinQdrFile
// (which reads the file for two properties, so twice the floor's calls).
std::vector<BenchQuery> BenchQueries();

} // namespace Bench
} // namespace PtIOLite

#endif // PTIOLITE_BENCH_BENCHQUERIES_H
