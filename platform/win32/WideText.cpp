// WideText service, Win32 implementation: the C runtime's own wide-text functions.
#include "platform/WideText.h"

#include <strsafe.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <string>
#include <type_traits>

namespace Norvane::Plotrane::PAL::WideText {

// The formats store through int, unsigned int and short pointers, which these types are here.
static_assert(std::is_same_v<std::int32_t, int> && std::is_same_v<std::uint32_t, unsigned> &&
                  std::is_same_v<std::int16_t, short>,
              "the fields have the types that the formats store");

int ScanVersionFields(const WideChar* text, std::int16_t (&fields)[4]) {
    return swscanf_s(text, L"%hd,%hd,%hd,%hd", &fields[0], &fields[1], &fields[2], &fields[3]);
}

int ScanGuidFields(const WideChar* text, std::uint32_t (&fields)[11]) {
    std::uint32_t* f = fields;
    return swscanf_s(text, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", &f[0], &f[1], &f[2],
                     &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], &f[9], &f[10]);
}

int ScanInt(const WideChar* text, std::int32_t& value) { return swscanf_s(text, L"%i", &value); }

int ScanUInt(const WideChar* text, std::uint32_t& value) { return swscanf_s(text, L"%u", &value); }

int ScanDouble(const WideChar* text, double& value) {
    // The runtime's reader cannot tell the code unit U+FFFF from its end-of-input mark (WEOF) and
    // reads a fraction oddly behind it. U+FFFE, equally no part of a number, reads as any other.
    if (std::wcschr(text, 0xFFFF) == nullptr)
        return swscanf_s(text, L"%lf", &value);
    std::wstring copy(text);
    for (wchar_t& unit : copy) {
        if (unit == 0xFFFF)
            unit = 0xFFFE;
    }
    return swscanf_s(copy.c_str(), L"%lf", &value);
}

int ScanDateTime(const WideChar* text, std::int32_t (&fields)[6]) {
    std::int32_t* f = fields;
    return swscanf_s(text, L"%d-%d-%dT%d:%d:%d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
}

bool SplitExtension(const WideChar* path, WideChar* extension, std::size_t capacity) {
    // A zero capacity would reach the runtime's invalid-parameter handler.
    if (capacity == 0)
        return false;
    return _wsplitpath_s(path, nullptr, 0, nullptr, 0, nullptr, 0, extension, capacity) == 0;
}

int CompareNoCase(const WideChar* a, const WideChar* b) { return _wcsicmp(a, b); }

std::int32_t ToInt(const WideChar* text) { return _wtoi(text); }

bool FormatVersionText(WideChar* buffer, std::size_t capacity, unsigned a, unsigned b, unsigned c,
                       unsigned d) {
    return SUCCEEDED(StringCchPrintfW(buffer, capacity, L"%d.%d.%d.%04d", static_cast<int>(a),
                                      static_cast<int>(b), static_cast<int>(c), static_cast<int>(d)));
}

bool FormatDecimal(WideChar* buffer, std::size_t capacity, std::int32_t value) {
    return SUCCEEDED(StringCchPrintfW(buffer, capacity, L"%d", static_cast<int>(value)));
}

std::int64_t LocalTimeToSeconds(std::int32_t year, std::int32_t month, std::int32_t day,
                                std::int32_t hour, std::int32_t minute, std::int32_t second) {
    // The runtime takes the zone from TZ or the system's settings and reports no failure to
    // load it: nothing to detect here.
    LocalTimeRequest request;
    if (!PrepareLocalTime(year, month, day, hour, minute, second, request))
        return -1;
    std::tm broken = BrokenDownLocalTime(request);
    return InstantWithinRange(request, _mktime64(&broken));
}

} // namespace Norvane::Plotrane::PAL::WideText
