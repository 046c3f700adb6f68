// TempFolder.h - a uniquely named folder under the system's temporary folder, removed with what
// it holds when the object goes away; for tests that lay out files of their own.
#ifndef PTIOLITE_TESTS_BRIDGE_TEMPFOLDER_H
#define PTIOLITE_TESTS_BRIDGE_TEMPFOLDER_H

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace PtIOLiteTest {

class TempFolder {
public:
    // Throws std::filesystem::filesystem_error when the folder cannot be made.
    TempFolder() {
        static std::atomic<unsigned> serial{0};
        std::random_device entropy;
        const std::uint64_t tag = (std::uint64_t{entropy()} << 32) ^ entropy() ^ ++serial;
        path_ = std::filesystem::temp_directory_path() / ("ptiolite-" + std::to_string(tag));
        std::filesystem::create_directories(path_);
    }
    // What cannot be removed stays: a module still loaded from it is held open on Windows.
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace PtIOLiteTest

#endif // PTIOLITE_TESTS_BRIDGE_TEMPFOLDER_H
