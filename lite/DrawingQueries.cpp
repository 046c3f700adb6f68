// DrawingQueries.cpp - the exported drawing queries: extension, Forgemont and Marlin properties.
#include "PtIOLite.h"

#include "lite/DrawingAnswers.h"
#include "lite/PropertySets.h"
#include "lite/QueryPipeline.h"
#include "platform/PAL.h"
#include "platform/WideText.h"
#include "text/Decimal.h"

namespace PtIOLite {

const GUID ForgemontPropSetGuid = {0xDE84900D, 0x6D4B, 0x7345,
                                   {0x89, 0xE6, 0xFB, 0x89, 0xC7, 0xCF, 0x72, 0x3F}};
const GUID MarlinPropSetGuid = {0x8F5676F7, 0xEFE7, 0x42FD,
                                {0x96, 0x31, 0xC2, 0xBD, 0x17, 0xAD, 0xB4, 0x08}};

namespace {

constexpr WideChar DrawingExtension[] = {'.', 'Q', 'D', 'R', 0};

// The extension buffer of the path split: an extension of 256 units or more, dot included, does
// not fit with its terminator and counts as no extension.
constexpr std::size_t ExtensionCapacity = 256;

// The version text has at most 23 units ("65535.65535.65535.65535"); the buffer is the usual
// path-sized one.
constexpr std::size_t VersionTextCapacity = 260;

// The text getters' shared algorithm over one read of the set: propValue is cleared first, on
// every path, and receives the property's text when the query succeeds with a text. A query that succeeds with a number, a boolean or a time
// leaves propValue empty and still reports the query's result; every caller in this library
// treats an empty text as a missing property.
bool StoredPropertyText(SetPropertiesQuery& query, std::size_t index, WideString& propValue) {
    propValue.clear();
    PtQdrPropVariant value;
    const bool found = query.answer(index, value);
    if (found && value.kind() == PtQdrPropVariant::KindString)
        propValue = value.getString();
    return found;
}

bool GetPropertyText(const WideChar* path, const GUID& setGuid, std::uint32_t propId,
                     WideString& propValue) {
    SetPropertiesQuery query(setGuid, {propId});
    query.read(path);   // a failed read leaves every answer false
    return StoredPropertyText(query, 0, propValue);
}

std::uint32_t WidenField(std::int16_t field) {
    return static_cast<std::uint16_t>(field);
}

// The version as nearly every drawing stores it, four fields of one to four ASCII digits between
// single commas ("12,3,0,7"), read and written out as the formatted reading and output would,
// without them: no such field leaves the 16-bit range, and with no blank, sign or other unit
// before a digit there is nothing else for the reading to accept; behind the fourth field it
// stops at the first unit that is no ASCII digit, as the reading does. False, answer untouched,
// for any other writing.
bool ReadPlainVersion(const WideChar* stored, FileVersionAnswer& answer) {
    constexpr std::size_t MostDigits = 4;
    std::uint32_t fields[4];
    const WideChar* at = stored;
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint32_t value = 0;
        std::size_t digits = 0;
        for (; digits <= MostDigits && *at >= '0' && *at <= '9'; ++digits, ++at)
            value = value * 10 + static_cast<std::uint32_t>(*at - '0');
        if (digits == 0 || digits > MostDigits || (i < 3 && *at != ','))
            return false;
        fields[i] = value;
        if (i < 3)
            ++at;
    }
    // "%d.%d.%d.%04d": at most 4 + 1 + 4 + 1 + 4 + 1 + 4 units.
    WideChar text[19];
    std::size_t length = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        Text::AppendDecimal(text, length, fields[i]);
        text[length++] = WideChar('.');
    }
    Text::AppendDecimal(text, length, fields[3], 4);
    answer.majorMinorWritten = true;
    answer.major = fields[0];
    answer.minor = fields[1];
    answer.result = true;
    answer.versionText.assign(text, length);
    return true;
}

} // namespace

FileVersionAnswer ReadFileVersion(const WideChar* stored) {
    FileVersionAnswer answer;
    ReadFileVersion(stored, answer);
    return answer;
}

void ReadFileVersion(const WideChar* stored, FileVersionAnswer& answer) {
    answer.result = false;
    answer.majorMinorWritten = false;
    answer.major = 0;
    answer.minor = 0;
    answer.versionText.clear();
    // Only the text decides: a missing, undecodable or empty property all read as no version.
    if (stored[0] == 0 || ReadPlainVersion(stored, answer))
        return;

    // Fields that the reading does not reach count as 0, so that major and minor are always
    // defined when they are written.
    std::int16_t fields[4] = {0, 0, 0, 0};
    const int read = PAL::WideText::ScanVersionFields(stored, fields);
    answer.majorMinorWritten = true;
    answer.major = WidenField(fields[0]);
    answer.minor = WidenField(fields[1]);
    if (read < 4)
        return;

    WideChar text[VersionTextCapacity];
    if (!PAL::WideText::FormatVersionText(text, VersionTextCapacity, WidenField(fields[0]),
                                     WidenField(fields[1]), WidenField(fields[2]),
                                     WidenField(fields[3])))
        return;
    answer.result = true;
    answer.versionText.assign(text);
}

MarlinPairAnswer ReadMarlinPair(const WideChar* stored) {
    MarlinPairAnswer answer;
    const WideChar* dot = std::char_traits<WideChar>::find(
        stored, std::char_traits<WideChar>::length(stored), WideChar('.'));
    if (dot == nullptr)
        return answer;
    answer.written = true;
    answer.beforeDot = PAL::WideText::ToInt(WideString(stored, dot).c_str());
    answer.afterDot = PAL::WideText::ToInt(dot + 1);
    return answer;
}

bool GetForgemontAppInfoProperty(const WideChar* path, std::uint32_t propId,
                                 PtQdrPropVariant& propValue) {
    return QueryFileProperty(path, ForgemontPropSetGuid, propId, propValue);
}

bool GetForgemontAppInfoProperty(const WideChar* path, std::uint32_t propId,
                                 WideString& propValue) {
    return GetPropertyText(path, ForgemontPropSetGuid, propId, propValue);
}

bool GetForgemontFileVersion(const WideChar* path, std::uint32_t& major, std::uint32_t& minor,
                             WideString& versionText) {
    WideString stored;
    GetForgemontAppInfoProperty(path, ForgemontFileVersionId, stored);
    FileVersionAnswer answer = ReadFileVersion(stored.c_str());
    if (answer.majorMinorWritten) {
        major = answer.major;
        minor = answer.minor;
    }
    if (answer.result)
        versionText.swap(answer.versionText);
    return answer.result;
}

const GUID& GuidForgemontQDR() {
    return ForgemontPropSetGuid;
}

bool IsPlotraneExtension(const WideChar* path) {
    WideChar extension[ExtensionCapacity];
    if (!PAL::WideText::SplitExtension(path, extension, ExtensionCapacity))
        return false;
    return PAL::WideText::CompareNoCase(extension, DrawingExtension) == 0;
}

bool IsForgemontQdrFile(const WideChar* path) {
    if (!IsPlotraneExtension(path))
        return false;
    WideString marker;
    GetForgemontAppInfoProperty(path, ForgemontMarkerId, marker);
    return IsForgemontMarker(marker.c_str());
}

bool IsMarlinQdrFile(const WideChar* path, WideString& markerText, std::int32_t& beforeDot,
                     std::int32_t& afterDot) {
    if (!IsPlotraneExtension(path))
        return false;

    // Both properties come from one read of the file, so that they are one file's even while
    // the drawing is replaced. The marker alone decides the result; the number pair only feeds
    // the two numbers.
    SetPropertiesQuery marlin(MarlinPropSetGuid, {MarlinMarkerId, MarlinNumberPairId});
    marlin.read(path);   // a failed read leaves every answer false
    StoredPropertyText(marlin, 0, markerText);
    const bool isMarlin = IsMarlinMarker(markerText.c_str());

    WideString pair;
    StoredPropertyText(marlin, 1, pair);
    const MarlinPairAnswer numbers = ReadMarlinPair(pair.c_str());
    if (numbers.written) {
        beforeDot = numbers.beforeDot;
        afterDot = numbers.afterDot;
    }
    return isMarlin;
}

} // namespace PtIOLite
