// Answers.h - what the library answers about one file, read once through its facts query.
#ifndef PTIOLITE_QDRINFO_ANSWERS_H
#define PTIOLITE_QDRINFO_ANSWERS_H

#include "qdrinfo/Inputs.h"

#include <PtIOLite.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qdrinfo {

// One --prop answer: found is the result of GetForgemontAppInfoProperty, value what it gave.
struct PropertyAnswer {
    std::uint32_t id = 0;
    bool found = false;
    PtIOLite::PtQdrPropVariant value;
};

struct FileAnswers {
    std::string name;
    // Empty when the file was read; otherwise why not (without "qdrinfo: "), and nothing below
    // was asked.
    std::string problem;

    bool extension = false;  // IsPlotraneExtension
    bool forgemont = false;  // IsForgemontQdrFile

    bool hasVersion = false;  // GetForgemontFileVersion
    std::string versionText;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;

    bool marlin = false;  // IsMarlinQdrFile
    std::string marlinMarker;
    bool hasMarlinPair = false;  // only for a Marlin drawing
    std::int32_t beforeDot = 0;
    std::int32_t afterDot = 0;

    // In the order the ids were given, then with --all the Forgemont set's other properties.
    std::vector<PropertyAnswer> properties;

    bool readable() const { return problem.empty(); }
    // A file counts as a drawing when the library found anything in it: an application-
    // information block with a Forgemont or Marlin answer, a file version or a property asked for
    // (with --all, any Forgemont property).
    bool drawing() const;
};

// Asks the library about the file, and for a file whose header it could not read opens the file
// itself to tell an unreadable file from one that is no drawing. The properties are those of
// propertyIds in their order, then with allProperties every other property of the Forgemont set
// in the order in which the set's text first holds them. Never fails otherwise; the library's
// allocation failures pass through.
FileAnswers AskFile(const Input& input, const std::vector<std::uint32_t>& propertyIds,
                    bool allProperties);

} // namespace qdrinfo

#endif // PTIOLITE_QDRINFO_ANSWERS_H
