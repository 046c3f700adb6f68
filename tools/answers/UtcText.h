// UtcText.h - times of the library (seconds since 1970-01-01 00:00:00 UTC) as calendar dates and
// ISO 8601 text, the same on every platform and in every time zone.
#ifndef PTIOLITE_ANSWERS_UTCTEXT_H
#define PTIOLITE_ANSWERS_UTCTEXT_H

#include <cstdint>
#include <string>

namespace PtIOLite::Answers {

// The value the library stores for a time it cannot represent.
constexpr std::int64_t UnrepresentableTime = -1;

// A UTC instant split into the proleptic Gregorian calendar.
struct UtcFields {
    std::int64_t year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The calendar fields of seconds since 1970, for any seconds (rounded towards the past).
UtcFields UtcFieldsOf(std::int64_t seconds);

// Seconds since 1970 of calendar fields; months and days outside their range are not checked.
std::int64_t SecondsOf(const UtcFields& fields);

// A time as "YYYY-MM-DDThh:mm:ssZ"; empty for UnrepresentableTime.
std::string UtcText(std::int64_t seconds);

} // namespace PtIOLite::Answers

#endif // PTIOLITE_ANSWERS_UTCTEXT_H
