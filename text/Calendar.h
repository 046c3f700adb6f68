// Calendar.h - days since 1970-01-01 to and from dates of the proleptic Gregorian calendar, for
// the library's local-time conversion and for the tools that write a time as a date.
#ifndef PTIOLITE_TEXT_CALENDAR_H
#define PTIOLITE_TEXT_CALENDAR_H

#include <cstdint>

namespace PtIOLite::Text {

constexpr std::int64_t SecondsPerDay = 86400;

// Days from 1970-01-01 to the first of the given month (1..12) of the proleptic Gregorian year.
constexpr std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month) noexcept {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// A date: year, month 1..12 and day 1..31.
struct CivilDate {
    std::int64_t year;
    int month;
    int day;
};

// The date of day count days from 1970-01-01.
constexpr CivilDate CivilFromDays(std::int64_t days) noexcept {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The day of a second count since 1970-01-01 00:00:00, rounded towards the past.
constexpr std::int64_t DayOfSeconds(std::int64_t seconds) noexcept {
    return seconds >= 0 ? seconds / SecondsPerDay : (seconds - SecondsPerDay + 1) / SecondsPerDay;
}

} // namespace PtIOLite::Text

#endif // PTIOLITE_TEXT_CALENDAR_H
