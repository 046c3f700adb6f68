// FileAnswers.cpp - asks the library about one file: one facts query reads it once.
#include "answers/FileAnswers.h"

#include "common/Unicode.h"
#include "common/Platform.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace PtIOLite::Answers {

using Tools::EncodeUtf8;
using Tools::LoneSurrogates;
using Tools::CheckRegularFile;
using Tools::FileCheck;
using Tools::Quoted;

namespace {

// Why a file that the library could not read is unreadable, or nothing when it can be read and
// the library's "no" means that it holds no drawing. The name opened is the library's, which may
// lie in another folder than the name shown.
std::string ReadProblem(const Input& input) {
    const FileCheck check = CheckRegularFile(input.nameToOpen());
    switch (check.outcome) {
    case FileCheck::Folder:
        return Quoted(input.name) + " is a folder; use -r to read folders";
    case FileCheck::CannotOpen:
        return "cannot open " + Quoted(input.name) + ": " + check.reason;
    case FileCheck::CannotRead:
        return "cannot read " + Quoted(input.name) + ": " + check.reason;
    default:
        return {};
    }
}

// Versions from this ordinal on carry an application-information block.
constexpr std::int32_t FirstVersionWithBlock = 4;

// How often the library reads a file whose reading stopped short while the tool's own look finds
// it readable: the first reading and two more.
constexpr int ReadingRounds = 3;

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
    if (!input.problem.empty()) {
        FileAnswers answers;
        answers.name = input.name;
        answers.problem = input.problem;
        return answers;
    }
    const WideString path = LibraryPath(input);
    QdrFileFacts facts;
    const auto read = [&](QdrFileFacts& into) { GetQdrFileFacts(path.c_str(), into); };
    read(facts);
    return AnswersOf(input, request, facts, read);
}

FileAnswers AnswersOf(const Input& input, const PropertyRequest& request, QdrFileFacts& facts,
                      const std::function<void(QdrFileFacts&)>& readAgain) {
    const std::vector<std::uint32_t>& propertyIds = request.ids;
    FileAnswers answers;
    answers.name = input.name;
    // The library says "no" alike for a file that it could not open or read and for one that
    // holds no drawing. Where it did not read the header, or did not read the block of a version
    // that has one, the file is opened once more for the reason: a failed open or read (a
    // descriptor limit reached between the two reads, a file that is no regular file) is that
    // file's error, never "not a drawing". A file that opens and reads here is read by the
    // library again, since what failed before (descriptors that ran out while other threads
    // held them) may pass now, up to ReadingRounds times in all; a damaged block stays a file
    // without a drawing.
    const auto incomplete = [&] {
        return !facts.opened || (facts.version >= FirstVersionWithBlock && !facts.blockRead);
    };
    for (int round = 1; incomplete(); ++round) {
        answers.problem = ReadProblem(input);
        if (!answers.readable())
            return answers;
        if (!readAgain || round == ReadingRounds)
            break;
        readAgain(facts);
    }

    answers.extension = facts.extension;
    answers.forgemont = facts.forgemont;
    answers.hasVersion = facts.fileVersion;
    if (answers.hasVersion) {
        // major and minor are written on some failures too; they are no answer then.
        answers.versionText = EncodeUtf8(facts.versionText, LoneSurrogates::Keep);
        answers.major = facts.major;
        answers.minor = facts.minor;
    }

    // The pair of a file without a marker is not reported.
    answers.marlin = facts.marlin;
    if (answers.marlin) {
        answers.marlinMarker = EncodeUtf8(facts.marlinMarker, LoneSurrogates::Keep);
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
