// VirtualMemory.cpp - address-space tricks for tests, on POSIX mappings.
#include "support/VirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace PtIOLite::TestSupport {

namespace {

// Room behind the chunks for the terminator, a page of zeros.
constexpr std::size_t TailBytes = 65536;

void* Reserve(std::size_t bytes) noexcept {
    void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

} // namespace

RepeatedText::RepeatedText(std::size_t chunks) : chunks_(chunks) {
    const int chunk = memfd_create("repeated-text", 0);
    if (chunk < 0)
        return;
    void* units = ftruncate(chunk, ChunkBytes) == 0
                      ? mmap(nullptr, ChunkBytes, PROT_READ | PROT_WRITE, MAP_SHARED, chunk, 0)
                      : MAP_FAILED;
    if (units != MAP_FAILED) {
        for (std::size_t i = 0; i < ChunkUnits; ++i)
            static_cast<WideChar*>(units)[i] = 'x';
        munmap(units, ChunkBytes);
        char* base = static_cast<char*>(Reserve(chunks * ChunkBytes + TailBytes));
        bool mapped = base != nullptr;
        for (std::size_t i = 0; mapped && i < chunks; ++i)
            mapped = mmap(base + i * ChunkBytes, ChunkBytes, PROT_READ, MAP_SHARED | MAP_FIXED, chunk,
                          0) != MAP_FAILED;
        mapped = mapped && mmap(base + chunks * ChunkBytes, TailBytes, PROT_READ,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
        if (mapped)
            base_ = base;
        else if (base != nullptr)
            munmap(base, chunks * ChunkBytes + TailBytes);
    }
    close(chunk);   // the mappings keep the chunk
}

RepeatedText::~RepeatedText() {
    if (base_ != nullptr)
        munmap(base_, chunks_ * ChunkBytes + TailBytes);
}

UnitsAtPageEnd::UnitsAtPageEnd(std::size_t units) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    if (units * sizeof(WideChar) > page)
        return;
    void* base = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return;
    base_ = base;
    if (mprotect(static_cast<char*>(base) + page, page, PROT_NONE) == 0)
        units_ = reinterpret_cast<WideChar*>(static_cast<char*>(base) + page) - units;
}

UnitsAtPageEnd::~UnitsAtPageEnd() {
    if (base_ != nullptr)
        munmap(base_, 2 * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
}

// ThreadSanitizer's own allocator ends the process when the address space is gone, instead of
// letting the program's allocation fail.
#if defined(__SANITIZE_THREAD__)
#define PTIOLITE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PTIOLITE_THREAD_SANITIZER 1
#endif
#endif

bool AddressSpaceHog::Available() noexcept {
#ifdef PTIOLITE_THREAD_SANITIZER
    return false;
#else
    return true;
#endif
}

AddressSpaceHog::AddressSpaceHog() noexcept {
    // From 64 TiB down to a megabyte, halving whenever a piece of that size is no longer free.
    for (std::size_t size = std::size_t{1} << 46; size >= RepeatedText::ChunkBytes && count_ < MaxPieces;) {
        if (void* piece = Reserve(size)) {
            pieces_[count_] = piece;
            sizes_[count_++] = size;
        } else {
            size /= 2;
        }
    }
}

AddressSpaceHog::~AddressSpaceHog() {
    while (count_ > 0) {
        --count_;
        munmap(pieces_[count_], sizes_[count_]);
    }
}

} // namespace PtIOLite::TestSupport

// A hog makes the sanitizer's allocator fail as the C runtime's does, by returning null, instead
// of ending the process with a report.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
