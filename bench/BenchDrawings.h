// BenchDrawings.h - the drawings that the benchmarks read: application-information blocks of the
// shapes that hosts meet, from one small set to hundreds of sets and long texts, each with the
// Forgemont set as its last entry so that a query reads the whole block to reach it.
#ifndef PTIOLITE_BENCH_BENCHDRAWINGS_H
#define PTIOLITE_BENCH_BENCHDRAWINGS_H

#include "BareFloor.h"
#include "PtIOLite.h"
#include "fixture/DrawingWriter.h"

#include <string>
#include <vector>

namespace PtIOLite {
namespace Bench {

// The Forgemont property that every drawing below holds as a text, and its value.
constexpr std::uint32_t MarkerProperty = 258;

// The shape of the drawing that a Forgemont application writes.
constexpr const char* ForgemontApplicationShape = "forgemont";
// The bundled sample drawing samples/forgemont.qdr, as it is: a Forgemont set of seven
// properties, one of each kind, a date-time among them.
constexpr const char* ForgemontSampleShape = "sample";

struct BenchDrawing {
    // "ENTRIESxBYTES": the block's entry count and the bytes of property elements in each set's
    // text; "forgemont" for a drawing as a Forgemont application writes it (a Marlin set, then
    // the Forgemont set with a dozen properties, the block behind some filler); "sample" for the
    // bundled sample.
    std::string shape;
    WideString path;        // as the library takes it
    NativePath nativePath;  // as the floor takes it
    BlockExtent block;
};

// A drawing whose block holds entries - 1 sets of units units each, then a small Forgemont set
// that holds the marker property: the drawing that shows whether a query's memory follows the
// sets it does not want.
Fixture::Drawing LargeBlockDrawing(std::uint32_t entries, std::uint16_t units);

// The drawings, in the order above, written into a temporary folder on first use and removed
// when the program ends.
const std::vector<BenchDrawing>& BenchDrawings();

} // namespace Bench
} // namespace PtIOLite

#endif // PTIOLITE_BENCH_BENCHDRAWINGS_H
