// Main.cpp - qdrmake: writes QDR drawing files from their JSON descriptions, such as samples/.
#include "common/CommandLine.h"
#include "common/Platform.h"
#include "common/Unicode.h"
#include "qdrmake/Description.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using PtIOLite::Tools::NameOf;
using PtIOLite::Tools::NativePath;
using PtIOLite::Tools::Quoted;

// The run counts as made only if every description was; one failure is enough for ExitFailure.
constexpr int ExitMade = 0;
constexpr int ExitFailure = 1;

// The messages leave out the file's name, as main puts it in front of them.
nlohmann::json ReadDescription(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot open it");
    try {
        // The parser reads to the end of the file, so anything but white space after the JSON
        // value is an error too.
        return nlohmann::json::parse(std::istreambuf_iterator<char>(file),
                                     std::istreambuf_iterator<char>());
    } catch (const nlohmann::json::parse_error& error) {
        throw std::runtime_error(std::string("not JSON: ") + error.what());
    }
}

// Replaces a file that is already there. The message names the output, since main's prefix names
// only the description, which may have many outputs.
void WriteFile(const fs::path& path, const PtIOLite::Fixture::Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Closing writes out what is still buffered, so a full disk may show only now. The one check
    // after it also covers a failed open or write, because the stream keeps its error state.
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + Quoted(NameOf(path)));
}

// The files for one description: STEM.qdr, or with a count STEM-0001.qdr and on, numbered with
// as many digits as the count has.
std::vector<fs::path> OutputPaths(const fs::path& folder, const std::string& stem,
                                  unsigned count) {
    // Zero stands for no -n at all, as the option's range starts at 1; a count of 1 does number
    // its file, STEM-1.qdr.
    if (count == 0)
        return {folder / NativePath(stem + ".qdr")};
    const std::size_t digits = std::to_string(count).size();
    std::vector<fs::path> paths;
    for (unsigned i = 1; i <= count; ++i) {
        std::string number = std::to_string(i);
        // Zeros fill up to the count's width, so that names sort in number order: with a count of
        // 100, 7 becomes 007. No number up to count has more digits than count, so the difference
        // cannot wrap.
        number.insert(0, digits - number.size(), '0');
        paths.push_back(folder / NativePath(stem + "-" + number + ".qdr"));
    }
    return paths;
}

} // namespace

int main(int argc, char** argv) {
    // Comes before anything is printed, the help and error texts included.
    PtIOLite::Tools::UseUtf8Output();
    std::vector<std::string> descriptions;
    std::string outputFolder;
    unsigned count = 0;

    CLI::App app{"Writes a QDR drawing file for each JSON description: DESCRIPTION.json gives\n"
                 "DESCRIPTION.qdr beside it, or in the folder given with -o.",
                 "qdrmake"};
    app.add_option("DESCRIPTION", descriptions, "JSON descriptions of drawings")->required();
    app.add_option("-o,--output", outputFolder, "Folder for the drawings (made when missing)")
        ->type_name("FOLDER");
    app.add_option("-n,--count", count, "Write this many numbered copies of each drawing")
        ->type_name("N")
        ->check(CLI::Range(1u, 1000000u));

    // A status here ends the run before any description is read.
    if (const std::optional<int> status = PtIOLite::Tools::ParseCommandLine(app, argc, argv))
        return *status;

    int status = ExitMade;
    for (const std::string& name : descriptions) {
        // The try sits inside the loop, so a description that fails is reported and the next ones
        // are still made.
        try {
            const fs::path path = NativePath(name);
            const PtIOLite::Fixture::Drawing drawing =
                PtIOLite::Qdrmake::DrawingFromDescription(ReadDescription(path));
            // The bytes are complete before any folder or file is created, so a faulty description
            // leaves nothing behind; the numbered copies all share them.
            const PtIOLite::Fixture::Bytes bytes = drawing.bytes();
            const fs::path folder = outputFolder.empty() ? path.parent_path()
                                                         : NativePath(outputFolder);
            // A bare "a.json" has an empty parent path: there is no folder to make, and the
            // drawing goes to the current one.
            if (!folder.empty())
                fs::create_directories(folder);
            for (const fs::path& output : OutputPaths(folder, NameOf(path.stem()), count))
                WriteFile(output, bytes);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "qdrmake: %s: %s\n", Quoted(name).c_str(), error.what());
            status = ExitFailure;
        }
    }
    return status;
}
