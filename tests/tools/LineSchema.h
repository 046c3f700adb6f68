// LineSchema.h - the JSON lines that the tests read from qdrinfo, kept to be checked against the
// line's schema when a suite ends.
#ifndef PTIOLITE_TESTS_TOOLS_LINESCHEMA_H
#define PTIOLITE_TESTS_TOOLS_LINESCHEMA_H

#include "ToolRun.h"
#include "fixture/TempFolder.h"
#include "support/TimeZone.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace PtIOLite::TestSupport {

// Every JSON line the tests read, checked against the line's schema when the suite ends.
inline std::vector<std::string>& LinesRead() {
    static std::vector<std::string> lines;
    return lines;
}

// Keeps each line of a child's standard output for the check.
inline void KeepLines(const std::string& out) {
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);)
        LinesRead().push_back(line);
}

// The schema's checker is Python's jsonschema, given all lines of the suite at once.
inline void CheckLinesReadAgainstTheSchema() {
#ifdef PTIOLITE_SCHEMA_PYTHON
    if (LinesRead().empty())
        return;
    const PtIOLite::Fixture::TempFolder folder;
    std::string all;
    for (const std::string& line : LinesRead())
        all += line + "\n";
    folder.write("lines.jsonl", PtIOLite::Fixture::Bytes(all.begin(), all.end()));
    const char* const check =
        "import json, sys, jsonschema\n"
        "schema = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "validator = jsonschema.Draft202012Validator(schema)\n"
        "bad = [(line, error.message) for line in open(sys.argv[2], encoding='utf-8')\n"
        "       for error in validator.iter_errors(json.loads(line))]\n"
        "for line, message in bad: print(message, 'in', line.strip())\n"
        "sys.exit(1 if bad else 0)\n";
    const ChildResult checked =
        RunTool(PTIOLITE_SCHEMA_PYTHON,
                {"-c", check, PTIOLITE_LINE_SCHEMA, (folder.path() / "lines.jsonl").string()},
                folder.path());
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    LinesRead().clear();
#endif
}

// A suite of qdrinfo runs: the library reads the sample's date-time as local time, in the zone
// that the tool inherits from the test, so the suite runs in UTC, whose answers the tests expect;
// every JSON line the suite read is checked against the schema at its end.
class ToolSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zone_ = std::make_unique<ScopedTimeZone>("UTC"); }
    static void TearDownTestSuite() {
        zone_.reset();
        CheckLinesReadAgainstTheSchema();
    }

private:
    static inline std::unique_ptr<ScopedTimeZone> zone_;
};

} // namespace PtIOLite::TestSupport

#endif // PTIOLITE_TESTS_TOOLS_LINESCHEMA_H
