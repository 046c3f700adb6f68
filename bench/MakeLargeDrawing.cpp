// MakeLargeDrawing.cpp - writes a drawing whose block holds many long sets before a small Forgemont
// set, to measure the memory of one query on it (see README.md).
//
//   make_large_drawing OUT.qdr [ENTRIES [UNITS]]     defaults: 2001 entries of 65535 units
#include "BenchDrawings.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s OUT.qdr [ENTRIES [UNITS]]\n", argv[0]);
        return 2;
    }
    const auto entries = static_cast<std::uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2001);
    const auto units = static_cast<std::uint16_t>(argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 65535);
    const PtIOLite::Fixture::Bytes bytes = PtIOLite::Bench::LargeBlockDrawing(entries, units).bytes();
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    std::printf("%s: %zu bytes\n", argv[1], bytes.size());
    return 0;
}
