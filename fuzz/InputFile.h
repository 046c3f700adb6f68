// InputFile.h - the temporary file through which a whole-file fuzz target hands each input to the
// library. Linux only.
#ifndef PTIOLITE_FUZZ_INPUTFILE_H
#define PTIOLITE_FUZZ_INPUTFILE_H

#include "PtIOLite.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace PtIOLite::Fuzz {

// One file per process and extension, rewritten for every input, so that parallel fuzzing jobs
// each have their own. Removed when the fuzzer ends its run or the replay its inputs; only a
// crash leaves it.
class InputFile {
public:
    explicit InputFile(const char* extension)
        : path_(std::filesystem::temp_directory_path() /
                ("ptiolite-fuzz-" + std::to_string(::getpid()) + extension)) {
        const std::u16string units = path_.u16string();
        widePath_.assign(units.begin(), units.end());
    }
    ~InputFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Writes the input and returns the file's path as the library takes it.
    const WideString& write(const std::uint8_t* data, std::size_t size) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.close();
        if (!out)
            std::abort();
        return widePath_;
    }

private:
    std::filesystem::path path_;
    WideString widePath_;
};

} // namespace PtIOLite::Fuzz

#endif // PTIOLITE_FUZZ_INPUTFILE_H
