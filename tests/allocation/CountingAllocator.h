// CountingAllocator.h - counts the heap allocations of the code run in a window, and fails one.
//
// The program that links CountingAllocator.cpp replaces operator new and delete, and reaches the
// C runtime's malloc, calloc, realloc and free of every object linked into it (the library's own
// objects among them, and the texts that the inline variant copies) through the linker's symbol
// wrapping, set up by its CMakeLists.txt. Allocations inside other shared libraries (the C
// library's own, for instance) are not seen.
#ifndef PTIOLITE_TESTS_ALLOCATION_COUNTINGALLOCATOR_H
#define PTIOLITE_TESTS_ALLOCATION_COUNTINGALLOCATOR_H

#include <cstddef>

namespace PtIOLite::TestSupport {

// While it lives, allocations are counted, and the failAt-th one (counted from 1; 0 for none)
// fails as the heap would: operator new throws std::bad_alloc, malloc returns null. Only one
// window at a time; the code in it runs on one thread.
class AllocationWindow {
public:
    explicit AllocationWindow(std::size_t failAt) noexcept;
    ~AllocationWindow();
    AllocationWindow(const AllocationWindow&) = delete;
    AllocationWindow& operator=(const AllocationWindow&) = delete;

    // Allocations asked for so far, the failed one included.
    std::size_t requests() const noexcept;
    // Whether the failAt-th allocation was asked for, and so failed.
    bool injected() const noexcept;
    // Blocks allocated in the window and not yet released; releasing blocks made before the
    // window counts against it, so keep those out.
    long long outstanding() const noexcept;
};

} // namespace PtIOLite::TestSupport

#endif // PTIOLITE_TESTS_ALLOCATION_COUNTINGALLOCATOR_H
