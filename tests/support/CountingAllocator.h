// CountingAllocator.h - counts the heap allocations of a program, and fails them on demand inside
// a window, for the tests of what a call does when the heap is exhausted and for the benchmarks'
// allocations per query.
//
// A program that links the target ptiolite_counting_allocator has operator new and delete
// replaced, and reaches the C runtime's malloc, calloc, realloc and free of every object linked
// into it (the library's own objects among them, and the texts that the inline variant copies)
// through the linker's symbol wrapping, which the target's link options set up. Allocations
// inside other shared libraries (the C library's own, for instance) are not seen; those of a
// runtime linked statically (the Windows build's C++ runtime) are. The C++ runtime's exception
// objects are never failed, nor counted among a window's requests: they carry the failure to
// the caller.
#ifndef PTIOLITE_TESTS_SUPPORT_COUNTINGALLOCATOR_H
#define PTIOLITE_TESTS_SUPPORT_COUNTINGALLOCATOR_H

#include <cstddef>
#include <cstdint>

namespace PtIOLite::TestSupport {

// Allocations asked for since the program started, from any thread, failed ones included: every
// form of operator new, and every malloc, calloc and realloc of the code linked in.
std::uint64_t AllocationsMade() noexcept;

// While it lives, allocations go to the C runtime uncounted, so that timed code does not pay for
// the count (an atomic add each); AllocationsMade does not grow meanwhile. Only one at a time,
// and never while an AllocationWindow is open.
class UncountedAllocations {
public:
    UncountedAllocations() noexcept;
    ~UncountedAllocations();
    UncountedAllocations(const UncountedAllocations&) = delete;
    UncountedAllocations& operator=(const UncountedAllocations&) = delete;
};

// While it lives, allocations are counted, and the failAt-th one (counted from 1; 0 for none)
// fails as the heap would: operator new throws std::bad_alloc, malloc returns null. Only one
// window at a time; the code in it runs on one thread.
class AllocationWindow {
public:
    // Which allocations fail: the failAt-th alone, so that the code may go on as far as it
    // can after the failure; or it and every later one, as when the heap is exhausted for good.
    enum class Failing { OnlyThatOne, ThatOneAndLater };

    explicit AllocationWindow(std::size_t failAt,
                              Failing failing = Failing::OnlyThatOne) noexcept;
    ~AllocationWindow();
    AllocationWindow(const AllocationWindow&) = delete;
    AllocationWindow& operator=(const AllocationWindow&) = delete;

    // Allocations asked for so far, the failed ones included.
    std::size_t requests() const noexcept;
    // Whether the failAt-th allocation was asked for, and so failed.
    bool injected() const noexcept;
    // The largest size in bytes asked for by one allocation so far (a realloc counts its new
    // size; a calloc the product).
    std::size_t largestRequest() const noexcept;
    // Blocks allocated in the window and not yet released; releasing blocks made before the
    // window counts against it, so keep those out.
    long long outstanding() const noexcept;
};

} // namespace PtIOLite::TestSupport

#endif // PTIOLITE_TESTS_SUPPORT_COUNTINGALLOCATOR_H
