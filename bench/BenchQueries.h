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
    // "QUERY/SHAPE"; "Floor/SHAPE" for the floor, "FloorPass/SHAPE" and "TwoOpens/SHAPE" beside it
    std::string name;
    std::string floorName;     // the name of the floor it is compared with: the minimal reader
    std::string passName;      // the minimal reader and the pass over the block's entries
    std::string twoOpensName;  // the two-open pipeline's reads
    std::function<bool()> run;  // one call

    // True for the floors themselves, which no ratio is printed for.
    bool isFloor() const { return name == floorName || name == passName || name == twoOpensName; }
};

// For each drawing of BenchDrawings: its floor, the minimal reader, with the bare pass over the
// block's entries beside it, and the two-open pipeline's reads; the block read of the variant
// query alone ("ReadBlock": the Forgemont set's text kept, no property looked up, through the
// queries' one open); the variant query of the Forgemont marker; and the facts query, which
// lists every set's GUID. On the drawing of a
// Forgemont application also IsForgemontQdrFile, GetForgemontFileVersion and IsMarlinQdrFile
// (which takes both of its properties from one read).
std::vector<BenchQuery> BenchQueries();

} // namespace Bench
} // namespace PtIOLite

#endif // PTIOLITE_BENCH_BENCHQUERIES_H
