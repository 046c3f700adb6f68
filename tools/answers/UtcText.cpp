// UtcText.cpp - the library's times as UTC dates, over the text component's calendar.
#include "answers/UtcText.h"

#include "text/Calendar.h"

#include <cstdio>

namespace PtIOLite::Answers {

// Splits seconds into a day number and the rest of that day, then into fields; SecondsOf reverses
// this, and UtcText prints the fields.
UtcFields UtcFieldsOf(std::int64_t seconds) {
    const std::int64_t days = Text::DayOfSeconds(seconds);
    // The day is rounded down, so the rest is never negative: -1 gives day -1 and rest 86399,
    // which is 23:59:59.
    const std::int64_t rest = seconds - days * Text::SecondsPerDay;
    const Text::CivilDate date = Text::CivilFromDays(days);
    UtcFields fields;
    fields.year = date.year;
    fields.month = date.month;
    fields.day = date.day;
    fields.hour = static_cast<int>(rest / 3600);
    fields.minute = static_cast<int>(rest / 60 % 60);
    fields.second = static_cast<int>(rest % 60);
    return fields;
}

std::int64_t SecondsOf(const UtcFields& fields) {
    // Days count on from the month's first, so 32 January becomes 1 February.
    const std::int64_t days = Text::DaysFromCivil(fields.year, fields.month) + fields.day - 1;
    return days * Text::SecondsPerDay + fields.hour * 3600 + fields.minute * 60 + fields.second;
}

std::string UtcText(std::int64_t seconds) {
    // -1 is also the last second of 1969, so that instant gets no text.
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
