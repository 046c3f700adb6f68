// Summary.h - the counts of a run over many files, its summary line and its exit status, the same
// for every front end.
#ifndef PTIOLITE_ANSWERS_SUMMARY_H
#define PTIOLITE_ANSWERS_SUMMARY_H

#include "answers/FileAnswers.h"

#include <cstdint>
#include <string>

namespace PtIOLite::Answers {

// Exit statuses of the front ends for the files they answered (Tools::ExitUsage and
// Tools::ExitOutputFailure are those of the command line and of an output that fails).
constexpr int ExitAllDrawings = 0;   // every file was read as a drawing
constexpr int ExitSomeNotRead = 1;   // some files were no drawings or unreadable

struct Tally {
    std::uint64_t files = 0;
    std::uint64_t read = 0;
    std::uint64_t forgemont = 0;
    std::uint64_t marlin = 0;
    std::uint64_t notDrawings = 0;
    std::uint64_t unreadable = 0;

    void add(const FileAnswers& answers) {
        add(answers.readable(), answers.forgemont, answers.marlin, answers.drawing());
    }
    // The same from the fields of a file's JSON line.
    void add(bool readable, bool forgemont, bool marlin, bool drawing);
    // The counts of another tally, for instance one file's, made where the file was read.
    void add(const Tally& other);
    // "6 files: 5 read (2 Forgemont, 1 Marlin, 2 not drawings), 1 unreadable"
    std::string text() const;
    int exitStatus() const {
        return notDrawings == 0 && unreadable == 0 ? ExitAllDrawings : ExitSomeNotRead;
    }
};

} // namespace PtIOLite::Answers

#endif // PTIOLITE_ANSWERS_SUMMARY_H
