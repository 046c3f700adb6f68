// LocalTimeTest.cpp - the POSIX local-time conversion against the C library's own mktime, in zones
// of fixed offsets, of daylight-saving rules and from the machine's zone files, and at every change
// of offset: where a local time has one instant both give it, and where a change skips or repeats
// it the conversion reads it with the offset in force before the change.
#include "platform/WideText.h"

#include "support/TimeZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace Norvane::Plotrane::PAL::WideText {
namespace {

using PtIOLite::Text::CivilFromDays;
using PtIOLite::Text::DayOfSeconds;
using PtIOLite::Text::DaysFromCivil;
using PtIOLite::Text::SecondsPerDay;

// The fields of a local time given as seconds since 1970-01-01 00:00:00 as if it were UTC.
struct Fields {
    std::int32_t year, month, day, hour, minute, second;
};

Fields FieldsOf(std::int64_t local) {
    const std::int64_t days = DayOfSeconds(local);
    const std::int64_t inDay = local - days * SecondsPerDay;
    const PtIOLite::Text::CivilDate date = CivilFromDays(days);
    return {static_cast<std::int32_t>(date.year), date.month, date.day,
            static_cast<std::int32_t>(inDay / 3600), static_cast<std::int32_t>(inDay / 60 % 60),
            static_cast<std::int32_t>(inDay % 60)};
}

std::int64_t Convert(std::int64_t local) {
    const Fields f = FieldsOf(local);
    return LocalTimeToSeconds(f.year, f.month, f.day, f.hour, f.minute, f.second);
}

// What the C library's mktime gives for the local time, the zone's rule deciding.
std::int64_t ConvertWithMktime(std::int64_t local) {
    const Fields f = FieldsOf(local);
    std::tm broken{};
    broken.tm_year = f.year - 1900;
    broken.tm_mon = f.month - 1;
    broken.tm_mday = f.day;
    broken.tm_hour = f.hour;
    broken.tm_min = f.minute;
    broken.tm_sec = f.second;
    broken.tm_isdst = -1;
    return std::mktime(&broken);
}

// The offset from UTC at instant, from the fields localtime_r gives.
std::int64_t OffsetAt(std::int64_t instant) {
    const std::time_t t = static_cast<std::time_t>(instant);
    std::tm local{};
    EXPECT_NE(localtime_r(&t, &local), nullptr);
    return (DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1) + local.tm_mday - 1) *
               SecondsPerDay +
           local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec - instant;
}

std::string Shown(std::int64_t local) {
    const Fields f = FieldsOf(local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", f.year, f.month, f.day,
                  f.hour, f.minute, f.second);
    return text;
}

// A change of the zone's offset: the first instant of the new offset, and both offsets.
struct Change {
    std::int64_t at;
    std::int64_t before;
    std::int64_t after;
};

// The changes of offset between the instants from and to, found day by day and then to the second.
std::vector<Change> ChangesBetween(std::int64_t from, std::int64_t to) {
    std::vector<Change> changes;
    std::int64_t offset = OffsetAt(from);
    for (std::int64_t day = from + SecondsPerDay; day <= to; day += SecondsPerDay) {
        const std::int64_t next = OffsetAt(day);
        if (next == offset)
            continue;
        std::int64_t low = day - SecondsPerDay;   // offset there: the old one
        std::int64_t high = day;                  // offset there: the new one
        while (high - low > 1) {
            const std::int64_t middle = low + (high - low) / 2;
            (OffsetAt(middle) == offset ? low : high) = middle;
        }
        changes.push_back({high, offset, next});
        offset = next;
    }
    return changes;
}

// The zones of the tables: the TZ text, and whether it names one of the machine's zone files
// (the test then needs it).
struct Zone {
    const char* tz;
    bool file;
};

const Zone Zones[] = {
    {"UTC", false},
    {"JST-9", false},                        // a fixed offset east of UTC
    {"<-0330>3:30", false},                   // a fixed offset of half an hour west
    {"CET-1CEST,M3.5.0,M10.5.0/3", false},    // daylight time in the northern summer
    {"AEST-10AEDT,M10.1.0,M4.1.0/3", false},  // and in the southern summer, across the new year
    {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", false},   // a change of half an hour
    {"Europe/Berlin", true},
    {"America/New_York", true},
};

// Skips the zone, with a message, where it needs the machine's zone files and they lack it.
bool Available(const Zone& zone) {
    if (!zone.file || std::filesystem::exists(std::string("/usr/share/zoneinfo/") + zone.tz))
        return true;
    std::printf("[  SKIPPED ] TZ=%s: no such file in /usr/share/zoneinfo\n", zone.tz);
    return false;
}

// The range that both conversions convert alike: the conversion moves a local time within two
// days of either end before converting it.
constexpr std::int64_t Earliest = 3 * SecondsPerDay;
constexpr std::int64_t Latest = LatestLocalTime - 3 * SecondsPerDay;

TEST(LocalTimeConversion, GivesWhatMktimeGivesForEveryLocalTimeOfOneInstant) {
    for (const Zone& zone : Zones) {
        if (!Available(zone))
            continue;
        PtIOLite::TestSupport::ScopedTimeZone scoped(zone.tz);
        int compared = 0;
        // About 40,000 local times from 1970 to 3000, at odd seconds of the day.
        for (std::int64_t local = Earliest; local < Latest; local += 9 * SecondsPerDay + 19037) {
            const std::int64_t instant = ConvertWithMktime(local);
            // One instant, far from any change: the offsets a day before and after are the same
            // and the instant's local time is the one asked for.
            if (OffsetAt(instant - SecondsPerDay) != OffsetAt(instant + SecondsPerDay) ||
                instant + OffsetAt(instant) != local)
                continue;
            ++compared;
            ASSERT_EQ(Convert(local), instant) << zone.tz << " " << Shown(local);
        }
        EXPECT_GT(compared, 35000) << zone.tz;
    }
}

TEST(LocalTimeConversion, ReadsSkippedAndRepeatedTimesWithTheOffsetBeforeTheChange) {
    // Every change from 1970 to 2040, and the changes of a few years beyond the zone files'
    // listed ones, where the C library follows the zone's rule.
    const std::int64_t spans[][2] = {{Earliest, 2208988800}, {4102444800, 4133980800},
                                     {32503680000 - 366 * SecondsPerDay, Latest}};
    for (const Zone& zone : Zones) {
        if (!Available(zone))
            continue;
        PtIOLite::TestSupport::ScopedTimeZone scoped(zone.tz);
        int skipped = 0, repeated = 0, single = 0;
        for (const auto& span : spans) {
            for (const Change& change : ChangesBetween(span[0], span[1])) {
                const std::int64_t low = change.at + std::min(change.before, change.after);
                const std::int64_t high = change.at + std::max(change.before, change.after);
                // Every minute from two hours before the local times the change touches to two
                // hours after, at a second that is not a whole minute.
                for (std::int64_t local = low - 7200 + 17; local < high + 7200; local += 60) {
                    const std::int64_t early = local - change.before;   // valid before the change
                    const std::int64_t late = local - change.after;     // valid after it
                    const bool earlyValid = early < change.at;
                    const bool lateValid = late >= change.at;
                    const std::int64_t converted = Convert(local);
                    if (earlyValid != lateValid) {
                        ++single;
                        const std::int64_t instant = earlyValid ? early : late;
                        ASSERT_EQ(converted, instant) << zone.tz << " " << Shown(local);
                        ASSERT_EQ(ConvertWithMktime(local), instant) << zone.tz << " " << Shown(local);
                    } else {
                        // Repeated: both instants are valid, the earlier is taken. Skipped: no
                        // instant has this local time, and it is read with the earlier offset.
                        ++(earlyValid ? repeated : skipped);
                        ASSERT_EQ(converted, early) << zone.tz << " " << Shown(local);
                    }
                }
            }
        }
        const bool changes = std::string(zone.tz).find(',') != std::string::npos || zone.file;
        EXPECT_EQ(skipped > 0 && repeated > 0 && single > 0, changes) << zone.tz;
    }
}

TEST(LocalTimeConversion, TakesATimeZoneChangeAtOnce) {
    // 2024-07-01T12:00:00 in each zone; TZ is changed without tzset, as a host may change it.
    constexpr std::int64_t Noon = 1719835200;   // 2024-07-01T12:00:00 UTC
    const std::int64_t local = Noon;
    const char* const previous = std::getenv("TZ");
    const std::string kept = previous != nullptr ? previous : "";
    struct Step {
        const char* tz;   // nullptr: TZ unset, the machine's zone
        std::int64_t expected;
    };
    const Step steps[] = {
        {"JST-9", Noon - 9 * 3600},
        {"XST-8", Noon - 8 * 3600},   // a text of the same length
        {"EST5", Noon + 5 * 3600},
        {"CET-1CEST,M3.5.0,M10.5.0/3", Noon - 2 * 3600},
        {"UTC", Noon},
        {"<+0545>-5:45", Noon - 5 * 3600 - 45 * 60},
        {"JST-9", Noon - 9 * 3600},
    };
    for (const Step& step : steps) {
        ::setenv("TZ", step.tz, 1);
        EXPECT_EQ(Convert(local), step.expected) << step.tz;
    }

    // Unset after a zone that differs from the machine's at this time, within a second of a
    // conversion in the machine's zone: the machine's zone at once.
    ::unsetenv("TZ");
    const std::int64_t machine = ConvertWithMktime(local);
    EXPECT_EQ(Convert(local), machine);
    const char* const other = machine == Noon - 9 * 3600 ? "EST5" : "JST-9";
    ::setenv("TZ", other, 1);
    EXPECT_NE(Convert(local), machine);
    ::unsetenv("TZ");
    EXPECT_EQ(Convert(local), machine) << "TZ unset after " << other;

    // A zone that another part of the process loaded meanwhile, under another TZ, is replaced by
    // the one TZ names again.
    ::setenv("TZ", "JST-9", 1);
    EXPECT_EQ(Convert(local), Noon - 9 * 3600);
    ::setenv("TZ", "EST5", 1);
    ::tzset();
    ::setenv("TZ", "JST-9", 1);
    EXPECT_EQ(Convert(local), Noon - 9 * 3600) << "after a tzset of EST5";

    if (previous != nullptr)
        ::setenv("TZ", kept.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace
} // namespace Norvane::Plotrane::PAL::WideText
