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

    bool hasVersion = false;  // GetForgemontFileVersion
    std::string versionText;  // UTF-8
    std::uint32_t major = 0;
    std::uint32_t minor = 0;

    bool marlin = false;  // IsMarlinQdrFile
    std::string marlinMarker;  // UTF-8
    bool hasMarlinPair = false;  // only for a Marlin drawing
    std::int32_t beforeDot = 0;
    std::int32_t afterDot = 0;

    // In the order the ids were given, then with every property asked for the Forgemont set's
    // other properties.
    std::vector<PropertyAnswer> properties;

    bool readable() const { return problem.empty(); }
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

// Asks the library about the input, and for a file whose header it could not read opens the file
// itself to tell an unreadable file from one that is no drawing. An input with a problem is
// answered with that problem and is not read. Never fails otherwise; the library's allocation
// failures pass through.
FileAnswers AskFile(const Input& input, const PropertyRequest& request);

} // namespace PtIOLite::Answers

#endif // PTIOLITE_ANSWERS_FILEANSWERS_H
