// Report.cpp - formats qdrinfo's answers for people and for scripts.
#include "qdrinfo/Report.h"

#include "common/Unicode.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace qdrinfo {

using Json = nlohmann::ordered_json;  // keeps the fields in the documented order
using PtIOLite::PtQdrPropVariant;
using ptiolite_tools::EncodeUtf8;
using ptiolite_tools::LoneSurrogates;
using ptiolite_tools::Printable;

namespace {

std::string Dump(const Json& json) {
    // Texts are valid UTF-8 by construction; replacing keeps a line valid JSON regardless.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Text(const PtQdrPropVariant& value) {
    return EncodeUtf8(value.getString(), std::char_traits<PtIOLite::WideChar>::length(
                                             value.getString()),
                      LoneSurrogates::Replace);
}

// The names of the kinds in the output.
constexpr std::pair<std::uint32_t, const char*> KindNames[] = {
    {PtQdrPropVariant::KindString, "text"},   {PtQdrPropVariant::KindInt, "int"},
    {PtQdrPropVariant::KindUInt, "uint"},     {PtQdrPropVariant::KindDouble, "double"},
    {PtQdrPropVariant::KindBool, "bool"},     {PtQdrPropVariant::KindTime, "datetime"},
};

const char* KindName(std::uint32_t kind) {
    for (const auto& [code, name] : KindNames)
        if (code == kind)
            return name;
    return "unknown";
}

// The value of a property that was found, as JSON: a text, a number (seconds for a date-time) or
// a boolean; null for a kind this tool does not know.
Json ValueJson(const PtQdrPropVariant& value) {
    switch (value.kind()) {
    case PtQdrPropVariant::KindString:
        return Text(value);
    case PtQdrPropVariant::KindInt:
        return value.getInt();
    case PtQdrPropVariant::KindUInt:
        return value.getUInt();
    case PtQdrPropVariant::KindDouble:
        return value.getDouble();
    case PtQdrPropVariant::KindBool:
        return value.getBool();
    case PtQdrPropVariant::KindTime:
        return value.getTime();
    default:
        return nullptr;
    }
}

// A double that JSON has no number for (it is null there) shown by what it is.
std::string NonFiniteText(double number) {
    if (std::isnan(number))
        return "nan";
    return number < 0 ? "-inf" : "inf";
}

// A property's value for people: the kind, then the value written as in JSON, so that texts are
// quoted and escaped and line breaks or quotes inside them cannot break the layout; a date-time
// in UTC before its seconds; an infinite or NaN double as inf, -inf or nan.
std::string ValueText(const PropertyAnswer& property) {
    if (!property.found)
        return "absent";
    const PtQdrPropVariant& value = property.value;
    std::string shown = Dump(ValueJson(value));
    if (value.kind() == PtQdrPropVariant::KindDouble && !std::isfinite(value.getDouble())) {
        shown = NonFiniteText(value.getDouble());
    } else if (value.kind() == PtQdrPropVariant::KindTime) {
        const std::string utc = UtcText(value.getTime());
        shown = (utc.empty() ? std::string("out of range") : utc) + " (" + shown + " s)";
    }
    std::string kind = KindName(value.kind());
    kind.resize(std::max<std::size_t>(kind.size() + 1, 10), ' ');
    return kind + shown;
}

Json PropertyJson(const PropertyAnswer& property) {
    Json json;
    json["id"] = property.id;
    if (!property.found) {
        json["kind"] = "absent";
        return json;
    }
    json["kind"] = KindName(property.value.kind());
    json["value"] = ValueJson(property.value);
    if (property.value.kind() == PtQdrPropVariant::KindTime) {
        const std::string utc = UtcText(property.value.getTime());
        json["utc"] = utc.empty() ? Json(nullptr) : Json(utc);
    }
    return json;
}

const char* YesNo(bool value) { return value ? "yes" : "no"; }

std::string Count(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string UtcText(std::int64_t seconds) {
    if (seconds == -1)
        return {};
    // Days and seconds of the day, rounded towards the past.
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // The civil date of a count of days since 1970-01-01 (proleptic Gregorian calendar), counted
    // in eras of 400 years from 0000-03-01.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const std::int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return buffer;
}

std::string TextReport(const FileAnswers& answers) {
    if (!answers.readable())
        return {};
    std::vector<std::pair<std::string, std::string>> lines;
    lines.emplace_back("extension", YesNo(answers.extension));
    lines.emplace_back("forgemont", YesNo(answers.forgemont));
    lines.emplace_back("version", answers.hasVersion
                                      ? answers.versionText + " (major " +
                                            std::to_string(answers.major) + ", minor " +
                                            std::to_string(answers.minor) + ")"
                                      : std::string("none"));
    lines.emplace_back("marlin", YesNo(answers.marlin));
    if (answers.marlin) {
        lines.emplace_back("marker", Dump(Json(answers.marlinMarker)));
        lines.emplace_back("pair", answers.hasMarlinPair
                                       ? std::to_string(answers.beforeDot) + "." +
                                             std::to_string(answers.afterDot)
                                       : std::string("none"));
    }
    for (const PropertyAnswer& property : answers.properties)
        lines.emplace_back("prop " + std::to_string(property.id), ValueText(property));
    if (!answers.drawing())
        lines.emplace_back("drawing", "no: the library found no Forgemont or Marlin information");

    std::size_t width = 0;
    for (const auto& line : lines)
        width = std::max(width, line.first.size());
    std::string text = Printable(answers.name) + "\n";
    for (const auto& [label, value] : lines) {
        text += "  " + label;
        text.append(width + 2 - label.size(), ' ');
        text += value + "\n";
    }
    return text + "\n";
}

std::string JsonReport(const FileAnswers& answers) {
    Json json;
    json["path"] = Printable(answers.name);
    json["readable"] = answers.readable();
    if (!answers.readable()) {
        json["error"] = answers.problem;
        return Dump(json) + "\n";
    }
    json["extension"] = answers.extension;
    json["drawing"] = answers.drawing();
    json["forgemont"] = answers.forgemont;
    if (answers.hasVersion)
        json["version"] = {{"text", answers.versionText},
                           {"major", answers.major},
                           {"minor", answers.minor}};
    else
        json["version"] = nullptr;
    json["marlin"] = answers.marlin;
    json["marlin_marker"] = answers.marlin ? Json(answers.marlinMarker) : Json(nullptr);
    json["marlin_pair"] =
        answers.hasMarlinPair ? Json::array({answers.beforeDot, answers.afterDot}) : Json(nullptr);
    Json properties = Json::array();
    for (const PropertyAnswer& property : answers.properties)
        properties.push_back(PropertyJson(property));
    json["props"] = std::move(properties);
    return Dump(json) + "\n";
}

void Tally::add(const FileAnswers& answers) {
    ++files;
    if (!answers.readable()) {
        ++unreadable;
        return;
    }
    ++read;
    forgemont += answers.forgemont ? 1 : 0;
    marlin += answers.marlin ? 1 : 0;
    notDrawings += answers.drawing() ? 0 : 1;
}

std::string Tally::text() const {
    return Count(files, "file", "files") + ": " + std::to_string(read) + " read (" +
           std::to_string(forgemont) + " Forgemont, " + std::to_string(marlin) + " Marlin, " +
           Count(notDrawings, "not a drawing", "not drawings") + "), " +
           std::to_string(unreadable) + " unreadable";
}

} // namespace qdrinfo
