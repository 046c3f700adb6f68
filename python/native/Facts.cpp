// Facts.cpp - turns one file's answers into their dict and a dict back into the answers.
#include "Facts.h"

#include "answers/JsonLine.h"
#include "answers/UtcText.h"
#include "common/Unicode.h"

#include <datetime.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

namespace PtIOLite::Python {

namespace py = pybind11;
using Answers::FileAnswers;
using Answers::PropertyAnswer;
using Tools::AppendPrintable;
using Tools::DecodeUtf8;
using Tools::EncodeUtf8;
using Tools::LoneSurrogates;
using Tools::Printable;
using Tools::Utf8Decoding;

py::str Utf8Text(std::string_view text) {
    PyObject* str = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()),
                                         "surrogatepass");
    if (str == nullptr)
        throw py::error_already_set();
    return py::reinterpret_steal<py::str>(str);
}

namespace {

// The dict keys, made once: a scan builds a dozen dicts for every file it reads.
struct Keys {
    py::object path, readable, error, extension, drawing, forgemont, version, text, major, minor,
        marlin, marlinMarker, marlinPair, props, id, kind, value, utc, reason, reasonOffset,
        reasonEntry;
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
        Key("value"),   Key("utc"),         Key("reason"),      Key("reason_offset"),
        Key("reason_entry")};
    return *keys;
}

// A word of the answers (a kind's name, a reason's word) as a str made once: the words are the
// answers' own static texts, so that their addresses tell them apart, and there are a few dozen.
const py::object& Word(const char* word) {
    // Made under the interpreter lock and kept for the life of the process, as the keys are.
    static auto* words = new std::vector<std::pair<const char*, py::object>>();
    for (const auto& [text, object] : *words)
        if (text == word)
            return object;
    words->emplace_back(word, Key(word));
    return words->back().second;
}

// The dicts' shapes: each holds the keys of a kind of dict in the order of the JSON line, every
// value None. A dict is made as a copy of its shape, which is laid out at once for all of its
// keys, and then given its values: a dozen fields do not make a dict grow three times.
struct Shapes {
    py::object readable, unreadable, version, property, timeProperty;
};

py::object Shape(std::initializer_list<const py::object*> keys) {
    py::dict shape;
    for (const py::object* key : keys)
        if (PyDict_SetItem(shape.ptr(), key->ptr(), Py_None) != 0)
            throw py::error_already_set();
    return std::move(shape);
}

const Shapes& DictShapes() {
    // Made under the interpreter lock and kept for the life of the process, as the keys are.
    static const Shapes* shapes = [] {
        const Keys& k = DictKeys();
        return new Shapes{
            Shape({&k.path, &k.readable, &k.extension, &k.drawing, &k.forgemont, &k.version,
                   &k.marlin, &k.marlinMarker, &k.marlinPair, &k.props, &k.reason}),
            Shape({&k.path, &k.readable, &k.error, &k.reason}),
            Shape({&k.text, &k.major, &k.minor}),
            Shape({&k.id, &k.kind, &k.value}),
            Shape({&k.id, &k.kind, &k.value, &k.utc})};
    }();
    return *shapes;
}

py::dict CopyOf(const py::object& shape) {
    PyObject* const dict = PyDict_Copy(shape.ptr());
    if (dict == nullptr)
        throw py::error_already_set();
    return py::reinterpret_steal<py::dict>(dict);
}

void Set(py::dict& dict, const py::object& key, const py::object& value) {
    if (PyDict_SetItem(dict.ptr(), key.ptr(), value.ptr()) != 0)
        throw py::error_already_set();
}

// The dict's value of a key; KeyError when it has none.
py::object Get(py::handle dict, const py::object& key) {
    PyObject* value = PyDict_GetItemWithError(dict.ptr(), key.ptr());
    if (value == nullptr) {
        if (!PyErr_Occurred())
            PyErr_SetObject(PyExc_KeyError, key.ptr());
        throw py::error_already_set();
    }
    return py::reinterpret_borrow<py::object>(value);
}

py::dict AsDict(py::handle object, const char* what) {
    if (!PyDict_Check(object.ptr()))
        throw py::type_error(std::string(what) + " must be a dict, not " +
                             Py_TYPE(object.ptr())->tp_name);
    return py::reinterpret_borrow<py::dict>(object);
}

// A str as the answers' UTF-8, its lone surrogates as their own three bytes; TypeError for an
// object that is no str.
std::string Utf8Of(py::handle text) {
    if (!PyUnicode_Check(text.ptr()))
        throw py::type_error(std::string("a facts text must be a str, not ") +
                             Py_TYPE(text.ptr())->tp_name);
    const py::object bytes = py::reinterpret_steal<py::object>(
        PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogatepass"));
    if (!bytes)
        throw py::error_already_set();
    return py::cast<std::string>(bytes);
}

py::str WideText(const WideChar* text, std::size_t units) {
    return Utf8Text(EncodeUtf8(text, units, LoneSurrogates::Keep));
}

WideString WideOf(py::handle text) {
    WideString wide;
    DecodeUtf8(Utf8Of(text), wide, Utf8Decoding::KeepSurrogates);
    return wide;
}

void ImportDateTime() {
    if (PyDateTimeAPI == nullptr) {
        PyDateTime_IMPORT;
        if (PyDateTimeAPI == nullptr)
            throw py::error_already_set();
    }
}

py::object TimeValue(std::int64_t seconds) {
    if (seconds == Answers::UnrepresentableTime)
        return py::none();
    ImportDateTime();
    const Answers::UtcFields utc = Answers::UtcFieldsOf(seconds);
    if (utc.year < 1 || utc.year > 9999)
        throw py::value_error("the time lies beyond what a datetime holds");
    PyObject* time = PyDateTimeAPI->DateTime_FromDateAndTime(
        static_cast<int>(utc.year), utc.month, utc.day, utc.hour, utc.minute, utc.second, 0,
        PyDateTime_TimeZone_UTC, PyDateTimeAPI->DateTimeType);
    if (time == nullptr)
        throw py::error_already_set();
    return py::reinterpret_steal<py::object>(time);
}

// Seconds since 1970 of a facts dict's date-time value: a datetime with a time zone, or None for
// a time the library could not represent, or the seconds themselves.
std::int64_t SecondsOfValue(py::handle value) {
    if (value.is_none())
        return Answers::UnrepresentableTime;
    ImportDateTime();
    if (!PyDateTime_Check(value.ptr())) {
        if (PyLong_Check(value.ptr()))
            return py::cast<std::int64_t>(value);
        throw py::type_error(std::string(Py_TYPE(value.ptr())->tp_name) +
                             " is not a facts value");
    }
    Answers::UtcFields fields;
    fields.year = PyDateTime_GET_YEAR(value.ptr());
    fields.month = PyDateTime_GET_MONTH(value.ptr());
    fields.day = PyDateTime_GET_DAY(value.ptr());
    fields.hour = PyDateTime_DATE_GET_HOUR(value.ptr());
    fields.minute = PyDateTime_DATE_GET_MINUTE(value.ptr());
    fields.second = PyDateTime_DATE_GET_SECOND(value.ptr());
    // A time without a zone has no instant; with one, the offset takes it to UTC.
    const py::object offset = py::reinterpret_borrow<py::object>(value).attr("utcoffset")();
    if (offset.is_none())
        throw py::type_error("a datetime without a time zone is not a facts value");
    const std::int64_t offsetSeconds =
        py::cast<std::int64_t>(offset.attr("days")) * 86400 +
        py::cast<std::int64_t>(offset.attr("seconds"));
    return Answers::SecondsOf(fields) - offsetSeconds;
}

py::dict PropertyDict(const PropertyAnswer& property, const DictTexts::Span& text,
                      const DictTexts& texts) {
    const Keys& keys = DictKeys();
    const std::uint32_t kind = property.value.kind();
    py::dict dict = CopyOf(kind == PtQdrPropVariant::KindTime ? DictShapes().timeProperty
                                                               : DictShapes().property);
    Set(dict, keys.id, py::int_(property.id));
    Set(dict, keys.kind, Word(Answers::KindName(kind)));
    if (kind == PtQdrPropVariant::KindString) {
        Set(dict, keys.value, texts.str(text));
    } else {
        Set(dict, keys.value, PropertyValue(property.value));
        // A time that the library could not represent keeps None as its UTC text.
        if (kind == PtQdrPropVariant::KindTime && text.end != text.begin)
            Set(dict, keys.utc, texts.str(text));
    }
    return dict;
}

PropertyAnswer PropertyOfDict(py::handle object) {
    const Keys& keys = DictKeys();
    const py::dict dict = AsDict(object, "a property");
    PropertyAnswer property;
    property.id = py::cast<std::uint32_t>(Get(dict, keys.id));
    const std::string kindName = Utf8Of(Get(dict, keys.kind));
    if (kindName == "absent")
        return property;
    const std::optional<std::uint32_t> kind = Answers::KindOfName(kindName);
    if (!kind)
        throw py::value_error("unknown property kind " + Printable(kindName));
    property.found = true;
    const py::object value = Get(dict, keys.value);
    PtQdrPropVariant& variant = property.value;
    switch (*kind) {
    case PtQdrPropVariant::KindString:
        variant.setString(WideOf(value).c_str());
        break;
    case PtQdrPropVariant::KindInt:
        variant.setInt(py::cast<std::int32_t>(value));
        break;
    case PtQdrPropVariant::KindUInt:
        variant.setUInt(py::cast<std::uint32_t>(value));
        break;
    case PtQdrPropVariant::KindDouble:
        // null in a line read back stands for a double without a JSON number.
        variant.setDouble(value.is_none() ? std::numeric_limits<double>::quiet_NaN()
                                          : py::cast<double>(value));
        break;
    case PtQdrPropVariant::KindBool:
        variant.setBool(py::cast<bool>(value));
        break;
    case PtQdrPropVariant::KindTime:
        variant.setTime(SecondsOfValue(value));
        break;
    default:
        break;
    }
    return property;
}

// The reason's word, with its offset and entry where it has them, as the JSON line has them.
void SetReason(py::dict& dict, const FileAnswers& answers) {
    const Keys& keys = DictKeys();
    Set(dict, keys.reason, Word(PtIOLite_ReasonWord(answers.reason)));
    if (PtIOLite_ReasonHasOffset(answers.reason))
        Set(dict, keys.reasonOffset, py::int_(answers.reasonOffset));
    if (answers.reason == PTIOLITE_REASON_ENTRY_CUT)
        Set(dict, keys.reasonEntry, py::int_(answers.reasonEntry));
}

void ReasonOfDict(const py::dict& dict, FileAnswers& answers) {
    const Keys& keys = DictKeys();
    const std::string word = Utf8Of(Get(dict, keys.reason));
    const std::optional<std::int32_t> reason = Answers::ReasonOfWord(word);
    if (!reason)
        throw py::value_error("unknown reason " + Printable(word));
    answers.reason = *reason;
    if (PtIOLite_ReasonHasOffset(answers.reason))
        answers.reasonOffset = py::cast<std::uint64_t>(Get(dict, keys.reasonOffset));
    if (answers.reason == PTIOLITE_REASON_ENTRY_CUT)
        answers.reasonEntry = py::cast<std::uint32_t>(Get(dict, keys.reasonEntry));
}

// A new list of count items, each set by the caller before the list is used.
py::list ListOf(std::size_t count) {
    PyObject* const list = PyList_New(static_cast<Py_ssize_t>(count));
    if (list == nullptr)
        throw py::error_already_set();
    return py::reinterpret_steal<py::list>(list);
}

void SetItem(py::list& list, std::size_t index, py::object item) {
    PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(index), item.release().ptr());
}

py::object Pair(std::int32_t beforeDot, std::int32_t afterDot) {
    py::list pair = ListOf(2);
    SetItem(pair, 0, py::int_(beforeDot));
    SetItem(pair, 1, py::int_(afterDot));
    return std::move(pair);
}

// Whether every byte is ASCII.
bool IsAscii(std::string_view bytes) {
    for (const char byte : bytes)
        if (static_cast<unsigned char>(byte) >= 0x80)
            return false;
    return true;
}

} // namespace

py::object PropertyValue(const PtQdrPropVariant& value) {
    switch (value.kind()) {
    case PtQdrPropVariant::KindString:
        return WideText(value.getString(), std::char_traits<WideChar>::length(value.getString()));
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

py::str Text(const WideString& text) { return WideText(text.data(), text.size()); }

std::vector<FileAnswers> ReadAnswers(const std::vector<Answers::Input>& inputs) {
    const Answers::PropertyRequest everyProperty{{}, true};
    std::vector<FileAnswers> answers;
    answers.reserve(inputs.size());
    for (const Answers::Input& input : inputs)
        answers.push_back(Answers::AskFile(input, everyProperty));
    return answers;
}

DictTexts::DictTexts(const FileAnswers& answers) {
    AppendPrintable(bytes_, answers.name);
    path_ = add(0);
    properties_.reserve(answers.properties.size());
    for (const PropertyAnswer& property : answers.properties) {
        const std::size_t begin = bytes_.size();
        const PtQdrPropVariant& value = property.value;
        if (value.kind() == PtQdrPropVariant::KindString)
            bytes_ += EncodeUtf8(value.getString(),
                                 std::char_traits<WideChar>::length(value.getString()),
                                 LoneSurrogates::Keep);
        else if (value.kind() == PtQdrPropVariant::KindTime)
            bytes_ += Answers::UtcText(value.getTime());
        properties_.push_back(add(begin));
    }
}

DictTexts::Span DictTexts::add(std::size_t begin) {
    const std::string_view text = std::string_view(bytes_).substr(begin);
    return {begin, bytes_.size(), IsAscii(text)};
}

py::str DictTexts::str(const Span& span) const {
    const std::size_t size = span.end - span.begin;
    if (!span.ascii)
        return Utf8Text(std::string_view(bytes_).substr(span.begin, size));
    // ASCII needs no decoding: its bytes are the str's own.
    PyObject* const text = PyUnicode_New(static_cast<Py_ssize_t>(size), 127);
    if (text == nullptr)
        throw py::error_already_set();
    std::memcpy(PyUnicode_1BYTE_DATA(text), bytes_.data() + span.begin, size);
    return py::reinterpret_steal<py::str>(text);
}

py::dict FactsDict(const FileAnswers& answers) { return FactsDict(answers, DictTexts(answers)); }

py::dict FactsDict(const FileAnswers& answers, const DictTexts& texts) {
    const Keys& keys = DictKeys();
    if (!answers.readable()) {
        py::dict dict = CopyOf(DictShapes().unreadable);
        Set(dict, keys.path, texts.str(texts.path()));
        Set(dict, keys.readable, py::bool_(false));
        Set(dict, keys.error, Utf8Text(answers.problem));
        SetReason(dict, answers);
        return dict;
    }
    py::dict dict = CopyOf(DictShapes().readable);
    Set(dict, keys.path, texts.str(texts.path()));
    Set(dict, keys.readable, py::bool_(true));
    Set(dict, keys.extension, py::bool_(answers.extension));
    Set(dict, keys.drawing, py::bool_(answers.drawing()));
    Set(dict, keys.forgemont, py::bool_(answers.forgemont));
    if (answers.hasVersion) {
        py::dict version = CopyOf(DictShapes().version);
        Set(version, keys.text, Utf8Text(answers.versionText));
        Set(version, keys.major, py::int_(answers.major));
        Set(version, keys.minor, py::int_(answers.minor));
        Set(dict, keys.version, version);
    }
    Set(dict, keys.marlin, py::bool_(answers.marlin));
    if (answers.marlin)
        Set(dict, keys.marlinMarker, Utf8Text(answers.marlinMarker));
    if (answers.hasMarlinPair)
        Set(dict, keys.marlinPair, Pair(answers.beforeDot, answers.afterDot));
    py::list properties = ListOf(answers.properties.size());
    for (std::size_t index = 0; index < answers.properties.size(); ++index)
        SetItem(properties, index,
                PropertyDict(answers.properties[index], texts.property(index), texts));
    Set(dict, keys.props, properties);
    SetReason(dict, answers);
    return dict;
}

FileAnswers AnswersOfDict(py::handle object) {
    const Keys& keys = DictKeys();
    const py::dict dict = AsDict(object, "facts");
    FileAnswers answers;
    // The path is shown already: showing it again changes nothing.
    answers.name = Utf8Of(Get(dict, keys.path));
    if (!py::cast<bool>(Get(dict, keys.readable))) {
        answers.problem = Utf8Of(Get(dict, keys.error));
        ReasonOfDict(dict, answers);
        return answers;
    }
    answers.extension = py::cast<bool>(Get(dict, keys.extension));
    answers.forgemont = py::cast<bool>(Get(dict, keys.forgemont));
    const py::object version = Get(dict, keys.version);
    answers.hasVersion = !version.is_none();
    if (answers.hasVersion) {
        const py::dict fields = AsDict(version, "version");
        answers.versionText = Utf8Of(Get(fields, keys.text));
        answers.major = py::cast<std::uint32_t>(Get(fields, keys.major));
        answers.minor = py::cast<std::uint32_t>(Get(fields, keys.minor));
    }
    answers.marlin = py::cast<bool>(Get(dict, keys.marlin));
    const py::object marker = Get(dict, keys.marlinMarker);
    if (!marker.is_none())
        answers.marlinMarker = Utf8Of(marker);
    const py::object pair = Get(dict, keys.marlinPair);
    answers.hasMarlinPair = !pair.is_none();
    if (answers.hasMarlinPair) {
        const py::sequence numbers = py::reinterpret_borrow<py::sequence>(pair);
        answers.beforeDot = py::cast<std::int32_t>(numbers[0]);
        answers.afterDot = py::cast<std::int32_t>(numbers[1]);
    }
    for (const py::handle property : Get(dict, keys.props))
        answers.properties.push_back(PropertyOfDict(property));
    ReasonOfDict(dict, answers);
    return answers;
}

} // namespace PtIOLite::Python
