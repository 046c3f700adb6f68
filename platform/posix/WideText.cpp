// WideText service, POSIX implementation: the Windows runtime's contracts rebuilt on the C library.
//
// The formatted reads follow the Windows runtime's reading rules, which differ from the C library's
// in places: a number too long for its field keeps its low bits instead of saturating, white space
// is the Unicode set the runtime skips, "inf", "nan" and hexadecimal fractions are not numbers, a
// "d" may stand for the exponent's "e", and a fraction that goes wrong once begun reports EOF.
// So the numbers are delimited here code unit by code unit; only the digits of a fraction are
// then converted by the C library, from an ASCII copy.
#include "platform/WideText.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>
#include <new>
#include <string>

#include <langinfo.h>
#include <locale.h>

namespace Norvane::Plotrane::PAL::WideText {

namespace {

constexpr int EndOfInput = -1;   // EOF, as the formatted reads count it

// The code units that the runtime skips as white space before a number.
bool IsRuntimeSpace(WideChar c) {
    return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x00A0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The value of an ASCII digit of the given base (8, 10 or 16), or -1.
int AsciiDigit(WideChar c, unsigned base) {
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

// The value of a decimal digit for the runtime's integer conversion, which also reads the digits of
// these scripts (the first code unit of each run of ten is its zero), or -1.
int ScriptDigit(WideChar c) {
    static constexpr WideChar zeros[] = {0x0030, 0x0660, 0x06F0, 0x0966, 0x09E6, 0x0A66,
                                         0x0AE6, 0x0B66, 0x0C66, 0x0CE6, 0x0D66, 0x0E50,
                                         0x0ED0, 0x0F20, 0x1040, 0x17E0, 0x1810, 0xFF10};
    for (WideChar zero : zeros) {
        if (c >= zero && c < zero + 10)
            return c - zero;
    }
    return -1;
}

const WideChar* SkipSpaces(const WideChar* p) {
    while (IsRuntimeSpace(*p))
        ++p;
    return p;
}

// Reads one integer field as the runtime's "%d", "%i", "%u" and "%X" do: a sign, then for base 0
// ("%i") or 16 a "0x" or "0X" prefix (base 0 turns octal behind a lone leading 0), then digits.
// A width above 0 bounds the code units read, sign and prefix included. The value is kept modulo
// 2^32 and negated for a minus sign. False, with p unspecified, when no digit was read.
bool ReadInteger(const WideChar*& p, unsigned base, unsigned width, std::uint32_t& value) {
    unsigned left = width == 0 ? ~0u : width;
    bool negative = false;
    if (left != 0 && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
        --left;
    }
    bool sawDigit = false;
    if ((base == 0 || base == 16) && left != 0 && *p == '0') {
        ++p;
        --left;
        sawDigit = true;
        if (left != 0 && (*p == 'x' || *p == 'X')) {
            ++p;
            --left;
            base = 16;
            sawDigit = false;   // "0x" must be followed by a digit
        } else if (base == 0) {
            base = 8;
        }
    }
    if (base == 0)
        base = 10;
    std::uint32_t number = 0;
    for (int digit; left != 0 && (digit = AsciiDigit(*p, base)) >= 0; ++p, --left) {
        number = number * base + static_cast<std::uint32_t>(digit);
        sawDigit = true;
    }
    if (!sawDigit)
        return false;
    value = negative ? 0u - number : number;
    return true;
}

// The destination of one field of ScanIntegers.
struct Field {
    enum Kind { Short, Int, UInt } kind;
    void* where;
};

// Reads text against a format of literal code units and integer conversions "%[width][h]d",
// "%i", "%u" and "%[width]X", storing each converted field. Returns the number stored, or EOF for
// an empty text. Reading stops at the first literal or field that does not match.
int ScanIntegers(const WideChar* text, const char* format, const Field* fields) {
    if (*text == 0)
        return EndOfInput;
    const WideChar* p = text;
    int stored = 0;
    for (const char* f = format; *f != 0; ++f) {
        if (*f != '%') {
            if (*p != static_cast<unsigned char>(*f))
                break;
            ++p;
            continue;
        }
        unsigned width = 0;
        while (*++f >= '0' && *f <= '9')
            width = width * 10 + static_cast<unsigned>(*f - '0');
        if (*f == 'h')
            ++f;
        const unsigned base = *f == 'i' ? 0 : *f == 'X' ? 16 : 10;
        p = SkipSpaces(p);
        std::uint32_t value = 0;
        if (!ReadInteger(p, base, width, value))
            break;
        const Field& field = fields[stored++];
        switch (field.kind) {
        case Field::Short:
            *static_cast<std::int16_t*>(field.where) = static_cast<std::int16_t>(value & 0xFFFF);
            break;
        case Field::Int:
            *static_cast<std::int32_t*>(field.where) = static_cast<std::int32_t>(value);
            break;
        case Field::UInt:
            *static_cast<std::uint32_t*>(field.where) = value;
            break;
        }
    }
    return stored;
}

// The decimal point of the current locale when it is one ASCII character, else a full stop.
// nl_langinfo, not localeconv: localeconv fills one object that all threads share, and decimals
// are read on several threads at once.
WideChar LocaleDecimalPoint() {
    const char* point = nl_langinfo(RADIXCHAR);
    if (point != nullptr && point[0] != 0 && point[1] == 0 &&
        static_cast<unsigned char>(point[0]) < 0x80)
        return static_cast<WideChar>(point[0]);
    return '.';
}

// The digits of a number that a double holds exactly whatever they are: below 10^15 < 2^53.
constexpr std::size_t ExactDigits = 15;
// The powers of ten that a double holds exactly: up to 10^22.
constexpr double ExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Converts an ASCII number in the C library's own syntax with a full stop as decimal point,
// whatever the current locale.
double ConvertAsciiNumber(const std::string& ascii) {
    static const locale_t classic = [] {
        const locale_t made = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        // The built-in locale is always there; only a lack of memory can refuse it.
        if (made == static_cast<locale_t>(0))
            throw std::bad_alloc();
        return made;
    }();
    return strtod_l(ascii.c_str(), nullptr, classic);
}

// The destinations of an array of fields of one kind.
template <std::size_t N, typename T>
std::array<Field, N> FieldsOf(Field::Kind kind, T (&values)[N]) {
    std::array<Field, N> fields;
    for (std::size_t i = 0; i < N; ++i)
        fields[i] = {kind, &values[i]};
    return fields;
}

} // namespace

int ScanVersionFields(const WideChar* text, std::int16_t (&fields)[4]) {
    return ScanIntegers(text, "%hd,%hd,%hd,%hd", FieldsOf(Field::Short, fields).data());
}

int ScanGuidFields(const WideChar* text, std::uint32_t (&fields)[11]) {
    return ScanIntegers(text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                        FieldsOf(Field::UInt, fields).data());
}

int ScanInt(const WideChar* text, std::int32_t& value) {
    const Field target[] = {{Field::Int, &value}};
    return ScanIntegers(text, "%i", target);
}

int ScanUInt(const WideChar* text, std::uint32_t& value) {
    const Field target[] = {{Field::UInt, &value}};
    return ScanIntegers(text, "%u", target);
}

int ScanDateTime(const WideChar* text, std::int32_t (&fields)[6]) {
    return ScanIntegers(text, "%d-%d-%dT%d:%d:%d", FieldsOf(Field::Int, fields).data());
}

int ScanDouble(const WideChar* text, double& value) {
    if (*text == 0)
        return EndOfInput;
    const WideChar point = LocaleDecimalPoint();
    const WideChar* const start = SkipSpaces(text);
    const WideChar* p = start;
    // The digits read, as one integer while it stays exact in a double, and how many of them
    // follow the decimal point.
    std::uint64_t digitsValue = 0;
    std::size_t digitCount = 0;
    std::size_t fractionDigits = 0;
    auto isDigit = [](WideChar c) { return c >= '0' && c <= '9'; };
    auto isExponentMark = [](WideChar c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; };
    auto takeDigits = [&] {
        bool any = false;
        for (; isDigit(*p); ++p, any = true) {
            if (digitCount++ < ExactDigits)
                digitsValue = digitsValue * 10 + static_cast<std::uint64_t>(*p - '0');
        }
        return any;
    };
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    bool mantissa = takeDigits();
    const WideChar* pointAt = nullptr;
    if (*p == point) {
        pointAt = p++;
        const std::size_t before = digitCount;
        mantissa = takeDigits() || mantissa;
        fractionDigits = digitCount - before;
    }
    // Once a sign, digit or decimal point has been read, a number that goes wrong reports EOF,
    // as the runtime does; a text that starts with none of them is merely not a number.
    if (!mantissa)
        return p == start ? 0 : EndOfInput;
    // A number of at most ExactDigits digits and no exponent, as sets write nearly every double
    // ("2.5"): its digits and the power of ten of its fraction are both exact doubles, so one
    // division rounds it once, as the conversion of its text does, in every rounding mode.
    if (digitCount <= ExactDigits && fractionDigits < std::size(ExactPowersOfTen) &&
        !isExponentMark(*p)) {
        const double magnitude =
            static_cast<double>(digitsValue) / ExactPowersOfTen[fractionDigits];
        value = negative ? -magnitude : magnitude;
        return 1;
    }
    const WideChar* const mantissaEnd = p;
    if (isExponentMark(*p)) {
        ++p;
        if (*p == '-' || *p == '+')
            ++p;
        if (!takeDigits())
            return EndOfInput;
    }
    // Every unit of the number is ASCII here: a sign, digits, the decimal point, an exponent
    // mark. The conversion is given the full stop and "e" in place of the point and the mark.
    std::string ascii(start, p);
    if (pointAt != nullptr)
        ascii[static_cast<std::size_t>(pointAt - start)] = '.';
    if (mantissaEnd != p)
        ascii[static_cast<std::size_t>(mantissaEnd - start)] = 'e';
    value = ConvertAsciiNumber(ascii);
    return 1;
}

bool SplitExtension(const WideChar* path, WideChar* extension, std::size_t capacity) {
    if (capacity == 0)
        return false;
    // The final element starts behind the last separator, or behind a drive "X:".
    const WideChar* element = path;
    if (path[0] != 0 && path[1] == ':')
        element = path + 2;
    const WideChar* end = element;
    for (; *end != 0; ++end) {
        if (*end == '\\' || *end == '/')
            element = end + 1;
    }
    const WideChar* dot = end;
    for (const WideChar* p = element; p != end; ++p) {
        if (*p == '.')
            dot = p;
    }
    const std::size_t units = static_cast<std::size_t>(end - dot);
    extension[0] = 0;
    if (units >= capacity)
        return false;
    for (std::size_t i = 0; i < units; ++i)
        extension[i] = dot[i];
    extension[units] = 0;
    return true;
}

int CompareNoCase(const WideChar* a, const WideChar* b) {
    auto lower = [](WideChar c) -> int { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    for (;; ++a, ++b) {
        const int difference = lower(*a) - lower(*b);
        if (difference != 0 || *a == 0)
            return difference;
    }
}

std::int32_t ToInt(const WideChar* text) {
    const WideChar* p = SkipSpaces(text);
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    // The magnitude stops growing one past the largest that fits, so that it cannot overflow.
    constexpr std::int64_t limit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (int digit; (digit = ScriptDigit(*p)) >= 0; ++p) {
        magnitude = magnitude * 10 + digit;
        if (magnitude > limit)
            magnitude = limit;
    }
    if (negative)
        return static_cast<std::int32_t>(-magnitude);
    return static_cast<std::int32_t>(magnitude < limit ? magnitude : limit - 1);
}

namespace {

// Copies the ASCII text of length units into buffer as StringCchPrintfW leaves a formatted text.
bool CopyBounded(const char* ascii, int length, WideChar* buffer, std::size_t capacity) {
    if (capacity == 0 || capacity > 2147483647u || length < 0)
        return false;
    const std::size_t units = static_cast<std::size_t>(length);
    const std::size_t kept = units < capacity ? units : capacity - 1;
    for (std::size_t i = 0; i < kept; ++i)
        buffer[i] = static_cast<unsigned char>(ascii[i]);
    buffer[kept] = 0;
    return kept == units;
}

} // namespace

namespace {

// Writes what "%0*d" prints for value with width: its digits, padded with zeros to at least width
// characters, the minus sign included, so that the text ends just before end. The digits are the
// same in every locale; the formatted output would cost more than the lookups that ask for them.
// Returns where the text begins.
char* WriteDecimalBefore(char* end, std::int32_t value, int width) noexcept {
    char* at = end;
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value)
                                        : static_cast<std::uint32_t>(value);
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    const int sign = value < 0 ? 1 : 0;
    while (end - at < width - sign)
        *--at = '0';
    if (value < 0)
        *--at = '-';
    return at;
}

} // namespace

bool FormatVersionText(WideChar* buffer, std::size_t capacity, unsigned a, unsigned b, unsigned c,
                       unsigned d) {
    // "%d.%d.%d.%04d", written from its end.
    char ascii[4 * 11 + 3];
    char* const end = ascii + sizeof ascii;
    char* at = WriteDecimalBefore(end, static_cast<int>(d), 4);
    for (const unsigned field : {c, b, a}) {
        *--at = '.';
        at = WriteDecimalBefore(at, static_cast<int>(field), 0);
    }
    return CopyBounded(at, static_cast<int>(end - at), buffer, capacity);
}

bool FormatDecimal(WideChar* buffer, std::size_t capacity, std::int32_t value) {
    // What "%d" prints; every property lookup formats one.
    char ascii[11];   // "-2147483648"
    char* const end = ascii + sizeof ascii;
    const char* const at = WriteDecimalBefore(end, value, 0);
    return CopyBounded(at, static_cast<int>(end - at), buffer, capacity);
}

namespace {

// ---- The process's time zone, kept current for localtime_r. ----
//
// mktime calls tzset at every call, and while TZ is not set tzset asks the system for the status
// of the machine's zone file, each time under the C library's one lock of the zone: a system call
// per date-time, and threads that queue for that lock. localtime_r does neither: it converts in
// the zone that the C library loaded last. So the conversion keeps that zone current itself:
//
// - while TZ names a zone, tzset at every conversion, which compares TZ with the text it loaded
//   last and costs no system call; so a zone that another part of the process loaded meanwhile
//   is replaced by the one TZ names, as mktime would replace it. Where TZ's text differs from
//   the one this conversion last saw loaded, tzset runs under a lock of ours (below);
// - when TZ was set and is no longer, tzset at once;
// - while TZ stays unset, tzset at most once a second: the machine's zone file can change under
//   a running host (the administrator sets another zone), and mktime would notice at its next
//   call; a look a second notices it within a second, for one status query a second instead of
//   one per date-time.
//
// The zone last loaded is recorded lock-free (a sequence count around the words of its TZ text,
// all atomic), so that a conversion in an unchanged zone reads it without taking a lock.
//
// An allocation that fails while the C library loads a zone is not reported: it falls back to UTC
// and, while TZ stays as it is, keeps that zone. Such a load shows only as ENOMEM left by tzset.
// The load is then not recorded, so that every later conversion takes the lock, and the TZ for
// which it happened is remembered: a conversion in that zone would be hours off, and reports the
// failure instead, until TZ changes. While TZ is not set nothing is remembered, since the next
// tzset loads the machine's zone again. A changed TZ is loaded under the lock, so no conversion
// uses a zone whose load failed before the failure is remembered. Only where another part of the
// process loaded another zone meanwhile, under another TZ, does the tzset of a conversion that
// found its zone recorded load it again; should that fail, this conversion reports it, while one
// on another thread at that moment may convert in the fallback zone. A TZ too long for the record
// is never recorded as loaded (each conversion then takes the lock) and is remembered as failed by
// its length and first bytes, which at worst refuses a conversion it could have made.
class ZoneKeeper {
public:
    // Makes the C library's zone the one that TZ names now; throws std::bad_alloc when the C
    // library could not load it for want of memory.
    void refresh() {
        const char* zone = std::getenv("TZ");
        const std::size_t length = zone != nullptr ? std::strlen(zone) : MachineZone;
        if (!isLoaded(zone, length)) {
            reload(zone, length);
        } else if (zone != nullptr && !Load()) {
            // Another part of the process loaded another zone since, and loading this one
            // again failed.
            const std::lock_guard<std::mutex> lock(mutex_);
            fail(zone, length);
        }
    }

private:
    static constexpr std::size_t Capacity = 256;
    static constexpr std::size_t Words = Capacity / sizeof(std::uint64_t);
    static constexpr std::size_t MachineZone = ~std::size_t{0};      // TZ not set
    static constexpr std::size_t NothingLoaded = ~std::size_t{0} - 1;
    static constexpr std::int64_t MachineZoneCheckNanoseconds = 1000000000;

    // The word of text that holds its bytes at offset (zeros beyond length).
    static std::uint64_t WordAt(const char* text, std::size_t length, std::size_t offset) noexcept {
        std::uint64_t word = 0;
        const std::size_t bytes = length - offset < sizeof word ? length - offset : sizeof word;
        std::memcpy(&word, text + offset, bytes);
        return word;
    }

    // A clock that costs no system call and moves in steps of a few milliseconds at most.
    static std::int64_t CoarseNanoseconds() noexcept {
#ifdef CLOCK_MONOTONIC_COARSE
        constexpr clockid_t clock = CLOCK_MONOTONIC_COARSE;
#else
        constexpr clockid_t clock = CLOCK_MONOTONIC;
#endif
        timespec now{};
        ::clock_gettime(clock, &now);
        return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    // True when the zone last loaded is the one of zone, and, for the machine's zone, was looked
    // at less than a second ago. Reads the record without a lock; false while it is rewritten.
    bool isLoaded(const char* zone, std::size_t length) const noexcept {
        // Each read of the record acquires, so that the sequence is read again only after it:
        // a word that a rewrite stored shows that rewrite's odd sequence to the last read.
        const std::uint32_t sequence = sequence_.load(std::memory_order_acquire);
        if ((sequence & 1) != 0 || loadedLength_.load(std::memory_order_acquire) != length)
            return false;
        bool same = true;
        if (zone == nullptr) {
            same = CoarseNanoseconds() - machineZoneChecked_.load(std::memory_order_acquire) <
                   MachineZoneCheckNanoseconds;
        } else {
            for (std::size_t offset = 0; same && offset < length; offset += sizeof(std::uint64_t))
                same = loaded_[offset / sizeof(std::uint64_t)].load(std::memory_order_acquire) ==
                       WordAt(zone, length, offset);
        }
        return same && sequence_.load(std::memory_order_relaxed) == sequence;
    }

    void reload(const char* zone, std::size_t length) {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Another thread may have loaded this zone while this one waited.
        if (isLoaded(zone, length))
            return;
        if (zone != nullptr && failed_ && failedLength_ == length &&
            std::memcmp(zone, failedText_, kept(length)) == 0)
            throw std::bad_alloc();
        if (!Load())
            fail(zone, length);
        failed_ = false;
        record(zone, zone == nullptr || length <= Capacity ? length : NothingLoaded);
    }

    // tzset, false when it failed for want of memory. errno is left as it was.
    static bool Load() noexcept {
        const int savedErrno = errno;
        errno = 0;
        ::tzset();
        const bool loaded = errno != ENOMEM;
        errno = savedErrno;
        return loaded;
    }

    // Under the lock, after the zone's load failed: no zone counts as loaded, and a zone that TZ
    // names is remembered.
    [[noreturn]] void fail(const char* zone, std::size_t length) {
        record(nullptr, NothingLoaded);
        failed_ = zone != nullptr;
        failedLength_ = length;
        if (failed_)
            std::memcpy(failedText_, zone, kept(length));
        throw std::bad_alloc();
    }

    // Rewrites the record under the lock; readers see the sequence odd meanwhile. Each store
    // releases, so that none of them is seen before the odd sequence.
    void record(const char* zone, std::size_t length) noexcept {
        const std::uint32_t sequence = sequence_.load(std::memory_order_relaxed);
        sequence_.store(sequence + 1, std::memory_order_relaxed);
        loadedLength_.store(length, std::memory_order_release);
        if (zone == nullptr) {
            machineZoneChecked_.store(CoarseNanoseconds(), std::memory_order_release);
        } else if (length <= Capacity) {
            for (std::size_t offset = 0; offset < length; offset += sizeof(std::uint64_t))
                loaded_[offset / sizeof(std::uint64_t)].store(WordAt(zone, length, offset),
                                                              std::memory_order_release);
        }
        sequence_.store(sequence + 2, std::memory_order_release);
    }

    static std::size_t kept(std::size_t length) noexcept {
        return length < Capacity ? length : Capacity;
    }

    std::atomic<std::uint32_t> sequence_{0};
    std::atomic<std::size_t> loadedLength_{NothingLoaded};
    std::atomic<std::int64_t> machineZoneChecked_{0};
    std::atomic<std::uint64_t> loaded_[Words] = {};

    std::mutex mutex_;
    bool failed_ = false;   // the rest under the lock: the zone whose load failed
    std::size_t failedLength_ = 0;
    char failedText_[Capacity] = {};
};

// Constant-initialised: nothing of it runs when the library is loaded.
ZoneKeeper Zone;

// The seconds since 1970-01-01 00:00:00 of a broken-down time read as if it were UTC.
std::int64_t SecondsAsIfUtc(const std::tm& broken) noexcept {
    const std::int64_t days =
        PtIOLite::Text::DaysFromCivil(std::int64_t{broken.tm_year} + 1900, broken.tm_mon + 1) +
        broken.tm_mday - 1;
    return days * PtIOLite::Text::SecondsPerDay + broken.tm_hour * 3600 + broken.tm_min * 60 +
           broken.tm_sec;
}

// The offset from UTC of the process's zone at instant, in seconds: the local time that
// localtime_r gives for it, read as if it were UTC, less the instant. Computed from the fields
// rather than taken from tm_gmtoff, so that a zone that counts leap seconds is inverted as mktime
// inverts it.
std::int64_t OffsetAt(std::int64_t instant) noexcept {
    const std::time_t seconds = static_cast<std::time_t>(instant);
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr)
        return 0;   // beyond the years of an int: not reached within the range converted
    return SecondsAsIfUtc(local) - instant;
}

// Every instant whose local time is a given one lies less than this from it: no zone's offset
// from UTC reaches 25 hours.
constexpr std::int64_t OffsetReach = 25 * 3600;

// The instant whose local time, in the process's zone, is local (the local time's seconds since
// 1970-01-01 00:00:00 as if it were UTC).
//
// The offsets at both ends of the reach are the offset before and the offset after any change of
// offset near the local time; zones change their offset months apart, so the reach holds one
// change at most (true of every zone of the system's zone files from 1970 on; a rule written in
// TZ whose daylight-saving time lasts less than the reach is read with the offset at its ends).
// Where they are equal, the local time has one instant. Where they differ, a
// local time that the change repeats (clocks set back) has two instants and one that it skips
// (clocks set forward) has none; both are read with the offset in force before the change:
// of two instants the earlier, and a skipped time as far after the change as it lies into the
// skipped hour (02:30 on a night whose clocks go from 02:00 to 03:00 is 03:30 of the new offset).
std::int64_t InstantOfLocalTime(std::int64_t local) noexcept {
    const std::int64_t before = OffsetAt(local - OffsetReach);
    const std::int64_t after = OffsetAt(local + OffsetReach);
    const std::int64_t early = local - before;
    if (before == after || OffsetAt(early) == before)
        return early;
    const std::int64_t late = local - after;
    return OffsetAt(late) == after ? late : early;
}

} // namespace

std::int64_t LocalTimeToSeconds(std::int32_t year, std::int32_t month, std::int32_t day,
                                std::int32_t hour, std::int32_t minute, std::int32_t second) {
    LocalTimeRequest request;
    if (!PrepareLocalTime(year, month, day, hour, minute, second, request))
        return -1;
    Zone.refresh();
    return InstantWithinRange(request, InstantOfLocalTime(request.local));
}

} // namespace Norvane::Plotrane::PAL::WideText
