// FuzzDrawingFile.cpp - fuzz target: the exported queries over arbitrary drawing file contents.
// Linux only: the input goes through a temporary file named after the process.
#include "PtIOLite.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// One file per process, rewritten for every input; parallel fuzzing jobs each have their own.
const std::filesystem::path& InputPath() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("ptiolite-fuzz-" + std::to_string(::getpid()) + ".qdr");
    return path;
}

PtIOLite::WideString WidePath(const std::filesystem::path& path) {
    const std::u16string units = path.u16string();
    return PtIOLite::WideString(units.begin(), units.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const PtIOLite::WideString path = WidePath(InputPath());

    PtIOLite::PtQdrPropVariant value;
    PtIOLite::GetForgemontAppInfoProperty(path.c_str(), 258, value);
    PtIOLite::IsForgemontQdrFile(path.c_str());
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    PtIOLite::WideString text;
    PtIOLite::GetForgemontFileVersion(path.c_str(), major, minor, text);
    std::int32_t beforeDot = 0;
    std::int32_t afterDot = 0;
    PtIOLite::IsMarlinQdrFile(path.c_str(), text, beforeDot, afterDot);
    return 0;
}
