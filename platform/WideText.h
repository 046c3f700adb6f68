// WideText.h - wide-text services of the platform layer: formatted reads and writes, the extension
// split, the case-insensitive compare, the integer conversion and the local-time conversion.
//
// On Windows these are the C runtime's own functions. Elsewhere the same contracts are built on the
// C library, so that both targets give the same answer for the same text, locale and time zone.
// Every text is a zero-terminated UTF-16 text and is never read past its terminator.
#ifndef PTIOLITE_PLATFORM_WIDETEXT_H
#define PTIOLITE_PLATFORM_WIDETEXT_H

#include "PtIOLiteTypes.h"
#include "text/Calendar.h"

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace Norvane::Plotrane::PAL::WideText {

using PtIOLite::WideChar;

// ---- Formatted reads. ----
// Each returns the number of fields converted and stored as the runtime's secure formatted input
// counts them: -1 (EOF) for an empty text, and for a "%lf" number that goes wrong once begun.
// Fields that the reading does not reach keep the values they had. Numbers are read with the
// runtime's rules: white space before a number is skipped (the Unicode spaces included), only the
// ASCII digits are digits, and a number beyond its field's size keeps the low bits of its value.

// "%hd,%hd,%hd,%hd": four comma-separated 16-bit numbers.
int ScanVersionFields(const WideChar* text, std::int16_t (&fields)[4]);

// "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}": the eleven hexadecimal fields of a GUID
// text, of either letter case; the closing brace is not examined.
int ScanGuidFields(const WideChar* text, std::uint32_t (&fields)[11]);

// "%i": a signed number, octal behind a leading 0 and hexadecimal behind 0x or 0X.
int ScanInt(const WideChar* text, std::int32_t& value);

// "%u": a decimal number; a minus sign negates it modulo 2^32.
int ScanUInt(const WideChar* text, std::uint32_t& value);

// "%lf": a decimal floating-point number whose decimal point is that of the process's current
// locale (a full stop where that is not one ASCII character), with "e", "E", "d" or "D" before the
// exponent. "inf", "nan" and hexadecimal fractions are not numbers. A sign, digit or decimal point
// followed by no digit, or an exponent mark followed by none, gives -1.
int ScanDouble(const WideChar* text, double& value);

// "%d-%d-%dT%d:%d:%d": year, month, day, hour, minute and second.
int ScanDateTime(const WideChar* text, std::int32_t (&fields)[6]);

// ---- Paths and texts. ----

// The extension of path (from the last "." of its final element to its end, or an empty text) into
// extension, which holds capacity units. False when it does not fit with its terminator, or when
// capacity is 0; extension then holds an empty text if it has room for one.
bool SplitExtension(const WideChar* path, WideChar* extension, std::size_t capacity);

// Negative, zero or positive as a orders before, with or after b, code unit by code unit, with the
// letters A to Z taken as a to z (the runtime's rule in its default locale).
int CompareNoCase(const WideChar* a, const WideChar* b);

// The signed decimal number at the start of text after white space, or 0 when there is none. The
// runtime's integer conversion reads the decimal digits of the other scripts it knows as digits
// too, and clamps a number outside the 32-bit range to the nearest limit.
std::int32_t ToInt(const WideChar* text);

// ---- Bounded formatting. ----
// Each writes at most capacity units including the terminator and always terminates the text when
// capacity is at least 1. False when the text had to be cut (buffer then holds its first
// capacity - 1 units), and when capacity is 0 or above 2147483647 (buffer then untouched).

// "%d.%d.%d.%04d" of the four numbers, each printed as the signed 32-bit number of its bits.
bool FormatVersionText(WideChar* buffer, std::size_t capacity, unsigned a, unsigned b, unsigned c,
                       unsigned d);

// "%d" of value.
bool FormatDecimal(WideChar* buffer, std::size_t capacity, std::int32_t value);

// ---- Local time. ----

// The latest time the conversion represents: 3000-12-31 23:59:59 UTC.
constexpr std::int64_t LatestLocalTime = 32535215999;

// Seconds since 1970-01-01 00:00:00 UTC of the given local time in the process's time zone. The
// fields are normalised as the runtime does (day 0 is the last day of the previous month, 30
// February is early March). The zone's own daylight-saving rule decides whether daylight-saving
// time applies; on POSIX a local time that a change of the zone's offset skips or repeats is read
// with the offset in force before the change. -1 when the instant lies before 1970-01-01 00:00:00 UTC or after LatestLocalTime:
// the range is the UTC instant's, so a local time of 1969 or 3001 converts in a zone where its
// instant lies inside it. Throws std::bad_alloc when the runtime could not load the time zone for
// want of memory, rather than converting in a zone it fell back to.
std::int64_t LocalTimeToSeconds(std::int32_t year, std::int32_t month, std::int32_t day,
                                std::int32_t hour, std::int32_t minute, std::int32_t second);

// Both implementations of LocalTimeToSeconds start and end here, so that they refuse the same
// times and give the same answer at both ends of the range.
//
// The fields are first normalised here, in whole seconds of a day count, into the local time
// they name; only a normalised time within the runtime's own range is handed to it. No zone's
// offset from UTC reaches 25 hours, so a local time more than two days outside the range is
// refused unconverted. The runtime refuses a local year 1969 or 3001 although part of either lies
// inside the range, so a local time within two days of either end is converted two days further
// inside and moved back afterwards: the same answer, unless the zone changes its offset within
// those two days.
struct LocalTimeRequest {
    std::int64_t local;  // the normalised local time to convert, in seconds as if it were UTC
    std::int64_t shift;  // seconds added to the local time before its conversion
};

// How close to either end of the range a local time is converted further inside.
constexpr std::int64_t EdgeMargin = 2 * PtIOLite::Text::SecondsPerDay;

// False when the local time lies so far outside the range that no zone brings it inside.
inline bool PrepareLocalTime(std::int32_t year, std::int32_t month, std::int32_t day,
                             std::int32_t hour, std::int32_t minute, std::int32_t second,
                             LocalTimeRequest& request) noexcept {
    using PtIOLite::Text::DaysFromCivil;
    using PtIOLite::Text::SecondsPerDay;
    // Every field fits 32 bits, so none of these sums can overflow 64 bits.
    const std::int64_t monthsFromJanuary = static_cast<std::int64_t>(month) - 1;
    std::int64_t years = monthsFromJanuary / 12;
    std::int64_t months = monthsFromJanuary % 12;
    if (months < 0) {
        months += 12;
        --years;
    }
    const std::int64_t local = (DaysFromCivil(year + years, months + 1) + day - 1) * SecondsPerDay +
                               static_cast<std::int64_t>(hour) * 3600 +
                               static_cast<std::int64_t>(minute) * 60 + second;
    if (local < -EdgeMargin || local > LatestLocalTime + EdgeMargin)
        return false;
    request.shift = local < EdgeMargin ? EdgeMargin
                    : local > LatestLocalTime - EdgeMargin ? -EdgeMargin
                                                           : 0;
    request.local = local + request.shift;
    return true;
}

// The request's local time broken down for a runtime that converts a std::tm, its daylight-saving
// flag unknown so that the zone's rule decides.
inline std::tm BrokenDownLocalTime(const LocalTimeRequest& request) noexcept {
    using PtIOLite::Text::SecondsPerDay;
    const std::int64_t days = PtIOLite::Text::DayOfSeconds(request.local);
    const std::int64_t secondOfDay = request.local - days * SecondsPerDay;
    const PtIOLite::Text::CivilDate date = PtIOLite::Text::CivilFromDays(days);
    std::tm broken{};
    broken.tm_year = static_cast<int>(date.year - 1900);
    broken.tm_mon = date.month - 1;
    broken.tm_mday = date.day;
    broken.tm_hour = static_cast<int>(secondOfDay / 3600);
    broken.tm_min = static_cast<int>(secondOfDay / 60 % 60);
    broken.tm_sec = static_cast<int>(secondOfDay % 60);
    broken.tm_isdst = -1;
    return broken;
}

// The instant of the request's local time from the runtime's conversion of it, or -1 when the
// runtime refused it or the instant lies outside 0..LatestLocalTime.
inline std::int64_t InstantWithinRange(const LocalTimeRequest& request,
                                       std::int64_t converted) noexcept {
    if (converted == -1)
        return -1;
    const std::int64_t seconds = converted - request.shift;
    return seconds < 0 || seconds > LatestLocalTime ? -1 : seconds;
}

} // namespace Norvane::Plotrane::PAL::WideText

#endif // PTIOLITE_PLATFORM_WIDETEXT_H
