// SyscallCount.cpp - makes one query between two marker calls, for CountSyscalls.cmake to count
// the system calls that strace sees between them.
//
//   syscall_count query|datetime|facts
// query: the variant query of a text property; datetime: of a date-time property (the C library
// checks the time zone file where TZ is unset); facts: the facts query. The drawing's block lies
// inside the first window. Exits 0 when the query found its answer.
#include "PtIOLite.h"

#include "fixture/FactsCases.h"
#include "fixture/SetTexts.h"
#include "fixture/TempFolder.h"

#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

using namespace PtIOLite;

bool Ask(const char* mode, const WideString& path) {
    PtQdrPropVariant value;
    if (std::strcmp(mode, "query") == 0)
        return GetForgemontAppInfoProperty(path.c_str(), 258, value);
    if (std::strcmp(mode, "datetime") == 0)
        return GetForgemontAppInfoProperty(path.c_str(), 304, value);
    QdrFileFacts facts;
    return GetQdrFileFacts(path.c_str(), facts) && facts.forgemont;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const Fixture::TempFolder folder;
    const Fixture::Drawing drawing = Fixture::ForgemontDrawing(
        Fixture::ForgemontMarker + Fixture::Prop(304, u"datetime", u"2024-05-17T09:30:00"));
    const WideString path = Fixture::WidePath(folder.write("d.qdr", drawing));
    // Once before, so that what a first call sets up (the time zone loaded, the heap grown) is
    // not counted.
    if (!Ask(argv[1], path))
        return 1;
    // The markers: closing descriptors that no process has, which strace shows as they are.
    ::close(-1000);
    const bool found = Ask(argv[1], path);
    ::close(-1001);
    return found ? 0 : 1;
}
