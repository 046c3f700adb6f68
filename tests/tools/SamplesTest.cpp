// Tests of samples/: each committed drawing is what qdrmake writes from its description.
#include "ToolRun.h"
#include "fixture/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the tool at QDRMAKE_PATH as a child process and judges it by its exit status, its stderr
// and the files it leaves in a temporary folder. One test hands it the descriptions of the samples
// folder in a single run and compares each result byte for byte with the committed drawing; the
// other hands it one bad description at a time. ReadFile gives an empty string for a file it
// cannot open, so a caller must rule out emptiness itself.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The sorted set makes two listings comparable whatever order the directory is read in. The
// extension is matched exactly, with its dot and letter case.
std::set<std::string> Stems(const fs::path& folder, const char* extension) {
    std::set<std::string> stems;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == extension)
            stems.insert(entry.path().stem().string());
    return stems;
}

TEST(Samples, AreWhatTheMakerWritesFromTheirDescriptions) {
    const fs::path samples = fs::absolute(PTIOLITE_SAMPLES_DIR);
    const std::set<std::string> descriptions = Stems(samples, ".json");
    ASSERT_EQ(Stems(samples, ".qdr"), descriptions);  // no drawing without a description
    // Two empty sets are equal too, so without this floor an empty folder would pass with nothing
    // compared.
    ASSERT_GE(descriptions.size(), 4u);

    const PtIOLite::Fixture::TempFolder temp;
    const fs::path& made = temp.path();
    std::vector<std::string> arguments = {"-o", made.string()};
    for (const std::string& stem : descriptions)
        arguments.push_back((samples / (stem + ".json")).string());
    const PtIOLite::TestSupport::ChildResult result =
        PtIOLite::TestSupport::RunTool(fs::absolute(QDRMAKE_PATH), arguments, made);
    // One run covers all descriptions, so a failure ends the test here, before any drawing is
    // compared.
    ASSERT_EQ(result.status, 0) << result.err;

    for (const std::string& stem : descriptions) {
        SCOPED_TRACE(stem);
        const std::string committed = ReadFile(samples / (stem + ".qdr"));
        // Without this, a committed drawing and a made one that both failed to open would compare
        // as equal.
        EXPECT_FALSE(committed.empty());
        EXPECT_EQ(ReadFile(made / (stem + ".qdr")), committed)
            << "run: cmake --build --preset linux --target samples";
    }
}

TEST(Samples, MakerRefusesADescriptionItCannotWrite) {
    const PtIOLite::Fixture::TempFolder temp;
    const fs::path& folder = temp.path();
    struct Case {
        const char* what;
        const char* description;
        const char* message;  // what stderr must hold
    };
    // Messages are matched as substrings, mostly the path of the offending field. The id
    // 2147483648 is 2^31, one more than 31 bits can hold.
    const Case cases[] = {
        {"not JSON", "{", "not JSON"},
        {"an unknown field", R"({"tga": "PT1032"})", "unknown field \"tga\""},
        {"an unknown set", R"({"sets": [{"set": "other", "text": ""}]})", "sets[0].set"},
        {"a GUID in another form",
         R"({"sets": [{"guid": "DE84900D-6D4B-7345-89E6-FB89C7CF723F", "text": ""}]})",
         "sets[0].guid"},
        {"an unknown value element",
         R"({"sets": [{"set": "forgemont", "properties": [{"id": 1, "float": "1"}]}]})",
         "sets[0].properties[0]"},
        {"two value elements",
         R"({"sets": [{"set": "forgemont", "properties": [{"id": 1, "int": "1", "uint": "1"}]}]})",
         "exactly one value element"},
        {"an id above 31 bits",
         R"({"sets": [{"set": "forgemont", "properties": [{"id": 2147483648, "int": "1"}]}]})",
         "sets[0].properties[0].id"},
        {"a tag that reaches the offset field", R"({"tag": "PT1032PT1032PT"})", "tag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file; the inner braces close the stream, so the text is on
        // disk before the tool starts.
        const fs::path description = folder / "bad.json";
        { std::ofstream(description, std::ios::binary) << c.description; }
        const PtIOLite::TestSupport::ChildResult result = PtIOLite::TestSupport::RunTool(
            fs::absolute(QDRMAKE_PATH), {description.string()}, folder);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // With no -o given, the description's folder and the work folder are both this one, so a
        // drawing written to either would be found.
        EXPECT_FALSE(fs::exists(folder / "bad.qdr"));
    }
}

} // namespace
