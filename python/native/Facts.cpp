// Facts.cpp - reads the facts of files and builds their dicts.
#include "Facts.h"

#include "common/Unicode.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace ptiolite_python {

namespace py = pybind11;
using PtIOLite::PtQdrPropVariant;
using ptiolite_tools::EncodeUtf8;
using ptiolite_tools::LoneSurrogates;
using ptiolite_tools::Printable;
using ptiolite_tools::Quoted;

namespace {

std::string SystemReason(int error) { return std::generic_category().message(error); }

// Why the file cannot be read, in qdrinfo's words (naming it by name); empty when it opens and
// its first byte (if any) can be read. The library answers "no" alike for a file it cannot open and one that is no
// drawing, so the file is tried first.
std::string CheckReadable(const std::string& opened, const std::string& name) {
    const int file = ::open(opened.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return "cannot open " + Quoted(name) + ": " + SystemReason(errno);
    char first = 0;
    ssize_t count = 0;
    do
        count = ::read(file, &first, 1);
    while (count < 0 && errno == EINTR);
    const int readError = errno;
    ::close(file);
    if (count < 0)
        return "cannot read " + Quoted(name) + ": " + SystemReason(readError);
    return {};
}

py::str Text(const PtIOLite::WideChar* text, std::size_t units) {
    // Lone surrogates become U+FFFD, as in qdrinfo's output, so that every text is a valid str.
    const std::string utf8 = EncodeUtf8(text, units, LoneSurrogates::Replace);
    return py::str(utf8);
}

// The kind names of qdrinfo's output.
const char* KindName(std::uint32_t kind) {
    switch (kind) {
    case PtQdrPropVariant::KindString:
        return "text";
    case PtQdrPropVariant::KindInt:
        return "int";
    case PtQdrPropVariant::KindUInt:
        return "uint";
    case PtQdrPropVariant::KindDouble:
        return "double";
    case PtQdrPropVariant::KindBool:
        return "bool";
    case PtQdrPropVariant::KindTime:
        return "datetime";
    default:
        return "unknown";
    }
}

// The value -1 is what the library stores for a time it cannot represent.
constexpr std::int64_t UnrepresentableTime = -1;

py::object TimeValue(std::int64_t seconds) {
    if (seconds == UnrepresentableTime)
        return py::none();
    const py::module_ datetime = py::module_::import("datetime");
    return datetime.attr("datetime").attr("fromtimestamp")(
        seconds, datetime.attr("timezone").attr("utc"));
}

py::dict PropertyDict(const PtIOLite::QdrFileFacts::Property& property) {
    py::dict dict;
    dict["id"] = property.id;
    dict["kind"] = KindName(property.value.kind());
    const py::object value = PropertyValue(property.value);
    dict["value"] = value;
    if (property.value.kind() == PtQdrPropVariant::KindTime)
        dict["utc"] = value.is_none() ? py::object(py::none())
                                      : value.attr("strftime")("%Y-%m-%dT%H:%M:%SZ");
    return dict;
}

} // namespace

py::object PropertyValue(const PtQdrPropVariant& value) {
    switch (value.kind()) {
    case PtQdrPropVariant::KindString:
        return Text(value.getString(),
                    std::char_traits<PtIOLite::WideChar>::length(value.getString()));
    case PtQdrPropVariant::KindInt:
        return py::int_(value.getInt());
    case PtQdrPropVariant::KindUInt:
        return py::int_(value.getUInt());
    case PtQdrPropVariant::KindDouble:
        return py::float_(value.getDouble());
    case PtQdrPropVariant::KindBool:
        return py::bool_(value.getBool());
    case PtQdrPropVariant::KindTime:
        return TimeValue(value.getTime());
    default:
        return py::none();
    }
}

py::str Text(const PtIOLite::WideString& text) { return Text(text.data(), text.size()); }

std::vector<FileAnswer> ReadAnswers(const std::vector<FileToRead>& inputs) {
    std::vector<FileAnswer> answers(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const FileToRead& input = inputs[i];
        FileAnswer& answer = answers[i];
        answer.name = input.name;
        answer.problem =
            input.problem.empty() ? CheckReadable(input.opened, input.name) : input.problem;
        if (answer.problem.empty())
            PtIOLite::GetQdrFileFacts(input.libraryPath.c_str(), answer.facts);
    }
    return answers;
}

py::dict FactsDict(const FileAnswer& answer) {
    py::dict dict;
    dict["path"] = Printable(answer.name);
    dict["readable"] = answer.problem.empty();
    if (!answer.problem.empty()) {
        dict["error"] = answer.problem;
        return dict;
    }
    const PtIOLite::QdrFileFacts& facts = answer.facts;
    dict["extension"] = facts.extension;
    // Anything the library found: a Forgemont or Marlin answer, a file version or a property.
    dict["drawing"] = facts.forgemont || facts.marlin || facts.fileVersion ||
                      !facts.forgemontProperties.empty();
    dict["forgemont"] = facts.forgemont;
    if (facts.fileVersion) {
        py::dict version;
        version["text"] = Text(facts.versionText);
        version["major"] = facts.major;
        version["minor"] = facts.minor;
        dict["version"] = version;
    } else {
        dict["version"] = py::none();
    }
    dict["marlin"] = facts.marlin;
    // The marker and the pair are those of a Marlin drawing; a pair in a file without a marker
    // is not reported.
    dict["marlin_marker"] = facts.marlin ? py::object(Text(facts.marlinMarker)) : py::none();
    if (facts.marlin && facts.marlinPairWritten) {
        py::list pair;
        pair.append(facts.beforeDot);
        pair.append(facts.afterDot);
        dict["marlin_pair"] = pair;
    } else {
        dict["marlin_pair"] = py::none();
    }
    py::list properties;
    for (const PtIOLite::QdrFileFacts::Property& property : facts.forgemontProperties)
        properties.append(PropertyDict(property));
    dict["props"] = properties;
    return dict;
}

} // namespace ptiolite_python
