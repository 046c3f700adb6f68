// FailingAllocations.h - allocation failures on demand, for tests of what a call does when the heap
// is exhausted. The program that links FailingAllocations.cpp has its global operator new replaced:
// every allocation of the program, the library's included, passes through it.
#ifndef PTIOLITE_TESTS_LITE_FAILINGALLOCATIONS_H
#define PTIOLITE_TESTS_LITE_FAILINGALLOCATIONS_H

namespace PtIOLite::TestSupport {

// While it lives, the first `succeeding` allocations succeed and every later one throws
// std::bad_alloc. Tells afterwards whether any allocation failed.
class FailingAllocations {
public:
    explicit FailingAllocations(long succeeding) noexcept;
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    bool anyFailed() const noexcept;
};

} // namespace PtIOLite::TestSupport

#endif // PTIOLITE_TESTS_LITE_FAILINGALLOCATIONS_H
