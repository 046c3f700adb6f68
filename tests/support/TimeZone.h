// TimeZone.h - sets the process's time zone for the life of a test and restores it afterwards.
#ifndef PTIOLITE_TESTS_SUPPORT_TIMEZONE_H
#define PTIOLITE_TESTS_SUPPORT_TIMEZONE_H

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace PtIOLite::TestSupport {

// Date-time tests fix the zone they assume (e.g. "UTC") instead of using the machine's.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            previous_ = old;
        apply(zone);
    }
    ~ScopedTimeZone() { apply(previous_ ? previous_->c_str() : nullptr); }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    // A null zone removes the variable, so that the machine's zone applies again.
    static void apply(const char* zone) {
#ifdef _WIN32
        _putenv_s("TZ", zone != nullptr ? zone : "");
        _tzset();
#else
        if (zone != nullptr)
            setenv("TZ", zone, 1);
        else
            unsetenv("TZ");
        tzset();
#endif
    }

    std::optional<std::string> previous_;
};

} // namespace PtIOLite::TestSupport

#endif // PTIOLITE_TESTS_SUPPORT_TIMEZONE_H
