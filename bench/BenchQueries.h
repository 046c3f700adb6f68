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
    std::string name;  // "QUERY/SHAPE"; "Floor/SHAPE" for the floor, "TwoOpens/SHAPE" beside it
    std::string floorName;  // the name of the floor it is compared with: the minimal reader
    std::string twoOpensName;  // and of the two-open pipeline's reads
    std::function<bool()> run;  // one call
};

// For each drawing of BenchDrawings: its floor, the minimal reader, and the two-open pipeline's
// reads; the block read of the variant query alone ("ReadBlock": the Forgemont set's text kept,
// no property looked up, through the queries' one open); the variant query of the
// Forgemont marker; and the facts query, which lists every set's GUID. On the drawing of a
// Forgemont application also IsForgemontQdrFile, GetForgemontFileVersion and IsMarlinQdrFile
// (which takes both of its properties from one read).
std::vector<BenchQuery> BenchQueries();

} // namespace Bench
} // namespace PtIOLite

#endif // PTIOLITE_BENCH_BENCHQUERIES_H
