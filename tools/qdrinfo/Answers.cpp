// Answers.cpp - asks the library's exported queries about one file.
#include "qdrinfo/Answers.h"

#include "common/Unicode.h"
#include "common/Platform.h"

#include <cerrno>
#include <climits>
#include <fstream>
#include <system_error>

namespace qdrinfo {

using ptiolite_tools::EncodeUtf8;
using ptiolite_tools::LoneSurrogates;
using ptiolite_tools::NativePath;
using ptiolite_tools::Quoted;

namespace {

std::string SystemReason(int error) {
    return error != 0 ? std::generic_category().message(error) : "the system gave no reason";
}

// The library answers "no" alike for a file it cannot open and for one that is no drawing, so the
// tool opens the file itself first and reads one byte; an empty file is readable.
std::string CheckReadable(const Input& input) {
    errno = 0;
    std::ifstream file(NativePath(input.name), std::ios::binary);
    if (!file.is_open())
        return "cannot open " + Quoted(input.name) + ": " + SystemReason(errno);
    char first = 0;
    errno = 0;
    file.read(&first, 1);
    if (file.bad())
        return "cannot read " + Quoted(input.name) + ": " + SystemReason(errno);
    return {};
}

// The Marlin number pair, written by IsMarlinQdrFile only when the file holds one. Every pair of
// numbers can be stored, so a single sentinel cannot tell "not written" from "written"; a second
// call with another sentinel settles the rare case in which the first one came back unchanged.
void AskMarlin(const PtIOLite::WideChar* path, FileAnswers& answers) {
    PtIOLite::WideString marker;
    std::int32_t beforeDot = INT_MIN;
    std::int32_t afterDot = INT_MIN;
    answers.marlin = PtIOLite::IsMarlinQdrFile(path, marker, beforeDot, afterDot);
    if (!answers.marlin)
        return;  // the pair of a file without a marker is not reported
    answers.marlinMarker = EncodeUtf8(marker, LoneSurrogates::Replace);
    if (beforeDot == INT_MIN && afterDot == INT_MIN) {
        beforeDot = 0;
        afterDot = 0;
        PtIOLite::IsMarlinQdrFile(path, marker, beforeDot, afterDot);
        if (beforeDot == 0 && afterDot == 0)
            return;
    }
    answers.hasMarlinPair = true;
    answers.beforeDot = beforeDot;
    answers.afterDot = afterDot;
}

} // namespace

bool FileAnswers::drawing() const {
    if (forgemont || marlin || hasVersion)
        return true;
    for (const PropertyAnswer& property : properties)
        if (property.found)
            return true;
    return false;
}

FileAnswers AskFile(const Input& input, const std::vector<std::uint32_t>& propertyIds) {
    FileAnswers answers;
    answers.name = input.name;
    answers.problem = input.problem.empty() ? CheckReadable(input) : input.problem;
    if (!answers.readable())
        return answers;

    const PtIOLite::WideChar* path = input.libraryPath.c_str();
    answers.extension = PtIOLite::IsPlotraneExtension(path);
    answers.forgemont = PtIOLite::IsForgemontQdrFile(path);

    PtIOLite::WideString versionText;
    answers.hasVersion =
        PtIOLite::GetForgemontFileVersion(path, answers.major, answers.minor, versionText);
    if (answers.hasVersion) {
        answers.versionText = EncodeUtf8(versionText, LoneSurrogates::Replace);
    } else {
        answers.major = 0;  // written even on some failures; not an answer then
        answers.minor = 0;
    }

    AskMarlin(path, answers);

    answers.properties.resize(propertyIds.size());
    for (std::size_t i = 0; i < propertyIds.size(); ++i) {
        PropertyAnswer& property = answers.properties[i];
        property.id = propertyIds[i];
        property.found = PtIOLite::GetForgemontAppInfoProperty(path, property.id, property.value);
    }
    return answers;
}

} // namespace qdrinfo
