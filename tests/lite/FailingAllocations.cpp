// FailingAllocations.cpp - the replaced global operator new and the switch that makes it fail.
#include "FailingAllocations.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Negative: allocations succeed. Otherwise the number that still succeed before they fail.
long Remaining = -1;
bool Failed = false;

} // namespace

void* operator new(std::size_t size) {
    if (Remaining == 0) {
        Failed = true;
        throw std::bad_alloc();
    }
    if (Remaining > 0)
        --Remaining;
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace PtIOLite::TestSupport {

FailingAllocations::FailingAllocations(long succeeding) noexcept {
    Failed = false;
    Remaining = succeeding;
}

FailingAllocations::~FailingAllocations() { Remaining = -1; }

bool FailingAllocations::anyFailed() const noexcept { return Failed; }

} // namespace PtIOLite::TestSupport
