// JsonLine.cpp - writes one file's answers as a JSON object on one line.
#include "answers/JsonLine.h"

#include "answers/UtcText.h"
#include "common/Unicode.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace PtIOLite::Answers {

using Json = nlohmann::ordered_json;  // keeps the fields in the documented order
using Tools::EncodeUtf8;
using Tools::LoneSurrogates;
using Tools::Printable;

namespace {

std::string Dump(const Json& json) {
    // Texts are valid UTF-8 by construction; replacing keeps a line valid JSON regardless.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Text(const PtQdrPropVariant& value) {
    return EncodeUtf8(value.getString(), std::char_traits<WideChar>::length(value.getString()),
                      LoneSurrogates::Replace);
}

constexpr std::pair<std::uint32_t, const char*> KindNames[] = {
    {PtQdrPropVariant::KindString, "text"},   {PtQdrPropVariant::KindInt, "int"},
    {PtQdrPropVariant::KindUInt, "uint"},     {PtQdrPropVariant::KindDouble, "double"},
    {PtQdrPropVariant::KindBool, "bool"},     {PtQdrPropVariant::KindTime, "datetime"},
};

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

} // namespace

const char* KindName(std::uint32_t kind) {
    for (const auto& [code, name] : KindNames)
        if (code == kind)
            return name;
    return "unknown";
}

std::optional<std::uint32_t> KindOfName(std::string_view name) {
    for (const auto& [code, kindName] : KindNames)
        if (name == kindName)
            return code;
    return std::nullopt;
}

std::string JsonString(std::string_view text) { return Dump(Json(std::string(text))); }

std::string JsonValue(const PtQdrPropVariant& value) { return Dump(ValueJson(value)); }

std::string JsonLine(const FileAnswers& answers) {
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

} // namespace PtIOLite::Answers
