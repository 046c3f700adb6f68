// Report.h - qdrinfo's output: the aligned text for people, JSON Lines for scripts, the summary.
#ifndef PTIOLITE_QDRINFO_REPORT_H
#define PTIOLITE_QDRINFO_REPORT_H

#include "qdrinfo/Answers.h"

#include <cstdint>
#include <string>

namespace qdrinfo {

// The block of lines for one readable file, ending in an empty line; empty for an unreadable one,
// whose problem goes to standard error instead.
std::string TextReport(const FileAnswers& answers);

// The JSON object for one file on one line, ending in "\n". The fields are described in
// README.md; texts that are not valid UTF-16 have U+FFFD in place of their lone surrogates.
std::string JsonReport(const FileAnswers& answers);

// A time in seconds since 1970-01-01 00:00:00 UTC as "YYYY-MM-DDThh:mm:ssZ"; empty for -1, the
// value the library stores for a time it cannot represent.
std::string UtcText(std::int64_t seconds);

// The counts of the summary.
struct Tally {
    std::uint64_t files = 0;
    std::uint64_t read = 0;
    std::uint64_t forgemont = 0;
    std::uint64_t marlin = 0;
    std::uint64_t notDrawings = 0;
    std::uint64_t unreadable = 0;

    void add(const FileAnswers& answers);
    // "6 files: 5 read (2 Forgemont, 1 Marlin, 2 not drawings), 1 unreadable"
    std::string text() const;
    // 0 when every file was read as a drawing, 1 otherwise.
    int exitStatus() const { return notDrawings == 0 && unreadable == 0 ? 0 : 1; }
};

} // namespace qdrinfo

#endif // PTIOLITE_QDRINFO_REPORT_H
