// FuzzDrawingFile.cpp - fuzz target: the exported queries over arbitrary drawing file contents.
// Linux only: each input is written to one temporary file of the process, removed when it ends.
#include "PtIOLite.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

// One file per process, rewritten for every input; parallel fuzzing jobs each have their own.
// The file carries the drawing extension, so that the Forgemont and Marlin tests read it.
class InputFile {
public:
    InputFile()
        : path_(std::filesystem::temp_directory_path() /
                ("ptiolite-fuzz-" + std::to_string(::getpid()) + ".qdr")) {
        const std::u16string units = path_.u16string();
        widePath_.assign(units.begin(), units.end());
    }
    // Runs when the fuzzer ends its run or the replay its inputs; only a crash leaves it.
    ~InputFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const PtIOLite::WideChar* write(const std::uint8_t* data, std::size_t size) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.close();
        if (!out)
            std::abort();
        return widePath_.c_str();
    }

private:
    std::filesystem::path path_;
    PtIOLite::WideString widePath_;
};

// The marker, the file version and the ids under which the seeds store one value of each kind.
constexpr std::uint32_t VariantIds[] = {258, 24004, 300, 301, 302, 303, 304, 305};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace PtIOLite;
    static const InputFile input;
    const WideChar* path = input.write(data, size);

    for (std::uint32_t id : VariantIds) {
        PtQdrPropVariant value;
        GetForgemontAppInfoProperty(path, id, value);
    }
    WideString text;
    const bool hasMarker = GetForgemontAppInfoProperty(path, 258, text) && !text.empty();
    // The Forgemont test is the marker query with the extension test before it.
    if (IsForgemontQdrFile(path) != hasMarker)
        std::abort();
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    GetForgemontFileVersion(path, major, minor, text);
    std::int32_t beforeDot = 0;
    std::int32_t afterDot = 0;
    IsMarlinQdrFile(path, text, beforeDot, afterDot);
    return 0;
}
