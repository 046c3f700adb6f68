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
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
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
    std::string ascii;
    auto isDigit = [](WideChar c) { return c >= '0' && c <= '9'; };
    auto takeDigits = [&] {
        bool any = false;
        for (; isDigit(*p); ++p, any = true)
            ascii += static_cast<char>(*p);
        return any;
    };
    if (*p == '-' || *p == '+')
        ascii += static_cast<char>(*p++);
    bool mantissa = takeDigits();
    if (*p == point) {
        ascii += '.';
        ++p;
        mantissa = takeDigits() || mantissa;
    }
    // Once a sign, digit or decimal point has been read, a number that goes wrong reports EOF,
    // as the runtime does; a text that starts with none of them is merely not a number.
    if (!mantissa)
        return p == start ? 0 : EndOfInput;
    if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
        ascii += 'e';
        ++p;
        if (*p == '-' || *p == '+')
            ascii += static_cast<char>(*p++);
        if (!takeDigits())
            return EndOfInput;
    }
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

// The C library's mktime loads the zone that TZ names when TZ changes (and, while TZ is not set,
// the machine's zone whenever its file changed). An allocation that fails during that load is not
// reported: the C library falls back to UTC and, while TZ stays as it is, keeps that zone. Such a
// load shows only as ENOMEM left by mktime, so the conversion is then discarded, and the TZ for
// which it happened is remembered: any later conversion in that zone would be hours off too, and
// reports the failure instead, until TZ changes. While TZ is not set nothing is remembered, since
// the C library then loads the machine's zone again on the next conversion.
//
// The record is a fixed buffer, so that keeping it never allocates; a TZ too long for it is
// matched on its length and first bytes, which at worst refuses a conversion it could have made.
// One lock covers the check, the conversion and the record, so that no conversion on another
// thread can use a zone whose load failed before the failure is recorded.
class ZoneGuardedConversion {
public:
    std::int64_t convert(std::tm& broken) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const char* zone = std::getenv("TZ");
        if (failed_ && matches(zone))
            throw std::bad_alloc();
        failed_ = false;
        const int savedErrno = errno;
        errno = 0;
        const std::time_t seconds = std::mktime(&broken);
        const bool loadFailed = errno == ENOMEM;
        errno = savedErrno;
        if (loadFailed) {
            remember(std::getenv("TZ"));
            throw std::bad_alloc();
        }
        return seconds;
    }

private:
    static constexpr std::size_t Capacity = 256;

    void remember(const char* zone) noexcept {
        failed_ = zone != nullptr;
        if (!failed_)
            return;
        length_ = std::strlen(zone);
        std::memcpy(text_, zone, kept());
    }
    bool matches(const char* zone) const noexcept {
        return zone != nullptr && std::strlen(zone) == length_ &&
               std::memcmp(zone, text_, kept()) == 0;
    }
    std::size_t kept() const noexcept { return length_ < Capacity ? length_ : Capacity; }

    std::mutex mutex_;
    bool failed_ = false;
    std::size_t length_ = 0;
    char text_[Capacity] = {};
};

// Constant-initialised: nothing of it runs when the library is loaded.
ZoneGuardedConversion Conversion;

} // namespace

std::int64_t LocalTimeToSeconds(std::int32_t year, std::int32_t month, std::int32_t day,
                                std::int32_t hour, std::int32_t minute, std::int32_t second) {
    LocalTimeRequest request;
    if (!PrepareLocalTime(year, month, day, hour, minute, second, request))
        return -1;
    return InstantWithinRange(request, Conversion.convert(request.broken));
}

} // namespace Norvane::Plotrane::PAL::WideText
