// FuzzFacts.cpp - fuzz target: the facts query over arbitrary drawing file contents equals what
// the seven exports answer one by one; any difference aborts with the list of differences.
// Linux only: the input goes through a temporary file named after the process.
#include "PtIOLite.h"

#include "fixture/FactsAgreement.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Two files per process, rewritten for every input; parallel fuzzing jobs each have their own.
// An input of even size goes under the drawing extension, one of odd size under another, so
// that the answers that depend on the extension are held to the exports both ways.
const std::filesystem::path& InputPath(std::size_t size) {
    static const std::filesystem::path base = std::filesystem::temp_directory_path() /
                                              ("ptiolite-fuzz-facts-" + std::to_string(::getpid()));
    static const std::filesystem::path drawing = base.string() + ".qdr";
    static const std::filesystem::path other = base.string() + ".dat";
    return size % 2 == 0 ? drawing : other;
}

PtIOLite::WideString WidePath(const std::filesystem::path& path) {
    const std::u16string units = path.u16string();
    return PtIOLite::WideString(units.begin(), units.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& file = InputPath(size);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const PtIOLite::WideString path = WidePath(file);

    PtIOLite::QdrFileFacts facts;
    PtIOLite::GetQdrFileFacts(path.c_str(), facts);
    const std::string differences = PtIOLite::Fixture::FactsDisagreement(
        path, facts, PtIOLite::Fixture::CandidatePropertyIds(data, size));
    if (!differences.empty()) {
        std::fprintf(stderr, "facts differ from the exports:\n%s", differences.c_str());
        std::abort();
    }
    return 0;
}
