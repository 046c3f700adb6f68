// Tests of qdrinfo, run as a child process the way people and scripts run it.
#include "LineSchema.h"
#include "ToolPaths.h"
#include "ToolRun.h"
#include "fixture/TempFolder.h"
#include "fixture/SetTexts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using PtIOLite::TestSupport::ChildResult;
using PtIOLite::TestSupport::RunTool;

using PtIOLite::TestSupport::SampleNames;
using PtIOLite::TestSupport::Samples;
using PtIOLite::TestSupport::Tool;

std::vector<std::string> Lines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::vector<json> JsonLines(const std::string& out) {
    std::vector<json> lines;
    for (const std::string& line : Lines(out)) {
        lines.push_back(json::parse(line));
        PtIOLite::TestSupport::LinesRead().push_back(line);
    }
    return lines;
}

// Every test works in a fresh folder holding a copy of samples/, and names files relative to it,
// as a person at a prompt would.
class Qdrinfo : public PtIOLite::TestSupport::ToolSuite {
protected:
    void SetUp() override {
        fs::create_directories(work_ / "samples");
        for (const char* name : SampleNames)
            fs::copy_file(Samples() / name, work_ / "samples" / name);
    }

    ChildResult run(const std::vector<std::string>& arguments) const {
        return RunTool(Tool(), arguments, work_);
    }

#ifndef _WIN32
    // Runs the tool with the shell's redirections of its standard streams (">/dev/full").
    ChildResult runRedirected(const std::string& redirections,
                              const std::vector<std::string>& arguments) const {
        std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" " + redirections,
                                          Tool().string()};
        shell.insert(shell.end(), arguments.begin(), arguments.end());
        return RunTool("/bin/sh", shell, work_);
    }
#endif

    // Copies a sample to the name, given in UTF-8 (a narrow path on Windows would be read in the
    // ANSI code page).
    void copySample(const char* sample, const std::string& to) const {
        const fs::path target = work_ / fs::u8path(to);
        fs::create_directories(target.parent_path());
        fs::copy_file(work_ / "samples" / sample, target);
    }

    void writeText(const char* name, const std::string& text) const {
        folder_.write(name, PtIOLite::Fixture::Bytes(text.begin(), text.end()));
    }

    // Unique to this process and removed after the test, so that runs at once cannot meet.
    PtIOLite::Fixture::TempFolder folder_;
    const fs::path work_ = folder_.path();
};

const std::vector<std::string> EveryKind = {"--prop", "258", "--prop", "300", "--prop", "301",
                                            "--prop", "302", "--prop", "303", "--prop", "304",
                                            "--prop", "999"};

TEST_F(Qdrinfo, ShowsEachSampleInAlignedText) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out;
    };
    // Older-version and damaged drawings look alike, but for why: the library reads nothing in
    // them.
    const auto NotADrawing = [](const std::string& name, const std::string& why) {
        return name +
               "\n"
               "  extension  yes\n"
               "  forgemont  no\n"
               "  version    none\n"
               "  marlin     no\n"
               "  drawing    no: the library found no Forgemont or Marlin information\n"
               "  why        " + why + "\n"
               "\n";
    };
    std::vector<std::string> forgemont = EveryKind;
    forgemont.push_back("samples/forgemont.qdr");
    const Case cases[] = {
        {forgemont, 0,
         "samples/forgemont.qdr\n"
         "  extension  yes\n"
         "  forgemont  yes\n"
         "  version    12.3.0.0007 (major 12, minor 3)\n"
         "  marlin     no\n"
         "  prop 258   text      \"Forgemont Designer 12\"\n"
         "  prop 300   int       -42\n"
         "  prop 301   uint      4000000000\n"
         "  prop 302   double    2.5\n"
         "  prop 303   bool      true\n"
         "  prop 304   datetime  2024-05-17T09:30:00Z (1715938200 s)\n"
         "  prop 999   absent\n"
         "\n"
         "1 file: 1 read (1 Forgemont, 0 Marlin, 0 not drawings), 0 unreadable\n"},
        {{"samples/marlin.qdr"}, 0,
         "samples/marlin.qdr\n"
         "  extension  yes\n"
         "  forgemont  no\n"
         "  version    none\n"
         "  marlin     yes\n"
         "  marker     \"Marlin Works\"\n"
         "  pair       4.2\n"
         "\n"
         "1 file: 1 read (0 Forgemont, 1 Marlin, 0 not drawings), 0 unreadable\n"},
        {{"samples/older.qdr", "samples/damaged.qdr"}, 1,
         NotADrawing("samples/older.qdr", "no-block") +
             NotADrawing("samples/damaged.qdr", "entry-cut (entry 0, at byte 504)") +
             "2 files: 2 read (0 Forgemont, 0 Marlin, 2 not drawings), 0 unreadable\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const ChildResult result = run(c.arguments);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, c.status);
    }
}

TEST_F(Qdrinfo, ShowsDoublesWithoutAJsonNumberByWhatTheyAre) {
    using PtIOLite::Fixture::ForgemontDrawing;
    using PtIOLite::Fixture::Prop;
    struct Case {
        const char16_t* stored;  // the double element's text in the drawing
        const char* text;        // the value in the text layout
        json value;              // the value in JSON
    };
    // Numbers beyond the range of a double are read as infinities.
    const Case cases[] = {
        {u"1e400", "inf", nullptr},
        {u"-1e400", "-inf", nullptr},
        {u"-0.25", "-0.25", -0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        folder_.write("value.qdr", ForgemontDrawing(Prop(302, u"double", c.stored)));
        const ChildResult text = run({"--prop", "302", "value.qdr"});
        EXPECT_EQ(text.status, 0) << text.err;
        EXPECT_NE(text.out.find("\n  prop 302   double    " + std::string(c.text) + "\n"),
                  std::string::npos)
            << text.out;

        const ChildResult asJson = run({"--json", "--prop", "302", "value.qdr"});
        EXPECT_EQ(asJson.status, 0) << asJson.err;
        const std::vector<json> lines = JsonLines(asJson.out);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].at("props"),
                  json::array({{{"id", 302}, {"kind", "double"}, {"value", c.value}}}));
    }
}

TEST_F(Qdrinfo, JsonLinesCarryEveryAnswerUnderStableNames) {
    std::vector<std::string> arguments = {"--json", "-r", "samples", "--prop", "258",
                                          "--prop", "302", "--prop", "304", "--prop", "999"};
    arguments.push_back("missing.qdr");
    const ChildResult result = run(arguments);
    ASSERT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "qdrinfo: cannot open 'missing.qdr': No such file or directory\n"
                          "qdrinfo: 5 files: 4 read (1 Forgemont, 1 Marlin, 2 not drawings), "
                          "1 unreadable\n");
    const std::vector<json> lines = JsonLines(result.out);
    ASSERT_EQ(lines.size(), 5u);

    // One line per file, in the order of the arguments and of the names in the folder.
    std::vector<std::string> paths;
    for (const json& line : lines)
        paths.push_back(line.at("path"));
    EXPECT_EQ(paths, (std::vector<std::string>{"samples/damaged.qdr", "samples/forgemont.qdr",
                                               "samples/marlin.qdr", "samples/older.qdr",
                                               "missing.qdr"}));

    const json& forgemont = lines[1];
    EXPECT_EQ(forgemont, json::parse(R"({
        "path": "samples/forgemont.qdr", "readable": true, "extension": true, "drawing": true,
        "forgemont": true, "version": {"text": "12.3.0.0007", "major": 12, "minor": 3},
        "marlin": false, "marlin_marker": null, "marlin_pair": null,
        "props": [
            {"id": 258, "kind": "text", "value": "Forgemont Designer 12"},
            {"id": 302, "kind": "double", "value": 2.5},
            {"id": 304, "kind": "datetime", "value": 1715938200, "utc": "2024-05-17T09:30:00Z"},
            {"id": 999, "kind": "absent"}],
        "reason": "read-whole"})"));

    const json& marlin = lines[2];
    EXPECT_EQ(marlin.at("drawing"), true);
    EXPECT_EQ(marlin.at("forgemont"), false);
    EXPECT_EQ(marlin.at("version"), nullptr);
    EXPECT_EQ(marlin.at("marlin"), true);
    EXPECT_EQ(marlin.at("marlin_marker"), "Marlin Works");
    EXPECT_EQ(marlin.at("marlin_pair"), json::parse("[4, 2]"));

    for (const json* notDrawing : {&lines[0], &lines[3]}) {
        EXPECT_EQ(notDrawing->at("readable"), true);
        EXPECT_EQ(notDrawing->at("extension"), true);
        EXPECT_EQ(notDrawing->at("drawing"), false);
        EXPECT_EQ(notDrawing->at("forgemont"), false);
        EXPECT_EQ(notDrawing->at("marlin"), false);
        EXPECT_EQ(notDrawing->at("props").size(), 4u);
    }

    EXPECT_EQ(lines[4], json::parse(R"({"path": "missing.qdr", "readable": false,
        "error": "cannot open 'missing.qdr': No such file or directory", "reason": "not-opened"})"));
    // Why the files that are no drawings are none, and where the damaged one ends.
    EXPECT_EQ(lines[0].at("reason"), "entry-cut");
    EXPECT_EQ(lines[0].at("reason_offset"), 504);
    EXPECT_EQ(lines[0].at("reason_entry"), 0);
    EXPECT_EQ(lines[3].at("reason"), "no-block");
    EXPECT_FALSE(lines[3].contains("reason_offset"));

    // The fields come in the documented order, which scripts reading the text may rely on.
    const auto Keys = [](const nlohmann::ordered_json& object) {
        std::vector<std::string> keys;
        for (const auto& field : object.items())
            keys.push_back(field.key());
        return keys;
    };
    const std::vector<std::string> rawLines = Lines(result.out);
    const nlohmann::ordered_json read = nlohmann::ordered_json::parse(rawLines[1]);
    EXPECT_EQ(Keys(read), (std::vector<std::string>{"path", "readable", "extension", "drawing",
                                                    "forgemont", "version", "marlin",
                                                    "marlin_marker", "marlin_pair", "props",
                                                    "reason"}));
    EXPECT_EQ(Keys(read.at("version")), (std::vector<std::string>{"text", "major", "minor"}));
    EXPECT_EQ(Keys(read.at("props").at(0)), (std::vector<std::string>{"id", "kind", "value"}));
    EXPECT_EQ(Keys(read.at("props").at(2)),
              (std::vector<std::string>{"id", "kind", "value", "utc"}));
    EXPECT_EQ(Keys(nlohmann::ordered_json::parse(rawLines[4])),
              (std::vector<std::string>{"path", "readable", "error", "reason"}));
    EXPECT_EQ(Keys(nlohmann::ordered_json::parse(rawLines[0])).back(), "reason_entry");
}

// --all lists the Forgemont set's properties after those asked for by id, in the set's order, in
// both layouts; an element that no id can ask for is not among them.
TEST_F(Qdrinfo, ListsEveryForgemontPropertyWithAll) {
    const ChildResult text =
        run({"--all", "--prop", "302", "--prop", "999", "samples/forgemont.qdr"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "samples/forgemont.qdr\n"
                        "  extension   yes\n"
                        "  forgemont   yes\n"
                        "  version     12.3.0.0007 (major 12, minor 3)\n"
                        "  marlin      no\n"
                        "  prop 302    double    2.5\n"
                        "  prop 999    absent\n"
                        "  prop 258    text      \"Forgemont Designer 12\"\n"
                        "  prop 24004  text      \"12,3,0,7\"\n"
                        "  prop 300    int       -42\n"
                        "  prop 301    uint      4000000000\n"
                        "  prop 303    bool      true\n"
                        "  prop 304    datetime  2024-05-17T09:30:00Z (1715938200 s)\n"
                        "\n"
                        "1 file: 1 read (1 Forgemont, 0 Marlin, 0 not drawings), 0 unreadable\n");

    using PtIOLite::Fixture::ForgemontDrawing;
    using PtIOLite::Fixture::Prop;
    folder_.write("unmarked.qdr",
                  ForgemontDrawing(u"<prop id=\"007\"><int>7</int></prop>" + Prop(8, u"int", u"8") +
                                   Prop(7, u"boolval", u"true") + Prop(8, u"int", u"9")));
    const ChildResult asJson = run({"--json", "--all", "unmarked.qdr"});
    EXPECT_EQ(asJson.status, 0) << asJson.err;
    const std::vector<json> lines = JsonLines(asJson.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("drawing"), true) << "a property was found";
    EXPECT_EQ(lines[0].at("props"), json::parse(R"([
        {"id": 8, "kind": "int", "value": 8}, {"id": 7, "kind": "bool", "value": true}])"));

    const ChildResult without = run({"--json", "unmarked.qdr"});
    EXPECT_EQ(JsonLines(without.out).at(0).at("props"), json::array());
}

TEST_F(Qdrinfo, ReportsProblemsAndExitsWithTheirStatus) {
    fs::create_directories(work_ / "empty folder");
    { std::ofstream(work_ / "notes.txt") << "not a drawing\n"; }
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        const char* err;  // exactly, or the start of it when startOnly
        bool startOnly;
    };
    const Case cases[] = {
        {"all drawings", {"samples/forgemont.qdr", "samples/marlin.qdr"}, 0, "", false},
        {"a missing file", {"samples/marlin.qdr", "nothing.qdr"}, 1,
         "qdrinfo: cannot open 'nothing.qdr': No such file or directory\n", false},
        {"a folder without -r", {"samples"}, 1,
         "qdrinfo: 'samples' is a folder; use -r to read folders\n", false},
        {"a file that is no drawing", {"notes.txt"}, 1, "", false},
        {"a folder without drawings", {"-r", "empty folder"}, 0, "", false},
#ifdef _WIN32
        // A lone surrogate names no file that the library can open.
        {"a name that is not valid Unicode", {"bad\xED\xA0\x80.qdr"}, 1,
         "qdrinfo: 'bad\\xED\\xA0\\x80.qdr': the name is not valid Unicode\n", false},
#else
        // A name is bytes, opened as they are, whatever they are.
        {"a name that is not valid Unicode", {"bad\xED\xA0\x80.qdr"}, 1,
         "qdrinfo: cannot open 'bad\\xED\\xA0\\x80.qdr': No such file or directory\n", false},
#endif
        {"a name with control characters", {"gone\x7F\xC2\x9B" "2J.qdr"}, 1,
         "qdrinfo: cannot open 'gone\\x7F\\xC2\\x9B2J.qdr': No such file or directory\n", false},
        {"no file", {}, 2, "qdrinfo: FILE is required\n", true},
        {"an unknown option", {"--frobnicate", "samples/marlin.qdr"}, 2, "qdrinfo: ", true},
        {"a property id that is no number", {"--prop", "title", "samples/marlin.qdr"}, 2,
         "qdrinfo: ", true},
        {"a property id with an escape sequence", {"--prop", "1\x1B[2J", "samples/marlin.qdr"}, 2,
         "qdrinfo: --prop: '1\\x1B[2J' is not a property id", true},
        {"a negative property id", {"--prop", "-1", "samples/marlin.qdr"}, 2, "qdrinfo: ", true},
        {"a property id above 32 bits", {"--prop", "4294967296", "samples/marlin.qdr"}, 2,
         "qdrinfo: ", true},
        {"no jobs", {"-j", "0", "samples/marlin.qdr"}, 2, "qdrinfo: ", true},
        {"jobs that are no number", {"-j", "many", "samples/marlin.qdr"}, 2, "qdrinfo: ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildResult result = run(c.arguments);
        EXPECT_EQ(result.status, c.status);
        if (c.startOnly) {
            EXPECT_EQ(result.err.substr(0, std::string(c.err).size()), c.err) << result.err;
        } else {
            EXPECT_EQ(result.err, c.err);
        }
        if (c.status == 2) {
            EXPECT_EQ(result.out, "");
        }
    }
}

TEST_F(Qdrinfo, AnswersHelpAndVersion) {
    const ChildResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--prop", "--json", "--recursive", "--jobs", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;

    const ChildResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "qdrinfo " PTIOLITE_VERSION ", JSON line schema 2\n");
}

TEST_F(Qdrinfo, RecursesIntoFoldersForFilesWithTheDrawingExtension) {
    copySample("forgemont.qdr", "tree/b.qdr");
    copySample("marlin.qdr", "tree/a/z.QDR");
    copySample("forgemont.qdr", "tree/a/deeper/y.Qdr");
    copySample("forgemont.qdr", "tree/a/plan.qdr.bak");
    copySample("forgemont.qdr", "tree/a/plan.qdrx");
    copySample("forgemont.qdr", "tree/c.txt");
    copySample("marlin.qdr", "tree/Zeichnung \xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80.qdr");

    const ChildResult result = run({"--json", "-r", "tree", "samples/older.qdr"});
    EXPECT_EQ(result.status, 1);  // older.qdr is not a drawing
    std::vector<std::string> paths;
    std::vector<bool> drawings;
    for (const json& line : JsonLines(result.out)) {
        paths.push_back(line.at("path"));
        drawings.push_back(line.at("drawing"));
    }
    // Sorted by name within each folder, subfolders in their place among the files.
    EXPECT_EQ(paths, (std::vector<std::string>{
                         "tree/Zeichnung \xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80.qdr",
                         "tree/a/deeper/y.Qdr", "tree/a/z.QDR", "tree/b.qdr",
                         "samples/older.qdr"}));
    // Names outside ASCII reach the library intact: the drawing behind each was read.
    EXPECT_EQ(drawings, (std::vector<bool>{true, true, true, true, false}));
}

TEST_F(Qdrinfo, GivesTheSameOutputWhateverTheNumberOfJobs) {
    // Enough files of differing answers, with problems among them, that threads finish out of
    // order.
    for (int i = 0; i < 120; ++i) {
        const std::string folder = "many/" + std::to_string(i % 7) + "/";
        copySample(SampleNames[i % 4], folder + std::to_string(i) + ".qdr");
    }
    for (const bool asJson : {false, true}) {
        SCOPED_TRACE(asJson ? "json" : "text");
        std::vector<std::string> common = {"-r", "many", "gone.qdr", "--prop", "304"};
        if (asJson)
            common.push_back("--json");
        std::vector<std::string> one = common;
        one.insert(one.end(), {"-j", "1"});
        const ChildResult serial = run(one);
        // Two jobs, eight, and more jobs than most machines have cores, so that some share a
        // process where the jobs are processes.
        for (const char* jobs : {"2", "8", "40"}) {
            SCOPED_TRACE(std::string("-j ") + jobs);
            std::vector<std::string> many = common;
            many.insert(many.end(), {"--jobs", jobs});
            const ChildResult parallel = run(many);
            EXPECT_EQ(parallel.status, serial.status);
            EXPECT_EQ(parallel.out, serial.out);
            // Standard error is no terminal here: no progress line, only the message and, for
            // JSON output, the summary.
            EXPECT_EQ(parallel.err, serial.err);
        }
        EXPECT_EQ(serial.status, 1);
        const std::string missing = "qdrinfo: cannot open 'gone.qdr': No such file or directory\n";
        const std::string summary =
            "121 files: 120 read (30 Forgemont, 30 Marlin, 60 not drawings), 1 unreadable\n";
        EXPECT_EQ(serial.err, asJson ? missing + "qdrinfo: " + summary : missing);
        if (!asJson) {
            ASSERT_GE(serial.out.size(), summary.size());
            EXPECT_EQ(serial.out.substr(serial.out.size() - summary.size()), summary);
        }
    }
}

// A value's control characters (C0, DEL, C1) and lone surrogates are escaped in both layouts, as
// JSON escapes them, so that a drawing's text cannot steer the terminal that shows it.
TEST_F(Qdrinfo, ShowsNoControlCharacterOfAValue) {
    using PtIOLite::Fixture::ForgemontDrawing;
    using PtIOLite::Fixture::TextProp;
    std::u16string surrogate = u"x";
    surrogate.push_back(static_cast<char16_t>(0xD800));
    surrogate += u"y";
    folder_.write("controls.qdr",
                  ForgemontDrawing(TextProp(258, u"a\u007Fb\u0085c\u009B[2Jd\u0007") +
                                   TextProp(259, surrogate)));
    const char* const escapedControls = R"("a\u007fb\u0085c\u009b[2Jd\u0007")";
    const char* const escapedSurrogate = R"("x\ud800y")";

    const ChildResult text = run({"--prop", "258", "--prop", "259", "controls.qdr"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find(std::string("  prop 258   text      ") + escapedControls + "\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find(std::string("  prop 259   text      ") + escapedSurrogate + "\n"),
              std::string::npos)
        << text.out;

    const ChildResult asJson = run({"--json", "--all", "controls.qdr"});
    EXPECT_EQ(asJson.status, 0) << asJson.err;
    EXPECT_NE(asJson.out.find(std::string(R"({"id":258,"kind":"text","value":)") +
                              escapedControls + "}"),
              std::string::npos)
        << asJson.out;
    EXPECT_NE(asJson.out.find(std::string(R"({"id":259,"kind":"text","value":)") +
                              escapedSurrogate + "}"),
              std::string::npos)
        << asJson.out;

    for (const std::string* out : {&text.out, &asJson.out}) {
        for (const std::string raw : {"\x7F", "\x07", "\xC2\x85", "\xC2\x9B", "\xED\xA0\x80"})
            EXPECT_EQ(out->find(raw), std::string::npos) << *out;
    }
}

// Only what begins with '-' is an option, on every platform: "/json" is a file, and so is an
// absolute POSIX name.
TEST_F(Qdrinfo, TakesAnArgumentThatBeginsWithASlashForAPath) {
    const ChildResult result = run({"/json", "/all", "samples/marlin.qdr"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "qdrinfo: cannot open '/json': No such file or directory\n"
                          "qdrinfo: cannot open '/all': No such file or directory\n");
    EXPECT_EQ(result.out.substr(0, std::string("samples/marlin.qdr\n").size()),
              "samples/marlin.qdr\n");
#ifndef _WIN32
    const std::string absolute = (work_ / "samples" / "forgemont.qdr").string();
    const ChildResult read = run({"--json", absolute});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(JsonLines(read.out).at(0).at("path"), absolute);
#endif
}

// --files-from reads the files named in a list after the FILE arguments, as files (never walked,
// also with -r), one per line or, with -0, each ended by a NUL; a list that cannot be read is a
// usage error.
TEST_F(Qdrinfo, ReadsTheFilesNamedInAList) {
    copySample("marlin.qdr", "with space.qdr");
    writeText("lines.txt", "samples/forgemont.qdr\r\n\nmissing.qdr\nwith space.qdr");
    writeText("names.nul", std::string("with space.qdr\0samples/forgemont.qdr\0", 38));
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> paths;
        std::string err;
    };
    const std::string missing = "qdrinfo: cannot open 'missing.qdr': No such file or directory\n";
    const Case cases[] = {
        {{"--files-from", "lines.txt", "samples/older.qdr"},
         1,
         {"samples/older.qdr", "samples/forgemont.qdr", "missing.qdr", "with space.qdr"},
         missing + "qdrinfo: 4 files: 3 read (1 Forgemont, 1 Marlin, 1 not a drawing), "
                   "1 unreadable\n"},
        {{"-0", "--files-from", "names.nul", "-r"},
         0,
         {"with space.qdr", "samples/forgemont.qdr"},
         "qdrinfo: 2 files: 2 read (1 Forgemont, 1 Marlin, 0 not drawings), 0 unreadable\n"},
        {{"--files-from", "nolist.txt"},
         2,
         {},
         "qdrinfo: cannot read the list of files 'nolist.txt': No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.at(1));
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--json");
        const ChildResult result = run(arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        std::vector<std::string> paths;
        for (const json& line : JsonLines(result.out))
            paths.push_back(line.at("path"));
        EXPECT_EQ(paths, c.paths);
    }
    const ChildResult alone = run({"-0", "samples/forgemont.qdr"});
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.out, "");
}

#ifndef _WIN32
// Every entry with the drawing extension is answered once: a pipe, a socket, a broken or looping
// link and a link to a folder with the system's reason, a link to a drawing as the drawing. A
// broken link without the extension hides no drawing and is left out.
TEST_F(Qdrinfo, RecursionReportsEveryEntryWithTheDrawingExtension) {
    copySample("forgemont.qdr", "tree/a.qdr");
    copySample("marlin.qdr", "tree/sub/z.qdr");
    const fs::path tree = work_ / "tree";
    ASSERT_EQ(::mkfifo((tree / "b-pipe.qdr").c_str(), 0600), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Bound by a name relative to the work folder, which fits the address whatever the folder.
    const std::string socketName = "tree/c-socket.qdr";
    const fs::path current = fs::current_path();
    fs::current_path(work_);
    std::copy(socketName.begin(), socketName.end(), address.sun_path);
    const int bound = ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    fs::current_path(current);
    ASSERT_EQ(bound, 0);
    fs::create_symlink("nowhere.qdr", tree / "d-dangling.qdr");
    fs::create_symlink("e-loop.qdr", tree / "e-loop.qdr");
    fs::create_symlink("sub", tree / "f-folder.qdr");
    fs::create_symlink("a.qdr", tree / "g-linked.qdr");
    fs::create_symlink("nowhere", tree / "notes");

    const ChildResult result = run({"--json", "-r", "tree"});
    ::close(listener);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "qdrinfo: cannot open 'tree/b-pipe.qdr': not a regular file\n"
              "qdrinfo: cannot open 'tree/c-socket.qdr': not a regular file\n"
              "qdrinfo: cannot open 'tree/d-dangling.qdr': No such file or directory\n"
              "qdrinfo: cannot open 'tree/e-loop.qdr': Too many levels of symbolic links\n"
              "qdrinfo: 'tree/f-folder.qdr' is a link to a folder, which -r does not follow\n"
              "qdrinfo: 8 files: 3 read (2 Forgemont, 1 Marlin, 0 not drawings), "
              "5 unreadable\n");
    std::vector<std::string> paths;
    for (const json& line : JsonLines(result.out))
        paths.push_back(line.at("path"));
    EXPECT_EQ(paths, (std::vector<std::string>{
                         "tree/a.qdr", "tree/b-pipe.qdr", "tree/c-socket.qdr",
                         "tree/d-dangling.qdr", "tree/e-loop.qdr", "tree/f-folder.qdr",
                         "tree/g-linked.qdr", "tree/sub/z.qdr"}));
}

// "-" is standard input, a file as well as a pipe; a name may hold a line break there with -0.
TEST_F(Qdrinfo, ReadsTheListFromStandardInput) {
    copySample("marlin.qdr", "new\nline.qdr");
    writeText("names.nul", std::string("new\nline.qdr\0samples/forgemont.qdr", 35));
    const std::vector<std::string> arguments = {"--json", "-0", "--files-from", "-"};
    const ChildResult fromFile = runRedirected("<names.nul", arguments);
    std::vector<std::string> piped = {"-c", "cat names.nul | \"$0\" \"$@\"", Tool().string()};
    piped.insert(piped.end(), arguments.begin(), arguments.end());
    const ChildResult fromPipe = RunTool("/bin/sh", piped, work_);
    for (const ChildResult* result : {&fromFile, &fromPipe}) {
        EXPECT_EQ(result->status, 0) << result->err;
        std::vector<std::string> paths;
        for (const json& line : JsonLines(result->out))
            paths.push_back(line.at("path"));
        // The name is shown with its line break as a byte escape; the file behind it was read.
        EXPECT_EQ(paths, (std::vector<std::string>{"new\\x0Aline.qdr", "samples/forgemont.qdr"}));
    }
}

// A failed write ends the run with its own message and status, whatever the output: no file after
// it is read, so the missing file at the end is never reached.
TEST_F(Qdrinfo, EndsWithAMessageWhenStandardOutputFails) {
    for (int i = 0; i < 300; ++i)
        copySample("forgemont.qdr", "many/" + std::to_string(i) + ".qdr");
    const std::vector<std::vector<std::string>> runs = {
        {"--help"},
        {"--version"},
        {"-r", "many", "gone.qdr"},
        {"--json", "-j", "4", "-r", "many", "gone.qdr"},
    };
    for (const std::vector<std::string>& arguments : runs) {
        SCOPED_TRACE(arguments.front());
        const ChildResult result = runRedirected(">/dev/full", arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "qdrinfo: cannot write standard output\n");
    }
}

// When descriptors run out, a file that could not be opened is unreadable with the system's
// reason, never counted as no drawing.
TEST_F(Qdrinfo, CountsAFileThatRanOutOfDescriptorsAsUnreadable) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's runtime needs descriptors of its own in the tool";
#endif
    for (int i = 0; i < 400; ++i)
        copySample("forgemont.qdr", "many/" + std::to_string(i) + ".qdr");
    // Standard input, output and error, and two more for eight threads at once.
    std::vector<std::string> limited = {"-c", "ulimit -n 5; exec \"$0\" \"$@\"",
                                        Tool().string(), "--json", "-j", "8", "-r", "many"};
    const ChildResult result = RunTool("/bin/sh", limited, work_);
    const std::vector<json> lines = JsonLines(result.out);
    ASSERT_EQ(lines.size(), 400u) << result.err;
    std::size_t unreadable = 0;
    for (const json& line : lines) {
        if (line.at("readable") == false) {
            ++unreadable;
            EXPECT_NE(line.at("error").get<std::string>().find(": Too many open files"),
                      std::string::npos)
                << line;
        } else {
            EXPECT_EQ(line.at("drawing"), true) << line;
        }
    }
    EXPECT_EQ(result.status, unreadable == 0 ? 0 : 1);
}
#endif

} // namespace
