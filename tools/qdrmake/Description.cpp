// Description.cpp - turns a sample's JSON description into the fields of a drawing file.
#include "qdrmake/Description.h"

#include "common/Unicode.h"
#include "fixture/SetTexts.h"
#include "text/GuidText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace PtIOLite::Qdrmake {

namespace {

using nlohmann::json;
using PtIOLite::Fixture::Drawing;
using PtIOLite::Fixture::Entry;

using PtIOLite::Fixture::ForgemontSet;
using PtIOLite::Fixture::MarlinSet;

// Samples are small; a larger offset only makes a larger file of zeros.
constexpr std::uint64_t MaxBlockOffset = 1 << 20;

// The value elements the library decodes.
constexpr const char* ValueElements[] = {"string", "double", "int", "uint", "datetime", "boolval"};

// Throws and never returns, so callers go straight on after a failed check and may rely on what it
// tested. The where part is the path of the faulty field, which grows on the way down, as in
// "sets[0].properties[2].id".
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw std::invalid_argument(where + ": " + what);
}

void OnlyFields(const json& object, const std::string& where,
                const std::vector<std::string>& allowed) {
    // This check comes first because items() also walks lists and single values: an empty list
    // would otherwise pass as an object without unknown fields.
    if (!object.is_object())
        Fail(where, "must be an object");
    for (const auto& field : object.items()) {
        if (std::find(allowed.begin(), allowed.end(), field.key()) == allowed.end())
            Fail(where, "unknown field \"" + PtIOLite::Tools::Printable(field.key()) + "\"");
    }
}

std::string Text(const json& value, const std::string& where) {
    if (!value.is_string())
        Fail(where, "must be a text");
    return value.get<std::string>();
}

// The JSON parser marks only whole numbers without a minus sign as unsigned, so -1, 2.0 and "2"
// all fail here, before the comparison with most, which is itself still accepted.
std::uint64_t Number(const json& value, const std::string& where, std::uint64_t most) {
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > most)
        Fail(where, "must be a number from 0 to " + std::to_string(most));
    return value.get<std::uint64_t>();
}

std::u16string Utf16(const std::string& text, const std::string& where) {
    PtIOLite::WideString wide;
    // The JSON parser already refuses ill-formed UTF-8 in a file, so this failure mainly concerns
    // json values built in code.
    if (!PtIOLite::Tools::DecodeUtf8(text, wide, PtIOLite::Tools::Utf8Decoding::Strict))
        Fail(where, "is not valid UTF-8");
    return std::u16string(wide.begin(), wide.end());
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", nothing else.
GUID ParseGuid(const std::string& text, const std::string& where) {
    // One number each for the GUID's first three fields and eight for its last bytes.
    std::uint32_t fields[11];
    if (!PtIOLite::Text::ReadWholeBracedGuid(std::string_view(text), fields))
        Fail(where, "must have the form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
    return PtIOLite::Text::GuidOfFields<GUID>(fields);
}

// The value elements as a choice in a message: "string, double, ... or boolval".
std::string ElementChoice() {
    std::string choice;
    const std::size_t count = std::size(ValueElements);
    // Six elements give "string, double, int, uint, datetime or boolval"; the test for the first
    // comes before the one for the last, so a single element would get no " or ".
    for (std::size_t i = 0; i < count; ++i)
        choice += std::string(i == 0 ? "" : i + 1 == count ? " or " : ", ") + ValueElements[i];
    return choice;
}

// One "prop" element with its value element, as a property-set text holds it.
std::string PropertyElement(const json& property, const std::string& where) {
    // Built once from ValueElements, so that an element added there is at once allowed, searched
    // for and named in the message.
    static const std::vector<std::string> Fields = [] {
        std::vector<std::string> fields{"id"};
        fields.insert(fields.end(), std::begin(ValueElements), std::end(ValueElements));
        return fields;
    }();
    OnlyFields(property, where, Fields);
    // On a const json, [] with a missing key is undefined behaviour, so each field is asked for
    // with contains before it is read.
    if (!property.contains("id"))
        Fail(where, "needs an \"id\"");
    const std::uint64_t id = Number(property["id"], where + ".id", 0x7FFFFFFF);
    std::string element;
    // The loop goes on after the first match to catch a second: with both "int" and "uint"
    // present, element is already "int" when "uint" turns up, and the property fails.
    for (const char* name : ValueElements) {
        if (!property.contains(name))
            continue;
        if (!element.empty())
            Fail(where, "needs exactly one value element");
        element = name;
    }
    if (element.empty())
        Fail(where, "needs one value element: " + ElementChoice());
    // The value is a JSON text whatever its element: "int": "7" is accepted, "int": 7 is not.
    const std::string value = Text(property[element], where + "." + element);
    return "<prop id=\"" + std::to_string(id) + "\"><" + element + ">" + value + "</" +
           element + "></prop>";
}

Entry SetEntry(const json& set, const std::string& where) {
    OnlyFields(set, where, {"set", "guid", "properties", "text"});
    GUID guid{};
    // Equal answers mean that both fields are there or neither is; exactly one must be.
    if (set.contains("set") == set.contains("guid"))
        Fail(where, "needs either \"set\" or \"guid\"");
    if (set.contains("set")) {
        const std::string name = Text(set["set"], where + ".set");
        if (name == "forgemont")
            guid = ForgemontSet;
        else if (name == "marlin")
            guid = MarlinSet;
        else
            Fail(where + ".set", "must be \"forgemont\" or \"marlin\"");
    } else {
        guid = ParseGuid(Text(set["guid"], where + ".guid"), where + ".guid");
    }

    if (set.contains("properties") == set.contains("text"))
        Fail(where, "needs either \"properties\" or \"text\"");
    std::string text;
    if (set.contains("text")) {
        // Taken as it stands: the GUID chosen above goes into the entry alone and is not compared
        // with any that this text names.
        text = Text(set["text"], where + ".text");
    } else {
        const json& properties = set["properties"];
        if (!properties.is_array())
            Fail(where + ".properties", "must be a list");
        // The GUID must be settled by now, since the built text repeats the one its entry carries.
        // An empty list gives a prop_set without properties.
        text = "<prop_set fmt_id=\"" + PtIOLite::Text::BracedGuidText(guid) + "\">";
        for (std::size_t i = 0; i < properties.size(); ++i)
            text += PropertyElement(properties[i], where + ".properties[" + std::to_string(i) + "]");
        text += "</prop_set>";
    }
    std::u16string units = Utf16(text, where);
    // The limit counts UTF-16 units, hence the check after the conversion: 40000 letters of two
    // UTF-8 bytes each are 80000 bytes but only 40000 units, and pass.
    if (units.size() > 0xFFFF)
        Fail(where, "the set's text is longer than a counted string holds (65535 units)");
    return Entry{guid, std::move(units)};
}

} // namespace

Drawing DrawingFromDescription(const json& description) {
    // Each field is optional, and one left out keeps the default that Drawing starts with.
    OnlyFields(description, "description",
               {"about", "tag", "block_offset", "sets", "drop_last_bytes"});
    Drawing drawing;
    // Called for its type check alone; the text itself is dropped.
    if (description.contains("about"))
        Text(description["about"], "about");
    if (description.contains("tag")) {
        drawing.tag = Text(description["tag"], "tag");
        if (drawing.tag.size() > 13)
            Fail("tag", "must be at most 13 bytes");
    }
    if (description.contains("block_offset"))
        drawing.blockOffset = Number(description["block_offset"], "block_offset", MaxBlockOffset);
    // Number has checked only the upper end, so an offset of 20 gets past it and fails here. The
    // test stands outside the if and so covers the default too.
    if (drawing.blockOffset < 0x34)
        Fail("block_offset", "must be at least 52, behind the header's offset fields");
    if (description.contains("sets")) {
        const json& sets = description["sets"];
        if (!sets.is_array())
            Fail("sets", "must be a list");
        for (std::size_t i = 0; i < sets.size(); ++i)
            drawing.entries.push_back(SetEntry(sets[i], "sets[" + std::to_string(i) + "]"));
    }
    if (description.contains("drop_last_bytes")) {
        // Must stay behind the tag, the offset and the sets, because the layout is measured from
        // the drawing as filled in so far. With a size of 1000, dropping 16 sets truncateAt to
        // 984; the size as Number's limit keeps the subtraction from going below zero, and
        // dropping everything gives 0.
        const std::size_t size = drawing.layout().size;
        const std::uint64_t drop = Number(description["drop_last_bytes"], "drop_last_bytes", size);
        drawing.truncateAt = size - static_cast<std::size_t>(drop);
    }
    return drawing;
}

} // namespace PtIOLite::Qdrmake
