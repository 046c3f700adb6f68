// ZoneLoadFailureTest.cpp - a date-time query whose time zone the C library fails to load, for
// want of memory, in every one of its allocations in turn. POSIX only: the program replaces the
// C library's malloc family, which reaches the C library's own allocations too; that cannot
// coexist with a sanitizer's allocator.
//
// The C library loads the zone on the first conversion after TZ changes. When an allocation of
// that load fails, it falls back to UTC without a word and keeps that zone. The query must then
// report std::bad_alloc, never answer with a time hours off; and once TZ names another zone and
// then this one again, it answers right.
#include "PtIOLite.h"
#include "fixture/SetTexts.h"
#include "fixture/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<std::size_t> FailAt{0};
std::atomic<std::size_t> Requests{0};

bool Grant() noexcept {
    const std::size_t failAt = FailAt.load(std::memory_order_relaxed);
    if (failAt == 0)
        return true;
    if (Requests.fetch_add(1, std::memory_order_relaxed) + 1 != failAt)
        return true;
    errno = ENOMEM;
    return false;
}

} // namespace

extern "C" {
void* malloc(std::size_t size) { return Grant() ? __libc_malloc(size) : nullptr; }
void* calloc(std::size_t count, std::size_t size) {
    return Grant() ? __libc_calloc(count, size) : nullptr;
}
void* realloc(void* block, std::size_t size) {
    return Grant() ? __libc_realloc(block, size) : nullptr;
}
void free(void* block) { __libc_free(block); }
}

namespace PtIOLite {
namespace {

// 2024-05-17T09:30:00 UTC.
constexpr std::int64_t SavedUtc = 1715938200;

// How a child process's queries ended, as its exit status.
enum Outcome : int {
    AllRight = 0,          // the failing query answered right, or reported std::bad_alloc
    NotReached = 1,        // the query needed fewer allocations, and answered right
    WrongAnswer = 2,       // a query answered true with a wrong time
    OtherFailure = 3,      // false, or another exception
};

// The query of the saved time; 1 for std::bad_alloc, 0 for the right answer, -1 otherwise.
int Query(const WideString& path, std::int64_t expected) {
    try {
        PtQdrPropVariant value;
        if (!GetForgemontAppInfoProperty(path.c_str(), 304, value))
            return -1;
        return value.getTime() == expected ? 0 : -2;
    } catch (const std::bad_alloc&) {
        return 1;
    } catch (...) {
        return -1;
    }
}

// In a fresh process: the first query in zone with its failAt-th allocation failing, the next
// one, and one after TZ named UTC and then zone again.
Outcome RunChild(const WideString& path, const char* zone, std::int64_t expected,
                 std::size_t failAt) {
    ::setenv("TZ", zone, 1);
    Requests = 0;
    FailAt = failAt;
    const int first = Query(path, expected);
    const bool reached = failAt != 0 && Requests >= failAt;
    FailAt = 0;
    if (first == -2)
        return WrongAnswer;
    if (first == -1)
        return OtherFailure;
    const int second = Query(path, expected);
    ::setenv("TZ", "UTC", 1);
    const int utc = Query(path, SavedUtc);
    ::setenv("TZ", zone, 1);
    const int again = Query(path, expected);
    if (second == -2 || utc == -2 || again == -2)
        return WrongAnswer;
    if (second == -1 || utc != 0 || again != 0)
        return OtherFailure;
    return reached ? AllRight : NotReached;
}

Outcome InChild(const WideString& path, const char* zone, std::int64_t expected,
                std::size_t failAt) {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(RunChild(path, zone, expected, failAt));
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return OtherFailure;
    return static_cast<Outcome>(WEXITSTATUS(status));
}

TEST(ZoneLoadFailure, TheQueryReportsItInsteadOfAnsweringInAnotherZone) {
    Fixture::TempFolder folder;
    const WideString path = Fixture::WidePath(folder.write(
        "saved.qdr",
        Fixture::ForgemontDrawing(Fixture::Prop(304, u"datetime", u"2024-05-17T09:30:00"))));
    struct Zone {
        const char* tz;
        std::int64_t expected;
    };
    // Zones that need no zone files, and one from the machine's zone files when it has them.
    std::vector<Zone> zones = {{"JST-9", SavedUtc - 9 * 3600},
                               {"CET-1CEST,M3.5.0,M10.5.0/3", SavedUtc - 2 * 3600}};
    if (std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin"))
        zones.push_back({"Europe/Berlin", SavedUtc - 2 * 3600});

    for (const Zone& zone : zones) {
        SCOPED_TRACE(zone.tz);
        ASSERT_EQ(InChild(path, zone.tz, zone.expected, 0), NotReached)
            << "the query without failures";
        std::size_t failAt = 1;
        for (;; ++failAt) {
            const Outcome outcome = InChild(path, zone.tz, zone.expected, failAt);
            if (outcome == NotReached)
                break;
            ASSERT_EQ(outcome, AllRight) << "allocation " << failAt << " failed";
        }
        std::printf("[ figures  ] TZ=%s: %zu allocations, each failed in turn\n", zone.tz,
                    failAt - 1);
    }
}

} // namespace
} // namespace PtIOLite
