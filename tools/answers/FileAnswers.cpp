// FileAnswers.cpp - asks the library about one file: one facts query reads it once.
#include "answers/FileAnswers.h"

#include "common/Unicode.h"
#include "common/Platform.h"

#include <algorithm>
#include <utility>

namespace PtIOLite::Answers {

using Tools::EncodeUtf8;
using Tools::LoneSurrogates;
using Tools::CheckRegularFile;
using Tools::FileCheck;
using Tools::SystemErrorText;
using Tools::Quoted;

namespace {

// Why a file that is no plain file cannot be read, or nothing when it has become one. The name
// opened is the library's, which may lie in another folder than the name shown.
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

// The library's text in UTF-8, in out's room: an ASCII text, as the version and most markers
// are, unit for byte.
void AssignUtf8(std::string& out, const WideString& text) {
    if (!std::all_of(text.begin(), text.end(), [](WideChar unit) { return unit < 0x80; })) {
        out = EncodeUtf8(text, LoneSurrogates::Keep);
        return;
    }
    out.resize(text.size());
    std::transform(text.begin(), text.end(), out.begin(),
                   [](WideChar unit) { return static_cast<char>(unit); });
}

} // namespace

void FileAnswers::reset() {
    name.clear();
    problem.clear();
    extension = false;
    forgemont = false;
    hasVersion = false;
    versionText.clear();
    major = 0;
    minor = 0;
    marlin = false;
    marlinMarker.clear();
    hasMarlinPair = false;
    beforeDot = 0;
    afterDot = 0;
    properties.clear();
    reason = PTIOLITE_REASON_READ_WHOLE;
    reasonOffset = 0;
    reasonEntry = 0;
}

bool FileAnswers::drawing() const {
    if (forgemont || marlin || hasVersion)
        return true;
    for (const PropertyAnswer& property : properties)
        if (property.found)
            return true;
    return false;
}

FileAnswers AskFile(const Input& input, const PropertyRequest& request) {
    QdrFileFacts facts;
    return AskFile(input, request, facts);
}

FileAnswers AskFile(const Input& input, const PropertyRequest& request, QdrFileFacts& facts) {
    FileAnswers answers;
    AskFile(input, request, facts, answers);
    return answers;
}

void AskFile(const Input& input, const PropertyRequest& request, QdrFileFacts& facts,
             FileAnswers& answers) {
    if (!input.problem.empty()) {
        answers.reset();
        answers.name = input.name;
        answers.problem = input.problem;
        answers.reason = input.reason;
        return;
    }
    ReadFacts(input, facts);
    AnswersOf(input, request, facts, answers);
}

FileAnswers AnswersOf(const Input& input, const PropertyRequest& request, QdrFileFacts& facts) {
    FileAnswers answers;
    AnswersOf(input, request, facts, answers);
    return answers;
}

void AnswersOf(const Input& input, const PropertyRequest& request, QdrFileFacts& facts,
               FileAnswers& answers) {
    const std::vector<std::uint32_t>& propertyIds = request.ids;
    answers.reset();
    answers.name = input.name;
    answers.reason = facts.reason;
    answers.reasonOffset = facts.reasonOffset;
    answers.reasonEntry = facts.reasonEntry;
    // A file that could not be opened or read is unreadable, never "not a drawing": the facts
    // say why in the system's words.
    switch (facts.reason) {
    case PTIOLITE_REASON_NOT_OPENED:
        answers.problem =
            "cannot open " + Quoted(input.name) + ": " + SystemErrorText(facts.systemError);
        return;
    case PTIOLITE_REASON_READ_FAILED:
        answers.problem =
            "cannot read " + Quoted(input.name) + ": " + SystemErrorText(facts.systemError);
        return;
    case PTIOLITE_REASON_NOT_A_FILE:
        // Whether it is a folder, which a person names by mistake, is worth the look.
        answers.problem = ReadProblem(input);
        if (answers.readable())  // it became a plain file since
            answers.problem = "cannot open " + Quoted(input.name) + ": not a regular file";
        return;
    default:
        break;
    }

    answers.extension = facts.extension;
    answers.forgemont = facts.forgemont;
    answers.hasVersion = facts.fileVersion;
    if (answers.hasVersion) {
        // major and minor are written on some failures too; they are no answer then.
        AssignUtf8(answers.versionText, facts.versionText);
        answers.major = facts.major;
        answers.minor = facts.minor;
    }

    // The pair of a file without a marker is not reported.
    answers.marlin = facts.marlin;
    if (answers.marlin) {
        AssignUtf8(answers.marlinMarker, facts.marlinMarker);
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
}

} // namespace PtIOLite::Answers
