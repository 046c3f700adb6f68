// VirtualMemory.h - address-space tricks for tests of the limits of text copies: a text of a
// billion code units that costs one megabyte, and a heap that cannot grow.
#ifndef PTIOLITE_TESTS_SUPPORT_VIRTUALMEMORY_H
#define PTIOLITE_TESTS_SUPPORT_VIRTUALMEMORY_H

#include "PtIOLite.h"

#include <cstddef>
#include <functional>
#include <new>
#include <thread>

namespace PtIOLite::TestSupport {

// A read-only text of chunks × RepeatedText::ChunkUnits units "x" and a terminator, made by
// mapping the same one-megabyte chunk again and again, so that a huge text costs one chunk of
// memory. text() is null when the system refused the mappings.
class RepeatedText {
public:
    static constexpr std::size_t ChunkBytes = std::size_t{1} << 20;
    static constexpr std::size_t ChunkUnits = ChunkBytes / sizeof(WideChar);

    explicit RepeatedText(std::size_t chunks);
    ~RepeatedText();
    RepeatedText(const RepeatedText&) = delete;
    RepeatedText& operator=(const RepeatedText&) = delete;

    const WideChar* text() const noexcept { return static_cast<const WideChar*>(base_); }
    std::size_t units() const noexcept { return chunks_ * ChunkUnits; }

private:
    std::size_t chunks_;
    void* base_ = nullptr;
    [[maybe_unused]] void* mapping_ = nullptr;   // the chunk's mapping, where it needs a handle
};

// Room for units UTF-16 units whose last one ends the readable memory: the page behind them is
// mapped without access, so that a read of a unit beyond them faults. units() is null when the
// system refused the mapping; at most one page of units.
class UnitsAtPageEnd {
public:
    explicit UnitsAtPageEnd(std::size_t units);
    ~UnitsAtPageEnd();
    UnitsAtPageEnd(const UnitsAtPageEnd&) = delete;
    UnitsAtPageEnd& operator=(const UnitsAtPageEnd&) = delete;

    WideChar* units() const noexcept { return units_; }

private:
    void* base_ = nullptr;
    WideChar* units_ = nullptr;
};

// While it lives, every free piece of the address space of a megabyte or more is reserved, so that
// a heap allocation of a few megabytes fails; small allocations may still succeed. Use it through
// RunWithoutHeapRoom: in a thread of its own, whose stack is mapped beforehand.
class AddressSpaceHog {
public:
    // False where reserving the address space is not cheap (on Windows under Wine, reserving
    // costs a byte of bookkeeping per page) or not survivable (under ThreadSanitizer); the hog
    // then reserves nothing.
    static bool Available() noexcept;

    AddressSpaceHog() noexcept;
    ~AddressSpaceHog();
    AddressSpaceHog(const AddressSpaceHog&) = delete;
    AddressSpaceHog& operator=(const AddressSpaceHog&) = delete;

private:
    static constexpr std::size_t MaxPieces = 4096;
    void* pieces_[MaxPieces];
    std::size_t sizes_[MaxPieces];
    std::size_t count_ = 0;
};

// How an action ended that ran while the heap had no room to grow.
enum class HeapOutcome { Completed, BadAlloc, OtherException };

// Runs action in a thread of its own while an AddressSpaceHog lives. The action must not assert:
// check its effects afterwards.
inline HeapOutcome RunWithoutHeapRoom(const std::function<void()>& action) {
    HeapOutcome outcome = HeapOutcome::OtherException;
    std::thread([&] {
        const AddressSpaceHog hog;
        try {
            action();
            outcome = HeapOutcome::Completed;
        } catch (const std::bad_alloc&) {
            outcome = HeapOutcome::BadAlloc;
        } catch (...) {
        }
    }).join();
    return outcome;
}

} // namespace PtIOLite::TestSupport

#endif // PTIOLITE_TESTS_SUPPORT_VIRTUALMEMORY_H
