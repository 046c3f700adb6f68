// CountingAllocator.cpp - the replaced operator new and delete and the wrapped C allocation
// functions behind AllocationsMade and AllocationWindow.
#include "CountingAllocator.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

// The C runtime's own functions, under the names that the linker's --wrap gives them.
extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* block, std::size_t size);
void __real_free(void* block);
void* __real___cxa_allocate_exception(std::size_t size) noexcept;
}

namespace {

std::atomic<std::uint64_t> Made{0};
std::atomic<bool> Open{false};
std::atomic<std::size_t> FailAt{0};
std::atomic<bool> FailLater{false};
std::atomic<std::size_t> Requests{0};
std::atomic<long long> Outstanding{0};
std::atomic<std::size_t> Largest{0};
// The C++ runtime is allocating an exception object.
std::atomic<bool> Throwing{false};
// An UncountedAllocations lives.
std::atomic<bool> Uncounted{false};

// Counts one request, and inside an open window tells whether it is to fail (false). The
// runtime's exception objects are never failed, nor counted as the window's requests: they are
// how a failure reaches the caller, not an allocation of the code under test.
bool Grant(std::size_t size) noexcept {
    if (Uncounted.load(std::memory_order_relaxed))
        return true;
    Made.fetch_add(1, std::memory_order_relaxed);
    if (!Open.load(std::memory_order_relaxed) || Throwing.load(std::memory_order_relaxed))
        return true;
    if (size > Largest.load(std::memory_order_relaxed))
        Largest.store(size, std::memory_order_relaxed);
    const std::size_t number = Requests.fetch_add(1, std::memory_order_relaxed) + 1;
    const std::size_t failAt = FailAt.load(std::memory_order_relaxed);
    if (failAt == 0 || number < failAt)
        return true;
    // The failAt-th fails, and the later ones while the heap stays exhausted.
    return number != failAt && !FailLater.load(std::memory_order_relaxed);
}

void Granted(const void* block) noexcept {
    if (block != nullptr && Open.load(std::memory_order_relaxed))
        Outstanding.fetch_add(1, std::memory_order_relaxed);
}

void Released(const void* block) noexcept {
    if (block != nullptr && Open.load(std::memory_order_relaxed))
        Outstanding.fetch_sub(1, std::memory_order_relaxed);
}

void* Allocate(std::size_t size) noexcept {
    if (!Grant(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = __real_malloc(size == 0 ? 1 : size);
    Granted(block);
    return block;
}

} // namespace

extern "C" {

void* __wrap_malloc(std::size_t size) { return Allocate(size); }

void* __wrap_calloc(std::size_t count, std::size_t size) {
    if (!Grant(count * size)) {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = __real_calloc(count, size);
    Granted(block);
    return block;
}

void* __wrap_realloc(void* block, std::size_t size) {
    if (!Grant(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    void* moved = __real_realloc(block, size);
    if (block == nullptr)
        Granted(moved);
    return moved;
}

void __wrap_free(void* block) {
    Released(block);
    __real_free(block);
}

// Where the C++ runtime is linked statically (the Windows build), its own malloc of an
// exception object is wrapped too; failed along with every later allocation, it kills the
// program (by a stack overflow, under Wine) instead of letting std::bad_alloc reach the caller.
void* __wrap___cxa_allocate_exception(std::size_t size) noexcept {
    Throwing.store(true, std::memory_order_relaxed);
    void* object = __real___cxa_allocate_exception(size);
    Throwing.store(false, std::memory_order_relaxed);
    return object;
}

} // extern "C"

void* operator new(std::size_t size) {
    void* block = Allocate(size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void* operator new[](std::size_t size) { return operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }

void operator delete(void* block) noexcept { __wrap_free(block); }
void operator delete[](void* block) noexcept { __wrap_free(block); }
void operator delete(void* block, std::size_t) noexcept { __wrap_free(block); }
void operator delete[](void* block, std::size_t) noexcept { __wrap_free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { __wrap_free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { __wrap_free(block); }

namespace PtIOLite::TestSupport {

std::uint64_t AllocationsMade() noexcept { return Made.load(std::memory_order_relaxed); }

UncountedAllocations::UncountedAllocations() noexcept {
    Uncounted.store(true, std::memory_order_seq_cst);
}

UncountedAllocations::~UncountedAllocations() { Uncounted.store(false, std::memory_order_seq_cst); }

AllocationWindow::AllocationWindow(std::size_t failAt, Failing failing) noexcept {
    FailAt.store(failAt, std::memory_order_relaxed);
    FailLater.store(failing == Failing::ThatOneAndLater, std::memory_order_relaxed);
    Requests.store(0, std::memory_order_relaxed);
    Outstanding.store(0, std::memory_order_relaxed);
    Largest.store(0, std::memory_order_relaxed);
    Open.store(true, std::memory_order_seq_cst);
}

AllocationWindow::~AllocationWindow() { Open.store(false, std::memory_order_seq_cst); }

std::size_t AllocationWindow::requests() const noexcept {
    return Requests.load(std::memory_order_relaxed);
}

bool AllocationWindow::injected() const noexcept {
    const std::size_t failAt = FailAt.load(std::memory_order_relaxed);
    return failAt != 0 && requests() >= failAt;
}

std::size_t AllocationWindow::largestRequest() const noexcept {
    return Largest.load(std::memory_order_relaxed);
}

long long AllocationWindow::outstanding() const noexcept {
    return Outstanding.load(std::memory_order_relaxed);
}

} // namespace PtIOLite::TestSupport
