// UtcText.cpp - the civil calendar of the library's times, counted in eras of 400 years.
#include "answers/UtcText.h"

#include <cstdio>

namespace PtIOLite::Answers {

namespace {

constexpr std::int64_t SecondsPerDay = 86400;
// Days from 0000-03-01, where the eras begin, to 1970-01-01.
constexpr std::int64_t EpochDay = 719468;
constexpr std::int64_t DaysPerEra = 146097;

// The quotient rounded towards the past, for a positive divisor.
std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return value % divisor < 0 ? quotient - 1 : quotient;
}

} // namespace

UtcFields UtcFieldsOf(std::int64_t seconds) {
    const std::int64_t days = FloorDiv(seconds, SecondsPerDay);
    const std::int64_t rest = seconds - days * SecondsPerDay;
    // The year begins in March, so that the leap day ends it.
    const std::int64_t z = days + EpochDay;
    const std::int64_t era = FloorDiv(z, DaysPerEra);
    const std::int64_t dayOfEra = z - era * DaysPerEra;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;

    UtcFields fields;
    fields.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    fields.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    fields.year = yearOfEra + era * 400 + (fields.month <= 2 ? 1 : 0);
    fields.hour = static_cast<int>(rest / 3600);
    fields.minute = static_cast<int>(rest / 60 % 60);
    fields.second = static_cast<int>(rest % 60);
    return fields;
}

std::int64_t SecondsOf(const UtcFields& fields) {
    const std::int64_t year = fields.year - (fields.month <= 2 ? 1 : 0);
    const std::int64_t era = FloorDiv(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t shiftedMonth = fields.month > 2 ? fields.month - 3 : fields.month + 9;
    const std::int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + fields.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t days = era * DaysPerEra + dayOfEra - EpochDay;
    return days * SecondsPerDay + fields.hour * 3600 + fields.minute * 60 + fields.second;
}

std::string UtcText(std::int64_t seconds) {
    if (seconds == UnrepresentableTime)
        return {};
    const UtcFields utc = UtcFieldsOf(seconds);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02dT%02d:%02d:%02dZ",
                  static_cast<long long>(utc.year), utc.month, utc.day, utc.hour, utc.minute,
                  utc.second);
    return buffer;
}

} // namespace PtIOLite::Answers
