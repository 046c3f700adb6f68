// Tests of what qdrinfo reads besides named files: one drawing from standard input ("-"), names
// that are the system's bytes without being UTF-8, and names that Win32's reading of a path would
// not reach: a tree deeper than 260 UTF-16 units and files named like devices (CON.qdr), which
// are plain names natively, where the same answers hold.
#include "ToolRun.h"
#include "LineSchema.h"
#include "ToolPaths.h"
#include "common/Platform.h"
#include "fixture/FactsCases.h"
#include "fixture/PlainEntries.h"
#include "fixture/SetTexts.h"
#include "fixture/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using PtIOLite::Fixture::Bytes;
using PtIOLite::Fixture::FactsCase;
using PtIOLite::Fixture::HardFactsCases;
using PtIOLite::Fixture::MakePlainFolders;
using PtIOLite::Fixture::WritePlainFile;
using PtIOLite::TestSupport::ChildResult;
using PtIOLite::TestSupport::RunTool;

using PtIOLite::TestSupport::SampleNames;
using PtIOLite::TestSupport::Samples;
using PtIOLite::TestSupport::Tool;

const std::vector<std::string> EveryAnswer = {"--json", "--all", "--prop", "258", "--prop", "999"};

std::vector<std::string> With(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

Bytes SampleBytes(const char* sample) {
    std::ifstream in(Samples() / sample, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What one JSON line says of its file.
struct Reported {
    std::string path;
    bool readable;
    bool drawing;
    bool operator==(const Reported& other) const {
        return path == other.path && readable == other.readable && drawing == other.drawing;
    }
};

std::ostream& operator<<(std::ostream& out, const Reported& r) {
    return out << r.path << (r.readable ? " readable" : " unreadable")
               << (r.drawing ? " drawing" : "");
}

std::vector<Reported> ReportedOf(const std::string& out) {
    std::vector<Reported> reported;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json parsed = nlohmann::json::parse(line);
        reported.push_back({parsed.at("path"), parsed.at("readable"),
                            parsed.value("drawing", false)});
    }
    return reported;
}

class QdrinfoInputs : public PtIOLite::TestSupport::ToolSuite {
protected:
    // The temporary folder's own removal would reach neither a tree deeper than 260 units nor
    // files named like devices on Windows.
    void TearDown() override { PtIOLite::Fixture::RemovePlainTree(work_); }

    // Runs the tool; every line of its standard output is a JSON line, since every run below
    // asks for them.
    ChildResult run(const std::vector<std::string>& arguments, const fs::path& input = {}) const {
        ChildResult result = RunTool(Tool(), arguments, work_, input);
        if (result.status != 2)
            PtIOLite::TestSupport::KeepLines(result.out);
        return result;
    }

    // The file's answers as a named file, and as standard input shown under the same name: the
    // same lines, messages and status.
    void expectStandardInputAnswersAsTheFile(const std::string& name) const {
        SCOPED_TRACE(name);
        const ChildResult named = run(With(EveryAnswer, {name}));
        const ChildResult fromInput =
            run(With(EveryAnswer, {"--stdin-name", name, "-"}), work_ / fs::u8path(name));
        EXPECT_EQ(fromInput.out, named.out);
        EXPECT_EQ(fromInput.err, named.err);
        EXPECT_EQ(fromInput.status, named.status);
#ifndef _WIN32
        // A pipe, which cannot seek, answers alike.
        const ChildResult piped =
            RunTool("/bin/sh",
                     With({"-c", "tool=$1; shift; cat \"$0\" | \"$tool\" \"$@\"", name, Tool().string()},
                          With(EveryAnswer, {"--stdin-name", name, "-"})),
                     work_);
        PtIOLite::TestSupport::KeepLines(piped.out);
        EXPECT_EQ(piped.out, named.out);
        EXPECT_EQ(piped.status, named.status);
#endif
    }

    PtIOLite::Fixture::TempFolder folder_;
    const fs::path work_ = folder_.path();
};

} // namespace

// Every hard case of the facts and every sample: the bytes on standard input give the answers
// of the file that holds them.
TEST_F(QdrinfoInputs, StandardInputAnswersAsTheFileOfTheSameBytes) {
    int index = 0;
    for (const FactsCase& c : HardFactsCases()) {
        if (!c.drawing)
            continue;  // no bytes to give: a missing file or a folder
        SCOPED_TRACE(c.what);
        const std::string name = "case" + std::to_string(index++) + "/" +
                                 fs::path(std::u16string(c.name)).u8string();
        fs::create_directories((work_ / fs::u8path(name)).parent_path());
        folder_.write(fs::u8path(name), c.drawing->bytes());
        expectStandardInputAnswersAsTheFile(name);
#ifndef _WIN32
        // The same file in a folder named in Latin-1: the same answers, the name escaped.
        const std::string folder = "case" + std::to_string(index - 1) + "/";
        const std::string latin1 = "caf\xE9" + std::to_string(index - 1) + "/";
        const std::string latin1Name = latin1 + name.substr(folder.size());
        fs::create_directories(work_ / latin1);
        fs::copy_file(work_ / fs::u8path(name), work_ / latin1Name);
        std::string expected = run(With(EveryAnswer, {name})).out;
        const std::string shown = "caf\\\\xE9" + std::to_string(index - 1) + "/";
        for (std::size_t at = expected.find(folder); at != std::string::npos;
             at = expected.find(folder, at + shown.size()))
            expected.replace(at, folder.size(), shown);
        EXPECT_EQ(run(With(EveryAnswer, {latin1Name})).out, expected);
#endif
    }
    for (const char* sample : SampleNames) {
        fs::copy_file(Samples() / sample, work_ / sample);
        expectStandardInputAnswersAsTheFile(sample);
    }
}

// Without --stdin-name the drawing is shown as "-", which has no drawing extension, and the
// options that need standard input for themselves are refused together.
TEST_F(QdrinfoInputs, StandardInputIsShownAsADashAndReadOnce) {
    const ChildResult result = run({"--json", "-"}, Samples() / "forgemont.qdr");
    EXPECT_EQ(result.status, 0) << result.err;
    // The file version needs no extension; being a Forgemont drawing does.
    EXPECT_EQ(result.out.rfind("{\"path\":\"-\",\"readable\":true,\"extension\":false,"
                               "\"drawing\":true,\"forgemont\":false,\"version\":{\"text\":"
                               "\"12.3.0.0007\"",
                               0),
              0u)
        << result.out;

    for (const std::vector<std::string>& twice :
         {std::vector<std::string>{"-", "-"}, std::vector<std::string>{"-", "--files-from", "-"}}) {
        const ChildResult refused = run(twice);
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find("standard input can be read only once"), std::string::npos)
            << refused.err;
    }
}

// A block that starts beyond the limit is neither read nor skipped to: the drawing is unreadable
// with that reason, where the file of the same bytes says that its block lies beyond its end.
TEST_F(QdrinfoInputs, StandardInputIsReadNoFurtherThanItsLimit) {
    PtIOLite::Fixture::Drawing distant =
        PtIOLite::Fixture::ForgemontDrawing(PtIOLite::Fixture::TextProp(258, u"Forgemont"));
    distant.offsetAt30 = 80u << 20;
    folder_.write("far.qdr", distant.bytes());
    const ChildResult result = run({"--json", "--stdin-name", "far.qdr", "-"}, work_ / "far.qdr");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
              "{\"path\":\"far.qdr\",\"readable\":false,\"error\":\"cannot read 'far.qdr': the "
              "drawing's block reaches beyond the first 64 MiB, which is as far as qdrinfo reads "
              "standard input\",\"reason\":\"read-failed\",\"reason_offset\":83886080}\n");
    const ChildResult named = run({"--json", "far.qdr"});
    EXPECT_NE(named.out.find("\"reason\":\"block-beyond-end\",\"reason_offset\":83886080"),
              std::string::npos)
        << named.out;
}

#ifndef _WIN32
// Standard input is read up to the block's end and no further: what follows the drawing in the
// pipe is left for the next reader, byte for byte.
TEST_F(QdrinfoInputs, StandardInputIsLeftJustAfterTheBlock) {
    // A block larger than the first window, so that the window cannot take the tail too.
    const std::u16string longText(9000, u'x');
    const Bytes drawing = PtIOLite::Fixture::ForgemontDrawing(
                              PtIOLite::Fixture::TextProp(258, u"Forgemont") +
                              PtIOLite::Fixture::TextProp(300, longText))
                              .bytes();
    ASSERT_GT(drawing.size(), 2u * 4096);
    folder_.write("long.qdr", drawing);
    const ChildResult result = RunTool(
        "/bin/sh",
        {"-c", "{ cat long.qdr; printf 'the rest'; } | { \"$0\" --json - >/dev/null; cat; }",
         Tool().string()},
        work_);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "the rest");
}

// A name in Latin-1 is bytes that are no UTF-8: read as the file it names, given on the command
// line, found by -r and listed in --files-from, and shown with its byte escaped.
TEST_F(QdrinfoInputs, ReadsANameInLatin1) {
    const std::string latin1 = "caf\xE9.qdr";
    fs::create_directories(work_ / "vault");
    fs::copy_file(Samples() / "forgemont.qdr", work_ / "vault" / latin1);
    fs::copy_file(Samples() / "forgemont.qdr", work_ / "utf8.qdr");
    {
        std::ofstream list(work_ / "list.txt", std::ios::binary);
        list << "vault/" << latin1 << "\n";
    }
    const ChildResult utf8 = run({"--json", "--all", "utf8.qdr"});
    ASSERT_EQ(utf8.status, 0) << utf8.err;
    const std::string prefix = "{\"path\":\"utf8.qdr\"";
    ASSERT_EQ(utf8.out.rfind(prefix, 0), 0u);
    const std::string expected =
        "{\"path\":\"vault/caf\\\\xE9.qdr\"" + utf8.out.substr(prefix.size());
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"vault/" + latin1}, std::vector<std::string>{"-r", "vault"},
          std::vector<std::string>{"--files-from", "list.txt"}}) {
        const ChildResult result = run(With({"--json", "--all"}, arguments));
        SCOPED_TRACE(arguments.back());
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, expected);
    }
    // The text layout shows the name escaped too.
    const ChildResult text = RunTool(Tool(), {"vault/" + latin1}, work_);
    EXPECT_EQ(text.out.rfind("vault/caf\\xE9.qdr\n", 0), 0u) << text.out;
}

// A NUL inside a listed name would end it early and read another file: it is reported instead.
TEST_F(QdrinfoInputs, ReportsAListedNameThatHoldsANul) {
    fs::copy_file(Samples() / "forgemont.qdr", work_ / "a.qdr");
    {
        std::ofstream list(work_ / "list.txt", std::ios::binary);
        list << std::string("a.qdr\0tail\n", 11);
    }
    const ChildResult result = run({"--json", "--files-from", "list.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("qdrinfo: 'a.qdr\\x00tail': the name holds a NUL byte", 0), 0u)
        << result.err;
}
#endif

// Seven folders of 50 units each, a drawing and a file of another extension in every one, and at
// the bottom a Marlin drawing and an older drawing: beyond 300 units the walk still lists the
// folder it is in, and every drawing is read and answered, with the names shown as given.
TEST_F(QdrinfoInputs, ReadsEveryDrawingOfATreeDeeperThan260Units) {
    const std::string level(50, 'd');
    std::vector<std::string> folders = {"tree"};
    for (int depth = 1; depth <= 6; ++depth)
        folders.push_back(folders.back() + "/" + level);
    for (const std::string& folder : folders) {
        MakePlainFolders(work_ / folder);
        WritePlainFile(work_ / folder / "level.qdr", SampleBytes("forgemont.qdr"));
        WritePlainFile(work_ / folder / "notes.bak", SampleBytes("forgemont.qdr"));
    }
    const std::string bottom = folders.back();
    WritePlainFile(work_ / bottom / "deep.qdr", SampleBytes("marlin.qdr"));
    WritePlainFile(work_ / bottom / "older.qdr", SampleBytes("older.qdr"));
    ASSERT_GT((work_ / bottom / "older.qdr").u16string().size(), 300u);

    // Sorted by name within each folder: the subfolder ("ddd...") before "level.qdr".
    std::vector<Reported> expected = {{bottom + "/deep.qdr", true, true},
                                      {bottom + "/level.qdr", true, true},
                                      {bottom + "/older.qdr", true, false}};
    for (auto folder = folders.rbegin() + 1; folder != folders.rend(); ++folder)
        expected.push_back({*folder + "/level.qdr", true, true});
    const ChildResult walked = run({"--json", "-r", "tree"});
    EXPECT_EQ(ReportedOf(walked.out), expected);
    EXPECT_EQ(walked.err, "qdrinfo: 9 files: 9 read (7 Forgemont, 1 Marlin, 1 not a drawing), "
                          "0 unreadable\n");
    EXPECT_EQ(walked.status, 1);  // the older drawing is not one

    // Named as they are, relative and absolute, and the deepest folder walked by itself.
    const std::string absolute = PtIOLite::Tools::NameOf(work_ / fs::path(bottom) / "deep.qdr");
    const ChildResult named = run({"--json", bottom + "/deep.qdr", absolute, "-r", bottom});
    EXPECT_EQ(ReportedOf(named.out), (std::vector<Reported>{{bottom + "/deep.qdr", true, true},
                                                            {absolute, true, true},
                                                            expected[0], expected[1],
                                                            expected[2]}));
    EXPECT_EQ(named.err, "qdrinfo: 5 files: 5 read (1 Forgemont, 3 Marlin, 1 not a drawing), "
                         "0 unreadable\n");
    EXPECT_EQ(named.status, 1);
}

// Files that Win32 would take for devices are the plain files they are in their folder, each read
// once with its answers, also in a folder named like a device and when named with their folder.
TEST_F(QdrinfoInputs, ReadsFilesNamedLikeDevices) {
    const char* const devices[] = {"AUX", "COM1", "CON", "LPT1", "NUL"};
    MakePlainFolders(work_ / "vault" / "PRN");
    std::vector<Reported> expected;
    for (const char* device : devices) {
        const std::string leaf = std::string(device) + ".qdr";
        WritePlainFile(work_ / "vault" / leaf, SampleBytes("forgemont.qdr"));
        expected.push_back({"vault/" + leaf, true, true});
    }
    WritePlainFile(work_ / "vault" / "PRN" / "inside.qdr", SampleBytes("marlin.qdr"));
    expected.push_back({"vault/PRN/inside.qdr", true, true});

    const ChildResult walked = run({"--json", "-r", "vault"});
    EXPECT_EQ(ReportedOf(walked.out), expected);
    EXPECT_EQ(walked.err, "qdrinfo: 6 files: 6 read (5 Forgemont, 1 Marlin, 0 not drawings), "
                          "0 unreadable\n");
    EXPECT_EQ(walked.status, 0);

    const ChildResult named = run({"--json", "vault/CON.qdr", "vault/PRN/inside.qdr"});
    EXPECT_EQ(ReportedOf(named.out),
              (std::vector<Reported>{expected[2], expected.back()}));
    EXPECT_EQ(named.status, 0) << named.err;
}

#ifdef _WIN32
// A drive alone stands for its current folder, the tool's own folder here: the entries found in it
// are named and read there, not at the drive's root.
TEST_F(QdrinfoInputs, ReadsTheCurrentFolderOfADriveNamedAlone) {
    const std::string drive = PtIOLite::Tools::NameOf(work_.root_name());
    ASSERT_EQ(drive.size(), 2u);
    MakePlainFolders(work_ / "sub");
    WritePlainFile(work_ / "here.qdr", SampleBytes("forgemont.qdr"));
    WritePlainFile(work_ / "sub" / "below.qdr", SampleBytes("marlin.qdr"));
    const ChildResult walked = run({"--json", "-r", drive});
    EXPECT_EQ(ReportedOf(walked.out), (std::vector<Reported>{{drive + "here.qdr", true, true},
                                                             {drive + "sub/below.qdr", true, true}}));
    EXPECT_EQ(walked.status, 0) << walked.err;
}

// The form in which the tools hand a name to the system: absolute behind "\\?\", resolved as
// the system resolves a path, each element kept as written; a device named alone and a name in
// the system's own form as they are.
TEST(LongPath, IsTheAbsoluteFormThatTheSystemTakesAsItIs) {
    const std::wstring current = fs::current_path().native();
    const std::wstring here = L"\\\\?\\" + current + (current.back() == L'\\' ? L"" : L"\\");
    const std::wstring drive = current.substr(0, 2);
    struct Case {
        const char* name;
        std::wstring longForm;
    };
    const Case cases[] = {
        {"a/b.qdr", here + L"a\\b.qdr"},
        {"a\\.\\b\\..\\c.qdr", here + L"a\\c.qdr"},
        {"C:/x/../..", L"\\\\?\\C:\\"},  // never above the root
        {"\\x.qdr", L"\\\\?\\" + drive + L"\\x.qdr"},  // on the current drive
        {"vault/CON.qdr", here + L"vault\\CON.qdr"},
        {"NUL/inside.qdr", here + L"NUL\\inside.qdr"},
        {"trailing. ", here + L"trailing. "},
        {"C:\\x\\NUL", L"\\\\?\\C:\\x\\NUL"},
        {"C:/", L"\\\\?\\C:\\"},
        {"\\\\server\\share\\x\\..\\..\\y.qdr", L"\\\\?\\UNC\\server\\share\\y.qdr"},
        {"//server/share/y.qdr", L"\\\\?\\UNC\\server\\share\\y.qdr"},
        {"\\\\server", L"\\\\server"},  // no share: no long form names it
        {"\\\\?\\C:\\x\\.\\y", L"\\\\?\\C:\\x\\.\\y"},
        {"\\\\.\\pipe\\p", L"\\\\.\\pipe\\p"},
        {"NUL", L"NUL"},
        {"CON", L"CON"},
        {"COM1", L"COM1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PtIOLite::Tools::LongPath(c.name), c.longForm);
    }
}
#endif
