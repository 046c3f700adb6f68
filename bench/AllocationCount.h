// AllocationCount.h - counts the benchmark process's heap allocations, so that a benchmark can
// report how many one query makes.
#ifndef PTIOLITE_BENCH_ALLOCATIONCOUNT_H
#define PTIOLITE_BENCH_ALLOCATIONCOUNT_H

#include <cstdint>

namespace PtIOLite {
namespace Bench {

// Allocations made so far: every form of operator new, and every malloc of the code linked into
// the benchmark (the library's objects included), from any thread.
std::uint64_t AllocationCount() noexcept;

} // namespace Bench
} // namespace PtIOLite

#endif // PTIOLITE_BENCH_ALLOCATIONCOUNT_H
