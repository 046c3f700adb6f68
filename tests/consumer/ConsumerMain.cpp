// ConsumerMain.cpp - a program of a project that builds ptiolite as a part of its own. Usage:
// ptiolite_consumer DRAWING; exit code 0 when the library reads the drawing's Forgemont file
// version, 1 otherwise.
#include <PtIOLite.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const PtIOLite::WideString path = std::filesystem::path(argv[1]).string<PtIOLite::WideChar>();
    std::uint32_t major = 0, minor = 0;
    PtIOLite::WideString version;
    if (!PtIOLite::GetForgemontFileVersion(path.c_str(), major, minor, version))
        return 1;
    std::printf("file version %u.%u\n", static_cast<unsigned>(major), static_cast<unsigned>(minor));
    return 0;
}
