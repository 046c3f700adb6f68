// Facts.cpp - reads the facts of files and builds their dicts.
#include "Facts.h"

#include "common/Unicode.h"

#include <datetime.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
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
// its first byte (if any) can be read.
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

// The dict keys, made once: a scan builds a dozen dicts for every file it reads.
struct Keys {
    py::object path, readable, error, extension, drawing, forgemont, version, text, major, minor,
        marlin, marlinMarker, marlinPair, props, id, kind, value, utc;
};

py::object Key(const char* name) {
    return py::reinterpret_steal<py::object>(PyUnicode_InternFromString(name));
}

const Keys& DictKeys() {
    // Made on first use under the interpreter lock and kept for the life of the process: released
    // after the interpreter, they would outlive it.
    static const Keys* keys = new Keys{
        Key("path"),    Key("readable"),    Key("error"),       Key("extension"),
        Key("drawing"), Key("forgemont"),   Key("version"),     Key("text"),
        Key("major"),   Key("minor"),       Key("marlin"),      Key("marlin_marker"),
        Key("marlin_pair"), Key("props"),   Key("id"),          Key("kind"),
        Key("value"),   Key("utc")};
    return *keys;
}

void Set(py::dict& dict, const py::object& key, const py::object& value) {
    if (PyDict_SetItem(dict.ptr(), key.ptr(), value.ptr()) != 0)
        throw py::error_already_set();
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

// A time as its UTC calendar fields; false for -1 and for a time the C library cannot split.
bool UtcFields(std::int64_t seconds, std::tm& fields) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    return seconds != UnrepresentableTime && gmtime_r(&time, &fields) != nullptr;
}

py::object TimeValue(std::int64_t seconds) {
    std::tm utc{};
    if (!UtcFields(seconds, utc))
        return py::none();
    if (PyDateTimeAPI == nullptr) {
        PyDateTime_IMPORT;
        if (PyDateTimeAPI == nullptr)
            throw py::error_already_set();
    }
    PyObject* time = PyDateTimeAPI->DateTime_FromDateAndTime(
        utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, 0,
        PyDateTime_TimeZone_UTC, PyDateTimeAPI->DateTimeType);
    if (time == nullptr)
        throw py::error_already_set();
    return py::reinterpret_steal<py::object>(time);
}

// The time in ISO 8601 as qdrinfo writes it, "2024-05-17T09:30:00Z"; None for -1.
py::object UtcText(std::int64_t seconds) {
    std::tm utc{};
    if (!UtcFields(seconds, utc))
        return py::none();
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return py::str(text);
}

py::dict PropertyDict(const PtIOLite::QdrFileFacts::Property& property) {
    const Keys& keys = DictKeys();
    py::dict dict;
    Set(dict, keys.id, py::int_(property.id));
    Set(dict, keys.kind, py::str(KindName(property.value.kind())));
    Set(dict, keys.value, PropertyValue(property.value));
    if (property.value.kind() == PtQdrPropVariant::KindTime)
        Set(dict, keys.utc, UtcText(property.value.getTime()));
    return dict;
}

py::object Pair(std::int32_t beforeDot, std::int32_t afterDot) {
    py::list pair;
    pair.append(beforeDot);
    pair.append(afterDot);
    return std::move(pair);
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
        answer.problem = input.problem;
        if (!answer.problem.empty())
            continue;
        PtIOLite::GetQdrFileFacts(input.libraryPath.c_str(), answer.facts);
        // The library answers "no" alike for a file it cannot open and one that is no drawing:
        // as qdrinfo does, a file whose header it could not read is tried here for the reason.
        if (!answer.facts.opened)
            answer.problem = CheckReadable(input.opened, input.name);
    }
    return answers;
}

py::dict FactsDict(const FileAnswer& answer) {
    const Keys& keys = DictKeys();
    py::dict dict;
    Set(dict, keys.path, py::str(Printable(answer.name)));
    Set(dict, keys.readable, py::bool_(answer.problem.empty()));
    if (!answer.problem.empty()) {
        Set(dict, keys.error, py::str(answer.problem));
        return dict;
    }
    const PtIOLite::QdrFileFacts& facts = answer.facts;
    Set(dict, keys.extension, py::bool_(facts.extension));
    // Anything the library found: a Forgemont or Marlin answer, a file version or a property.
    Set(dict, keys.drawing, py::bool_(facts.forgemont || facts.marlin || facts.fileVersion ||
                                      !facts.forgemontProperties.empty()));
    Set(dict, keys.forgemont, py::bool_(facts.forgemont));
    if (facts.fileVersion) {
        py::dict version;
        Set(version, keys.text, Text(facts.versionText));
        Set(version, keys.major, py::int_(facts.major));
        Set(version, keys.minor, py::int_(facts.minor));
        Set(dict, keys.version, version);
    } else {
        Set(dict, keys.version, py::none());
    }
    Set(dict, keys.marlin, py::bool_(facts.marlin));
    // The marker and the pair are those of a Marlin drawing; a pair in a file without a marker
    // is not reported.
    Set(dict, keys.marlinMarker, facts.marlin ? py::object(Text(facts.marlinMarker)) : py::none());
    Set(dict, keys.marlinPair, facts.marlin && facts.marlinPairWritten
                                   ? Pair(facts.beforeDot, facts.afterDot)
                                   : py::none());
    py::list properties;
    for (const PtIOLite::QdrFileFacts::Property& property : facts.forgemontProperties)
        properties.append(PropertyDict(property));
    Set(dict, keys.props, properties);
    return dict;
}

} // namespace ptiolite_python
