// SyscallCount.cpp - makes one query between two marker calls, for CountSyscalls.cmake to count
// the system calls that strace sees between them.
//
//   syscall_count query|datetime|facts|datetime-later
// query: the variant query of a text property; datetime: of a date-time property; facts: the
// facts query; datetime-later: the date-time query more than a second after the one before, when
// the conversion looks at the machine's time zone again where TZ is unset. The drawing's block
// lies inside the first window. Exits 0 when the query found its answer, and SlowExit when the
// two queries of the other modes lay too far apart to tell whether the zone was looked at again.
#include "PtIOLite.h"

#include "fixture/FactsCases.h"
#include "fixture/SetTexts.h"
#include "fixture/TempFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <unistd.h>

namespace {

using namespace PtIOLite;

constexpr int SlowExit = 77;

bool Ask(const char* mode, const WideString& path) {
    PtQdrPropVariant value;
    if (std::strcmp(mode, "query") == 0)
        return GetForgemontAppInfoProperty(path.c_str(), 258, value);
    if (std::strcmp(mode, "facts") == 0) {
        QdrFileFacts facts;
        return GetQdrFileFacts(path.c_str(), facts) && facts.forgemont;
    }
    return GetForgemontAppInfoProperty(path.c_str(), 304, value);
}

// The clock by which the conversion spaces its looks at the machine's zone.
std::int64_t CoarseMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const char* const mode = argv[1];
    const bool later = std::strcmp(mode, "datetime-later") == 0;
    const Fixture::TempFolder folder;
    const Fixture::Drawing drawing = Fixture::ForgemontDrawing(
        Fixture::ForgemontMarker + Fixture::Prop(304, u"datetime", u"2024-05-17T09:30:00"));
    const WideString path = Fixture::WidePath(folder.write("d.qdr", drawing));
    // Once before, so that what a first call sets up (the time zone loaded, the heap grown) is
    // not counted.
    const std::int64_t start = CoarseMilliseconds();
    if (!Ask(mode, path))
        return 1;
    if (later) {
        const timespec pause{1, 200000000};
        ::nanosleep(&pause, nullptr);
    }
    // The markers: closing descriptors that no process has, which strace shows as they are.
    ::close(-1000);
    const bool found = Ask(mode, path);
    ::close(-1001);
    // The zone is looked at again a second after the last look, which the first query made:
    // only within less than that is the count of the second one certain.
    if (!later && CoarseMilliseconds() - start >= 900)
        return SlowExit;
    return found ? 0 : 1;
}
