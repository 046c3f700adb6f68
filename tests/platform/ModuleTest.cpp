// Tests of the Module platform service: each test loads a copy of a do-nothing probe module under
// a file name of its own, so that tests do not see each other's modules even in one process.
#include "platform/Module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ModuleLoads.h"
#include "support/PathLength.h"
#include "fixture/TempFolder.h"

namespace {

namespace fs = std::filesystem;
namespace Module = Norvane::Plotrane::PAL::Module;
using PtIOLite::WideChar;
using PtIOLite::WideString;

WideString Wide(const fs::path& path) { return path.string<WideChar>(); }

WideString Text(const Module::PathBuffer& path) { return path.units; }

Module::PathBuffer Buffer(const WideString& text) {
    Module::PathBuffer path;
    text.copy(path.units, Module::PathCapacity - 1);
    return path;
}

// The probe as built beside the test program, in the folder the tests run in.
fs::path BuiltProbe() { return fs::absolute(PTIOLITE_MODULE_PROBE); }

// A copy of the probe at folder/stem plus the module extension of the target.
fs::path CopyProbe(const fs::path& folder, const std::string& stem) {
    fs::create_directories(folder);
    const fs::path copy = folder / (stem + BuiltProbe().extension().string());
    fs::copy_file(BuiltProbe(), copy);
    return copy;
}

TEST(Module, LoadByPathRefusesWhatIsNotAFullPath) {
    // The probe lies in the working folder, so a relative name or a search of the program's
    // folder would find it.
    const WideString name = Wide(BuiltProbe().filename());
    const struct {
        const char* what;
        WideString path;
    } cases[] = {
        {"bare file name", name},
        {"relative to the working folder", Wide(fs::path(".") / BuiltProbe().filename())},
        {"empty", WideString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Module::LoadByPath(c.path.c_str()), nullptr) << c.what;
    EXPECT_EQ(Module::FindLoaded(name.c_str()), nullptr) << "a refused load loaded nothing";
}

// PathCapacity units are one too many however they are made up; a surrogate pair at the end of
// three-byte units is the widest UTF-8 form a name can take on POSIX.
TEST(Module, NamesOfPathCapacityUnitsAreRefused) {
    const WideString pair = {WideChar(0xD83D), WideChar(0xDCD0)};
    const struct {
        const char* what;
        WideString text;
    } cases[] = {
        {"ending in a surrogate pair", WideString(Module::PathCapacity - 2, WideChar(0x4E00)) + pair},
        {"of three-byte units", WideString(Module::PathCapacity, WideChar(0x4E00))},
        {"of ASCII units", WideString(Module::PathCapacity, WideChar('a'))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Module::FindLoaded(c.text.c_str()), nullptr) << c.what;
        EXPECT_EQ(Module::LoadByPath(c.text.c_str()), nullptr) << c.what;
    }
}

TEST(Module, LoadedModuleIsFoundByFileNameWithLetterCaseIgnored) {
    const PtIOLite::Fixture::TempFolder temp;
    const fs::path probe = CopyProbe(temp.path() / "found", "ModuleProbeFound");
    const WideString name = Wide(probe.filename());
    ASSERT_EQ(Module::FindLoaded(name.c_str()), nullptr) << "not loaded yet";

    const Module::Handle loaded = Module::LoadByPath(Wide(probe).c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Module::LoadByPath(Wide(probe).c_str()), loaded) << "a second load, the same module";

    const struct {
        std::string name;
        bool found;
    } cases[] = {
        {"ModuleProbeFound", true}, {"MODULEPROBEFOUND", true},   {"moduleprobefound", true},
        {"ModuleProbeFoun", false}, {"ModuleProbeFoundX", false},
    };
    for (const auto& c : cases) {
        const WideString sought = Wide(c.name + probe.extension().string());
        EXPECT_EQ(Module::FindLoaded(sought.c_str()), c.found ? loaded : nullptr) << c.name;
    }
    EXPECT_EQ(Module::FindLoaded(Wide(probe.parent_path().filename()).c_str()), nullptr)
        << "a folder's name is no module's";
}

TEST(Module, PathOfAModuleCutsAndExtendsBackToItself) {
    const PtIOLite::Fixture::TempFolder temp;
    const fs::path probe = CopyProbe(temp.path() / "path", "ModuleProbePath");
    const Module::Handle loaded = Module::LoadByPath(Wide(probe).c_str());
    ASSERT_NE(loaded, nullptr);

    Module::PathBuffer path;
    ASSERT_TRUE(Module::ModuleFilePath(loaded, path));
    EXPECT_TRUE(fs::equivalent(fs::path(Text(path)), probe)) << fs::path(Text(path));
    const WideString full = Text(path);

    ASSERT_TRUE(Module::RemoveFileName(path));
    EXPECT_TRUE(fs::equivalent(fs::path(Text(path)), probe.parent_path()));
    EXPECT_EQ(full.substr(0, Text(path).size()), Text(path)) << "the folder starts the path";

    ASSERT_TRUE(Module::AppendFileName(path, Wide(probe.filename()).c_str()));
    EXPECT_EQ(Text(path), full);
    EXPECT_EQ(Module::LoadByPath(path.units), loaded);

    Module::PathBuffer none;
    EXPECT_FALSE(Module::ModuleFilePath(nullptr, none));
    EXPECT_EQ(Text(none), WideString());
}

// A host may load a module by a path relative to its working folder; the module's path is still
// its full path, on both targets.
TEST(Module, ModuleLoadedByARelativePathGivesItsFullPath) {
    const PtIOLite::Fixture::TempFolder temp;
    const fs::path probe = CopyProbe(temp.path() / "relative", "ModuleProbeRelative");
    // Loaded from the temporary folder as working folder, which is then left again: the relative
    // path no longer leads to the file.
    const fs::path workingFolder = fs::current_path();
    fs::current_path(temp.path());
    const Module::Handle loaded =
        PtIOLite::TestSupport::LoadByRelativePath(fs::path("relative") / probe.filename());
    fs::current_path(workingFolder);
    ASSERT_NE(loaded, nullptr);

    Module::PathBuffer path;
    ASSERT_TRUE(Module::ModuleFilePath(loaded, path));
    EXPECT_TRUE(fs::path(Text(path)).is_absolute());
    EXPECT_TRUE(fs::equivalent(fs::path(Text(path)), probe));
}

TEST(Module, RemoveFileNameOfBareNames) {
    const struct {
        const char* what;
        WideString path;
        bool cut;
        WideString left;
    } cases[] = {
        {"empty path", WideString(), false, WideString()},
        {"bare file name", Wide("probe"), true, WideString()},
    };
    for (const auto& c : cases) {
        Module::PathBuffer path = Buffer(c.path);
        EXPECT_EQ(Module::RemoveFileName(path), c.cut) << c.what;
        EXPECT_EQ(Text(path), c.left) << c.what;
    }
}

TEST(Module, AppendFileNameKeepsWithinTheRoomOfAPath) {
    const PtIOLite::Fixture::TempFolder temp;
    const WideString folder = Wide(temp.path());
    ASSERT_LT(folder.size(), 200u);
    // The longest path that fits has PathCapacity - 1 units: the folder, a separator, the name.
    const std::size_t fitting = Module::PathCapacity - 1 - folder.size() - 1;
    const struct {
        std::size_t nameUnits;
        bool fits;
    } cases[] = {{1, true}, {fitting - 1, true}, {fitting, true}, {fitting + 1, false}};
    for (const auto& c : cases) {
        Module::PathBuffer path = Buffer(folder);
        const WideString name(c.nameUnits, static_cast<WideChar>('n'));
        EXPECT_EQ(Module::AppendFileName(path, name.c_str()), c.fits) << c.nameUnits;
        EXPECT_EQ(Text(path).size(), c.fits ? folder.size() + 1 + c.nameUnits : folder.size())
            << "unchanged on failure, " << c.nameUnits;
    }
}

// A module path of PathCapacity units cannot come back from ModuleFilePath; the loader's own
// tests show that, with a module the system loaded from such a path.
TEST(Module, PathsUpToTheRoomOfThePathBufferLoadAndLongerOnesAreRefused) {
    const PtIOLite::Fixture::TempFolder temp;
    const struct {
        const char* stem;
        std::size_t pathUnits;
        bool loads;
    } cases[] = {
        {"ProbeLongest", Module::PathCapacity - 1, true},
        {"ProbeTooLong", Module::PathCapacity, false},
    };
    for (const auto& c : cases) {
        const std::size_t nameUnits = Wide(c.stem + BuiltProbe().extension().string()).size();
        const fs::path folder =
            PtIOLite::TestSupport::FolderForPathLength(temp.path() / c.stem, nameUnits, c.pathUnits);
        const fs::path probe = CopyProbe(folder, c.stem);
        ASSERT_EQ(Wide(probe).size(), c.pathUnits);
        const Module::Handle loaded = Module::LoadByPath(Wide(probe).c_str());
        EXPECT_EQ(loaded != nullptr, c.loads) << c.stem;
        if (loaded == nullptr)
            continue;
        Module::PathBuffer path;
        EXPECT_TRUE(Module::ModuleFilePath(loaded, path)) << c.stem;
        EXPECT_EQ(Text(path), Wide(probe)) << c.stem;
    }
}

} // namespace
