// ToolPaths.h - where the tests of qdrinfo find the tool and the sample drawings.
#ifndef PTIOLITE_TESTS_TOOLS_TOOLPATHS_H
#define PTIOLITE_TESTS_TOOLS_TOOLPATHS_H

#include <filesystem>

namespace PtIOLite::TestSupport {

// Made absolute while the test's own folder is current, so that the path also holds in a child's
// folder (under Wine the build's paths are on another drive than the temporary folder).
inline const std::filesystem::path& Tool() {
    static const std::filesystem::path tool = std::filesystem::absolute(QDRINFO_PATH);
    return tool;
}

inline const std::filesystem::path& Samples() {
    static const std::filesystem::path samples = std::filesystem::absolute(PTIOLITE_SAMPLES_DIR);
    return samples;
}

inline const char* const SampleNames[] = {"damaged.qdr", "forgemont.qdr", "marlin.qdr",
                                          "older.qdr"};

} // namespace PtIOLite::TestSupport

#endif // PTIOLITE_TESTS_TOOLS_TOOLPATHS_H
