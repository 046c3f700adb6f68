// AllocationCount.cpp - replaces operator new and wraps malloc (the link option --wrap=malloc) to
// count the process's heap allocations.
#include "AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The linker names the system's malloc __real_malloc, and sends the calls to malloc here.
extern "C" void* __real_malloc(std::size_t size);
extern "C" void* __wrap_malloc(std::size_t size);

namespace {

std::atomic<std::uint64_t> allocations{0};

// Counts one allocation and makes it with the real malloc, so that it is counted once.
void* CountedAllocation(std::size_t size) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __real_malloc(size == 0 ? 1 : size);
}

} // namespace

extern "C" void* __wrap_malloc(std::size_t size) {
    return CountedAllocation(size);
}

namespace PtIOLite {
namespace Bench {

std::uint64_t AllocationCount() noexcept {
    return allocations.load(std::memory_order_relaxed);
}

} // namespace Bench
} // namespace PtIOLite

void* operator new(std::size_t size) {
    if (void* memory = CountedAllocation(size))
        return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
