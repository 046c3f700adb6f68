// FileAnswers.h - what the library answers about one file, read once through its facts query, and
// the rule that tells a drawing from a file that is none.
#ifndef PTIOLITE_ANSWERS_FILEANSWERS_H
#define PTIOLITE_ANSWERS_FILEANSWERS_H

#include "answers/Inputs.h"

#include <PtIOLite.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PtIOLite::Answers {

// One property answer: found is the result of GetForgemontAppInfoProperty, value what it gave.
struct PropertyAnswer {
    std::uint32_t id = 0;
    bool found = false;
    PtQdrPropVariant value;
};

struct FileAnswers {
    std::string name;
    // Empty when the file was read; otherwise why not (without "qdrinfo: "), and nothing below
    // was asked.
    std::string problem;

    bool extension = false;  // IsPlotraneExtension
    bool forgemont = false;  // IsForgemontQdrFile

    // The library's texts are in UTF-8, a lone surrogate kept as its own three bytes
    // (Tools::LoneSurrogates::Keep): the writers show it as what it is.
    bool hasVersion = false;  // GetForgemontFileVersion
    std::string versionText;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;

    bool marlin = false;  // IsMarlinQdrFile
    std::string marlinMarker;
    bool hasMarlinPair = false;  // only for a Marlin drawing
    std::int32_t beforeDot = 0;
    std::int32_t afterDot = 0;

    // In the order the ids were given, then with every property asked for the Forgemont set's
    // other properties.
    std::vector<PropertyAnswer> properties;

    // Why the answers are what they are (PtIOLiteReasons.h): the library's reason, or that of the
    // problem of a file that was not read; the byte offset where the reason has one, and the
    // entry of a cut entry.
    std::int32_t reason = PTIOLITE_REASON_READ_WHOLE;
    std::uint64_t reasonOffset = 0;
    std::uint32_t reasonEntry = 0;

    bool readable() const { return problem.empty(); }
    // Every answer as a new object has it, keeping the room of the texts and the list, so that
    // one object answers file after file without allocating anew. A field added above is reset
    // here too.
    void reset();
    // A file counts as a drawing when the library found anything in it: an application-
    // information block with a Forgemont or Marlin answer, a file version or a property asked for
    // (with every property asked for, any Forgemont property).
    bool drawing() const;
};

// Which properties to answer for: those of ids in their order, then with all every other
// property of the Forgemont set in the order in which the set's text first holds them.
struct PropertyRequest {
    std::vector<std::uint32_t> ids;
    bool all = false;
};

// Asks the library about the input through one facts query, and gives AnswersOf them. An input
// with a problem is answered with that problem and is not read. Never fails otherwise; the
// library's allocation failures pass through.
FileAnswers AskFile(const Input& input, const PropertyRequest& request);

// AskFile, reading into the caller's facts, which keep what the answers leave out (the set
// GUIDs); they are untouched for an input with a problem.
FileAnswers AskFile(const Input& input, const PropertyRequest& request, QdrFileFacts& facts);

// AskFile into answers (reset first), keeping their room and that of the facts: a scan that
// keeps one of each per job answers a file without an allocation of its own.
void AskFile(const Input& input, const PropertyRequest& request, QdrFileFacts& facts,
             FileAnswers& answers);

// The answers that the facts of the input give. A file that the library could not open or read
// is unreadable, with the system's reason that the facts carry; one that is no plain file is
// looked at once more, without blocking, to say whether it is a folder. The facts' texts and
// values are moved out.
FileAnswers AnswersOf(const Input& input, const PropertyRequest& request, QdrFileFacts& facts);
// AnswersOf into answers (reset first), keeping their room.
void AnswersOf(const Input& input, const PropertyRequest& request, QdrFileFacts& facts,
               FileAnswers& answers);

} // namespace PtIOLite::Answers

#endif // PTIOLITE_ANSWERS_FILEANSWERS_H
