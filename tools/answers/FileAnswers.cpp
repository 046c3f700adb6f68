// FileAnswers.cpp - asks the library about one file: one facts query reads it once.
#include "answers/FileAnswers.h"

#include "common/Unicode.h"
#include "common/Platform.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>
#include <utility>

namespace PtIOLite::Answers {

using Tools::EncodeUtf8;
using Tools::LoneSurrogates;
using Tools::NativePath;
using Tools::Quoted;

namespace {

std::string SystemReason(int error) {
    return error != 0 ? std::generic_category().message(error) : "the system gave no reason";
}

// The library answers "no" alike for a file it cannot open or read and for one that is no drawing,
// so for a file whose header it did not read the tool opens the file itself and reads one byte,
// for the system's reason; an empty file is readable.
std::string CheckReadable(const Input& input) {
    errno = 0;
    // The name opened is the library's, which may lie in another folder than the name shown.
    std::ifstream file(NativePath(EncodeUtf8(input.libraryPath, LoneSurrogates::Keep)),
                       std::ios::binary);
    if (!file.is_open())
        return "cannot open " + Quoted(input.name) + ": " + SystemReason(errno);
    char first = 0;
    errno = 0;
    file.read(&first, 1);
    if (file.bad())
        return "cannot read " + Quoted(input.name) + ": " + SystemReason(errno);
    return {};
}

// A copy of the value: the variant owns its text and cannot be copied itself.
PtQdrPropVariant CopyOf(const PtQdrPropVariant& value) {
    PtQdrPropVariant copy;
    switch (value.kind()) {
    case PtQdrPropVariant::KindDouble: copy.setDouble(value.getDouble()); break;
    case PtQdrPropVariant::KindBool: copy.setBool(value.getBool()); break;
    case PtQdrPropVariant::KindInt: copy.setInt(value.getInt()); break;
    case PtQdrPropVariant::KindUInt: copy.setUInt(value.getUInt()); break;
    case PtQdrPropVariant::KindTime: copy.setTime(value.getTime()); break;
    case PtQdrPropVariant::KindString: copy.setString(value.getString()); break;
    default: break;
    }
    return copy;
}

// The answer of GetForgemontAppInfoProperty for one id: found exactly when the facts list it,
// with the value they list.
PropertyAnswer AnswerFor(std::uint32_t id, const QdrFileFacts& facts) {
    PropertyAnswer answer;
    answer.id = id;
    for (const QdrFileFacts::Property& property : facts.forgemontProperties) {
        if (property.id == id) {
            answer.found = true;
            answer.value = CopyOf(property.value);
            break;
        }
    }
    return answer;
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

FileAnswers AskFile(const Input& input, const PropertyRequest& request) {
    const std::vector<std::uint32_t>& propertyIds = request.ids;
    FileAnswers answers;
    answers.name = input.name;
    if (!input.problem.empty()) {
        answers.problem = input.problem;
        return answers;
    }

    QdrFileFacts facts;
    GetQdrFileFacts(input.libraryPath.c_str(), facts);
    // A file whose header the library read is readable; for any other the tool's own open tells
    // an unreadable file from one that is no drawing, and gives the system's reason.
    if (!facts.opened) {
        answers.problem = CheckReadable(input);
        if (!answers.readable())
            return answers;
    }

    answers.extension = facts.extension;
    answers.forgemont = facts.forgemont;
    answers.hasVersion = facts.fileVersion;
    if (answers.hasVersion) {
        // major and minor are written on some failures too; they are no answer then.
        answers.versionText = EncodeUtf8(facts.versionText, LoneSurrogates::Replace);
        answers.major = facts.major;
        answers.minor = facts.minor;
    }

    // The pair of a file without a marker is not reported.
    answers.marlin = facts.marlin;
    if (answers.marlin) {
        answers.marlinMarker = EncodeUtf8(facts.marlinMarker, LoneSurrogates::Replace);
        answers.hasMarlinPair = facts.marlinPairWritten;
        answers.beforeDot = facts.beforeDot;
        answers.afterDot = facts.afterDot;
    }

    answers.properties.reserve(propertyIds.size());
    for (const std::uint32_t id : propertyIds)
        answers.properties.push_back(AnswerFor(id, facts));
    if (request.all) {
        for (QdrFileFacts::Property& property : facts.forgemontProperties) {
            if (std::find(propertyIds.begin(), propertyIds.end(), property.id) != propertyIds.end())
                continue;
            PropertyAnswer answer;
            answer.id = property.id;
            answer.found = true;
            answer.value = std::move(property.value);
            answers.properties.push_back(std::move(answer));
        }
    }
    return answers;
}

} // namespace PtIOLite::Answers
