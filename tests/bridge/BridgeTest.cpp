// Tests of the bridge to the full library: each scenario lays out a temporary folder (this
// library, a runner that links it, stand-in full libraries where the scenario wants them), runs
// the runner in a child process and compares the transcript it writes with the expected one.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "bridge/ModuleNames.h"
#include "support/ChildProcess.h"
#include "support/ModuleLoads.h"
#include "support/PathLength.h"
#include "fixture/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using PtIOLite::ModuleNames::FullFileName;
using PtIOLite::ModuleNames::LiteFileName;

// What a scenario copies into its folders; the built files lie beside this test program.
enum class File { SlotsTrue, SlotsFalse, RegistersNothing, Dependency };
// app: the runner and this library; spare: a folder of its own; search: a folder on the system's
// search list for libraries.
enum class Folder { App, Spare, Search };

struct Placed {
    File file;
    Folder folder;
};

// One step of the runner and the line it must write. The runner's arguments of "preload" (the
// full library in spare), "put" (it, from spare into app) and "putdependency" (the full
// library's dependency, from spare into app) are filled in here.
struct Step {
    std::string command;
    std::string outcome;
};

struct Scenario {
    std::string name;
    std::vector<Placed> files;
    std::vector<Step> steps;
    // A full library is placed with its dependency beside it, unless this is false.
    bool dependencyBeside = true;
    // Whether the search folder is put on the system's search list of the runner.
    bool searchFolderListed = false;
    // When not 0, the app folder lies so deep that this library's path has this many units.
    std::size_t litePathUnits = 0;
};

fs::path Built(const char* name) { return PtIOLite::TestSupport::ProgramFolder() / name; }

const char* BuiltName(File file) {
    switch (file) {
    case File::SlotsTrue:
        return PTIOLITE_BRIDGE_STANDIN_TRUE;
    case File::SlotsFalse:
        return PTIOLITE_BRIDGE_STANDIN_FALSE;
    case File::RegistersNothing:
        return PTIOLITE_BRIDGE_STANDIN_UNREGISTERED;
    default:
        return PTIOLITE_BRIDGE_STANDIN_DEPENDENCY;
    }
}

// The scenario's folders under one temporary folder, with the runner and this library in app.
class ScenarioFolders {
public:
    explicit ScenarioFolders(std::size_t litePathUnits) {
        app_ = root() / "app";
        if (litePathUnits != 0)
            app_ = PtIOLite::TestSupport::FolderForPathLength(
                root() / "deep", fs::path(PTIOLITE_BRIDGE_LITE).u16string().size(), litePathUnits);
        for (const fs::path& folder : {app_, spare(), search()})
            fs::create_directories(folder);
        // A short name for the runner, so that it fits where the library's path barely does.
        runner_ = app_ / ("run" + fs::path(PTIOLITE_BRIDGE_RUNNER).extension().string());
        fs::copy_file(Built(PTIOLITE_BRIDGE_RUNNER), runner_);
        fs::copy_file(Built(PTIOLITE_BRIDGE_LITE), app_ / PTIOLITE_BRIDGE_LITE);
    }

    fs::path root() const { return temp_.path(); }
    fs::path in(Folder folder) const {
        return folder == Folder::App ? app_ : folder == Folder::Spare ? spare() : search();
    }
    fs::path spare() const { return root() / "spare"; }
    fs::path search() const { return root() / "search"; }
    const fs::path& app() const { return app_; }
    const fs::path& runner() const { return runner_; }

    void place(File file, Folder folder) const {
        const fs::path name =
            file == File::Dependency ? fs::path(BuiltName(file)) : fs::path(FullFileName);
        fs::copy_file(Built(BuiltName(file)), in(folder) / name,
                      fs::copy_options::overwrite_existing);
    }

private:
    PtIOLite::Fixture::TempFolder temp_;
    fs::path app_;
    fs::path runner_;
};

std::vector<std::string> ReadLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Lays out the scenario, runs it and gives the runner's transcript; fails the test when the
// runner did not end well.
std::vector<std::string> RunScenario(const Scenario& scenario) {
    const ScenarioFolders folders(scenario.litePathUnits);
    if (scenario.litePathUnits != 0) {
        EXPECT_EQ((folders.app() / PTIOLITE_BRIDGE_LITE).u16string().size(),
                  scenario.litePathUnits);
    }
    for (const Placed& placed : scenario.files) {
        folders.place(placed.file, placed.folder);
        if (placed.file != File::Dependency && scenario.dependencyBeside)
            folders.place(File::Dependency, placed.folder);
    }
    const fs::path transcript = folders.root() / "transcript.txt";
    std::vector<fs::path> args{transcript};
    for (const Step& step : scenario.steps) {
        if (step.command == "putdependency") {
            args.insert(args.end(), {"put", folders.spare() / BuiltName(File::Dependency),
                                     folders.app() / BuiltName(File::Dependency)});
            continue;
        }
        args.push_back(step.command);
        if (step.command == "preload")
            args.push_back(folders.spare() / FullFileName);
        else if (step.command == "put")
            args.insert(args.end(), {folders.spare() / FullFileName, folders.app() / FullFileName});
    }
    const PtIOLite::TestSupport::ChildResult runner =
        PtIOLite::TestSupport::RunChild(folders.runner(), args, folders.root(),
                                        scenario.searchFolderListed ? folders.search() : fs::path());
    EXPECT_EQ(runner.status, 0) << "runner: " << PtIOLite::TestSupport::Describe(runner);
    return ReadLines(transcript);
}

std::vector<std::string> ExpectedTranscript(const Scenario& scenario) {
    std::vector<std::string> lines;
    for (const Step& step : scenario.steps)
        lines.push_back((step.command == "putdependency" ? "put" : step.command) + "=" +
                        step.outcome);
    return lines;
}

// A scenario shows as its name, in the list of tests and in failure messages, rather than as
// its bytes, which hold pointers and differ from run to run.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class BridgeScenario : public testing::TestWithParam<Scenario> {};

TEST_P(BridgeScenario, Transcript) {
    EXPECT_EQ(RunScenario(GetParam()), ExpectedTranscript(GetParam()));
}

std::string ScenarioName(const testing::TestParamInfo<Scenario>& info) { return info.param.name; }

constexpr const char* Ok = "00000000";
constexpr const char* OkEcho = "00000000 echo";
constexpr const char* Fail = "80004005";
constexpr const char* FailEcho = "80004005 echo";

// The four forwarded operations and what each gives.
const Scenario ForwardingScenarios[] = {
    {"SlotsTrueGiveOk",
     {{File::SlotsTrue, Folder::App}},
     {{"open", OkEcho}, {"commit", Ok}, {"deps", OkEcho}, {"bitmap", OkEcho}, {"get", "full"},
      {"load", "#1"}}},
    {"SlotsFalseGiveFail",
     {{File::SlotsFalse, Folder::App}},
     {{"open", FailEcho}, {"commit", Fail}, {"deps", FailEcho}, {"bitmap", FailEcho},
      {"get", "full"}}},
    {"FullLibraryThatRegistersNothingGivesFail",
     {{File::RegistersNothing, Folder::App}},
     {{"open", Fail}, {"load", "#1"}, {"get", "null"}, {"commit", Fail}, {"deps", Fail},
      {"bitmap", Fail}, {"load", "#1"}}},
};
INSTANTIATE_TEST_SUITE_P(Forwarding, BridgeScenario, testing::ValuesIn(ForwardingScenarios),
                         ScenarioName);

// The C forms of the operations reach the same slots with the same arguments and give the same
// codes; the values that the stand-in makes from the path's address show as written.
const Scenario CForwardingScenarios[] = {
    {"CFormsOfSlotsTrueGiveOk",
     {{File::SlotsTrue, Folder::App}},
     {{"c.open", "00000000 written"}, {"c.commit", Ok}, {"c.deps", OkEcho},
      {"c.bitmap", "00000000 written"}, {"c.load", "#1"}, {"load", "#1"}}},
    {"CFormsOfSlotsFalseGiveFail",
     {{File::SlotsFalse, Folder::App}},
     {{"c.open", "80004005 written"}, {"c.commit", Fail}, {"c.deps", FailEcho},
      {"c.bitmap", "80004005 written"}}},
    {"CFormsWithoutAFullLibraryGiveFailAndLookAgain",
     {{File::SlotsTrue, Folder::Spare}, {File::Dependency, Folder::App}},
     {{"c.load", "null"}, {"c.open", Fail}, {"c.commit", Fail}, {"c.deps", Fail},
      {"c.bitmap", Fail}, {"put", "ok"}, {"c.deps", OkEcho}, {"c.load", "#1"}, {"load", "#1"}}},
};
INSTANTIATE_TEST_SUITE_P(CForwarding, BridgeScenario, testing::ValuesIn(CForwardingScenarios),
                         ScenarioName);

// Without the full library every call fails and looks again; once the file is put beside this
// library, the next call of any kind loads it.
std::vector<Scenario> RetryScenarios() {
    const Step firstSuccess[] = {{"open", OkEcho}, {"commit", Ok}, {"deps", OkEcho},
                                 {"bitmap", OkEcho}, {"get", "full"}, {"load", "#1"}};
    std::vector<Scenario> scenarios;
    for (const Step& success : firstSuccess)
        scenarios.push_back({"MissingFullLibraryIsLookedForAgainBy_" + success.command,
                             {{File::SlotsTrue, Folder::Spare}, {File::Dependency, Folder::App}},
                             {{"open", Fail}, {"commit", Fail}, {"deps", Fail}, {"bitmap", Fail},
                              {"get", "null"}, {"load", "null"}, {"open", Fail}, {"load", "null"},
                              {"put", "ok"}, success, {"loaded", "#1"}, {"load", "#1"},
                              {"get", "full"}}});
    return scenarios;
}
INSTANTIATE_TEST_SUITE_P(Retry, BridgeScenario, testing::ValuesIn(RetryScenarios()), ScenarioName);

// Where the loader finds the full library, and where not.
std::vector<Scenario> LoaderScenarios() {
    std::vector<Scenario> scenarios = {
        {"LoadedFromAnotherFolderIsFoundByName",
         {{File::SlotsTrue, Folder::Spare}},
         {{"preload", "#1"}, {"load", "#1"}, {"loaded", "#1"}, {"open", OkEcho}, {"load", "#1"}}},
        // The file beside this library is another variant; the one loaded already is used.
        {"LoadedFromAnotherFolderLeavesOwnFolderAlone",
         {{File::SlotsTrue, Folder::Spare}, {File::SlotsFalse, Folder::App}},
         {{"preload", "#1"}, {"load", "#1"}, {"open", OkEcho}, {"load", "#1"}}},
        // The search would find it, as the last steps show; the loader must not search.
        {"OnlyOnTheSearchListIsNotLoaded",
         {{File::SlotsTrue, Folder::Search}},
         {{"load", "null"}, {"open", Fail}, {"get", "null"}, {"searchload", "#1"}, {"load", "#1"},
          {"open", OkEcho}},
         true, true},
        // The full library's own dependency is looked for beside it, not remembered as missing.
        {"DependencyOfTheFullLibraryIsNeededBesideIt",
         {{File::SlotsTrue, Folder::App}, {File::Dependency, Folder::Spare}},
         {{"load", "null"}, {"open", Fail}, {"putdependency", "ok"}, {"load", "#1"},
          {"open", OkEcho}},
         false},
    };
    // This library's path fits the 260-unit buffer only up to 259 units; beyond, it gives no
    // folder at all rather than one cut short.
    Scenario fits{"LibraryPathOf259UnitsLoads", {{File::SlotsTrue, Folder::App}},
                  {{"load", "#1"}, {"open", OkEcho}}};
    fits.litePathUnits = 259;
    Scenario tooLong{"LibraryPathOf260UnitsLoadsNothing", {{File::SlotsTrue, Folder::App}},
                     {{"load", "null"}, {"open", Fail}, {"loaded", "null"}}};
    tooLong.litePathUnits = 260;
    scenarios.push_back(fits);
    scenarios.push_back(tooLong);
    return scenarios;
}
INSTANTIATE_TEST_SUITE_P(Loader, BridgeScenario, testing::ValuesIn(LoaderScenarios()),
                         ScenarioName);

// Registration: the runner's own implementations ("local1", "local2") against the full library's.
const Scenario RegistrationScenarios[] = {
    {"SecondInitLeavesTheFirstAndDoesNotTakeItsPlace",
     {},
     {{"register1", "done"}, {"register2", "done"}, {"get", "local1"}, {"open", Ok},
      {"destroy1", "done"}, {"get", "null"}, {"open", Fail}, {"destroy2", "done"},
      {"get", "null"}}},
    {"DestroyingAnotherObjectLeavesTheRegistration",
     {},
     {{"register1", "done"}, {"register2", "done"}, {"destroy2", "done"}, {"get", "local1"},
      {"commit", Ok}, {"destroy1", "done"}, {"get", "null"}}},
    // The full library lies ready beside this library, yet is not loaded while one is registered.
    {"RegisteredImplementationNeedsNoLoad",
     {{File::SlotsTrue, Folder::App}},
     {{"register1", "done"}, {"get", "local1"}, {"open", Ok}, {"deps", Ok}, {"loaded", "null"},
      {"destroy1", "done"}, {"loaded", "null"}, {"get", "full"}, {"loaded", "#1"},
      {"open", OkEcho}}},
    {"FullLibraryRegisteredFirstStaysRegistered",
     {{File::SlotsTrue, Folder::App}},
     {{"get", "full"}, {"register1", "done"}, {"get", "full"}, {"destroy1", "done"},
      {"open", OkEcho}}},
    {"ManyThreadsLoadAndShareOneImplementation",
     {{File::SlotsTrue, Folder::App}},
     {{"threads", "implementations:1 modules:1 failed:0"}, {"get", "full"}, {"load", "#1"}}},
    {"ManyThreadsRegisteringAtOnceLeaveOne",
     {},
     {{"raceinit", "winners:1 kept"}, {"get", "null"}}},
};
INSTANTIATE_TEST_SUITE_P(Registration, BridgeScenario, testing::ValuesIn(RegistrationScenarios),
                         ScenarioName);

// This library found under its own file name only: a host loads a copy of it by full path,
// under each name, with the full library beside it.
struct NameCase {
    std::string name;
    std::vector<std::string> transcript;
};

// A case shows as the file name it gives this library.
void PrintTo(const NameCase& nameCase, std::ostream* out) { *out << '"' << nameCase.name << '"'; }

class LibraryFileName : public testing::TestWithParam<NameCase> {};

TEST_P(LibraryFileName, DecidesWhetherTheFullLibraryIsLoaded) {
    const PtIOLite::Fixture::TempFolder temp;
    const fs::path app = temp.path() / "app";
    fs::create_directories(app);
    const fs::path host = app / PTIOLITE_BRIDGE_DYNAMIC_HOST;
    fs::copy_file(Built(PTIOLITE_BRIDGE_DYNAMIC_HOST), host);
    const fs::path lite = app / GetParam().name;
    fs::copy_file(Built(PTIOLITE_BRIDGE_LITE), lite);
    fs::copy_file(Built(PTIOLITE_BRIDGE_STANDIN_TRUE), app / FullFileName);
    fs::copy_file(Built(PTIOLITE_BRIDGE_STANDIN_DEPENDENCY),
                  app / PTIOLITE_BRIDGE_STANDIN_DEPENDENCY);

    const fs::path transcript = temp.path() / "transcript.txt";
    const PtIOLite::TestSupport::ChildResult run =
        PtIOLite::TestSupport::RunChild(host, {transcript, lite}, temp.path());
    EXPECT_EQ(run.status, 0) << "host: " << PtIOLite::TestSupport::Describe(run);
    EXPECT_EQ(ReadLines(transcript), GetParam().transcript);
}

std::vector<NameCase> NameCases() {
    const std::vector<std::string> loaded = {"lite=loaded", "load=found", "get=full", "loaded=yes"};
    const std::vector<std::string> notLoaded = {"lite=loaded", "load=null", "get=null",
                                                "loaded=no"};
    std::string upper = fs::path(LiteFileName).string();
    for (char& c : upper)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    const std::string extension = fs::path(LiteFileName).extension().string();
    return {
        {fs::path(LiteFileName).string(), loaded},
        {PTIOLITE_BRIDGE_LITE, loaded},   // the name a host links it by
        {upper, loaded},
        {"renamed" + extension, notLoaded},
        {"x" + fs::path(LiteFileName).string(), notLoaded},
    };
}

std::string NameCaseName(const testing::TestParamInfo<NameCase>& info) {
    std::string name = "Case" + std::to_string(info.index) + "_";
    for (char c : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Loader, LibraryFileName, testing::ValuesIn(NameCases()), NameCaseName);

} // namespace
