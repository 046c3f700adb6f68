// OneQuery.cpp - asks a drawing for the Forgemont marker once (or COUNT times), for a system-call
// trace or a memory measurement of one query (see README.md). Prints the answer and the peak
// resident memory of the process before the first query and after the last.
//
//   one_query DRAWING.qdr [COUNT]
#include "BenchDrawings.h"
#include "PtIOLite.h"
#include "fixture/TempFolder.h"

#include <cstdio>
#include <cstdlib>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace {

// Peak resident memory of the process so far, in KiB; 0 where the system does not tell.
long PeakResidentKiB() {
#ifdef _WIN32
    return 0;
#else
    rusage usage{};
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;
#endif
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s DRAWING.qdr [COUNT]\n", argv[0]);
        return 2;
    }
    const PtIOLite::WideString path = PtIOLite::Fixture::WidePath(argv[1]);
    const long count = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1;
    const long before = PeakResidentKiB();
    bool found = false;
    PtIOLite::PtQdrPropVariant value;
    for (long i = 0; i < count; ++i)
        found = PtIOLite::GetForgemontAppInfoProperty(path.c_str(), PtIOLite::Bench::MarkerProperty, value);
    const long after = PeakResidentKiB();
    std::printf("found %d; peak resident memory %ld KiB before the queries, %ld KiB after\n", found, before,
                after);
    return found ? 0 : 1;
}
