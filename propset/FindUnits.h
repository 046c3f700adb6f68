// FindUnits.h - the search for a code unit and for a run of units in a text of wide units, eight
// units at a time: a set's text is searched for its tags on every lookup, and a wanted text is
// searched for its end as it is read.
#ifndef PTIOLITE_PROPSET_FINDUNITS_H
#define PTIOLITE_PROPSET_FINDUNITS_H

#include "PtIOLiteTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace PtIOLite {

static_assert(sizeof(WideChar) == 2, "a wide unit is 16 bits wide");

// The number of units before the first one equal to unit among the count units at units, or
// count when there is none. One copy for every caller, not one inlined into each: a lookup and
// the facts search for several units a call, right after the system calls, when the code of
// each copy would be fetched anew.
__attribute__((noinline)) inline std::size_t UnitsBefore(const WideChar* units, std::size_t count,
                                                         WideChar unit) noexcept {
#if defined(__SSE2__)
    // Eight units a step with the vector compare that every x86-64 processor has; the last step
    // may overlap the one before, so that no unit is looked at one by one but in a text shorter
    // than eight.
    if (count >= 8) {
        const __m128i repeated = _mm_set1_epi16(static_cast<short>(unit));
        const auto firstOfEight = [&](std::size_t at) noexcept {
            const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(eight, repeated)));
        };
        std::size_t i = 0;
        // Thirty-two units a step while they last, one test for the four compares: the facts
        // look for the unit 0 that ends each set's text over all of its units.
        for (; i + 32 <= count; i += 32) {
            const auto equal = [&](std::size_t at) noexcept {
                return _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at)),
                                       repeated);
            };
            const __m128i any = _mm_or_si128(_mm_or_si128(equal(i), equal(i + 8)),
                                             _mm_or_si128(equal(i + 16), equal(i + 24)));
            if (_mm_movemask_epi8(any) != 0)
                break;
        }
        for (; i + 8 <= count; i += 8) {
            if (const unsigned found = firstOfEight(i))
                return i + static_cast<std::size_t>(__builtin_ctz(found)) / 2;
        }
        const std::size_t last = count - 8;
        if (const unsigned found = firstOfEight(last))
            return last + static_cast<std::size_t>(__builtin_ctz(found)) / 2;
        return count;
    }
    std::size_t i = 0;
    while (i < count && units[i] != unit)
        ++i;
    return i;
#else
    constexpr std::uint64_t Ones = 0x0001000100010001u;
    constexpr std::uint64_t HighBits = 0x8000800080008000u;
    const std::uint64_t repeated = Ones * static_cast<std::uint16_t>(unit);
    // Non-zero when one of the four 16-bit lanes of four is 0, that is, held unit before the
    // exclusive or; the lanes are then looked at one by one.
    const auto holdsUnit = [repeated](const WideChar* at) noexcept {
        std::uint64_t four;
        std::memcpy(&four, at, sizeof four);
        four ^= repeated;
        return (four - Ones) & ~four & HighBits;
    };
    std::size_t i = 0;
    // Eight units a step, for the long texts of values, then four.
    for (; i + 8 <= count; i += 8)
        if ((holdsUnit(units + i) | holdsUnit(units + i + 4)) != 0)
            break;
    for (; i + 4 <= count; i += 4)
        if (holdsUnit(units + i) != 0)
            break;
    while (i < count && units[i] != unit)
        ++i;
    return i;
#endif
}

// True when the count units at a equal those at b: what a comparison of their bytes answers,
// made inline, eight units at a time, the last eight overlapping the ones before. The lookup
// compares its tags this way a few times a call, where a call of the C library's comparison
// would bring that function's code in besides.
inline bool SameUnits(const WideChar* a, const WideChar* b, std::size_t count) noexcept {
#if defined(__SSE2__)
    if (count >= 8) {
        const auto sameEight = [a, b](std::size_t at) noexcept {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
            return _mm_movemask_epi8(_mm_cmpeq_epi16(x, y)) == 0xFFFF;
        };
        for (std::size_t at = 0; at + 8 < count; at += 8)
            if (!sameEight(at))
                return false;
        return sameEight(count - 8);
    }
#endif
    for (std::size_t i = 0; i < count; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The position of the first unit at or after from that equals unit, or npos.
inline std::size_t FindUnit(std::basic_string_view<WideChar> text, WideChar unit,
                            std::size_t from = 0) noexcept {
    if (from >= text.size())
        return std::basic_string_view<WideChar>::npos;
    const std::size_t at = from + UnitsBefore(text.data() + from, text.size() - from, unit);
    return at < text.size() ? at : std::basic_string_view<WideChar>::npos;
}

// The position of the first occurrence of needle in text at or after from, or npos: what
// std::basic_string_view::find answers, with the first unit searched four at a time and the rest
// of each candidate compared at once.
inline std::size_t FindUnits(std::basic_string_view<WideChar> text,
                             std::basic_string_view<WideChar> needle, std::size_t from = 0) noexcept {
    constexpr std::size_t NotFound = std::basic_string_view<WideChar>::npos;
    if (from > text.size() || text.size() - from < needle.size())
        return NotFound;
    if (needle.empty())
        return from;
    if (needle.size() == 1)
        return FindUnit(text, needle[0], from);
    const std::size_t lastStart = text.size() - needle.size();
    const WideChar* units = text.data();
    const std::size_t rest = needle.size() - 1;
#if defined(__SSE2__)
    // Eight places at a time, each a candidate only where it holds the needle's first unit and,
    // at the same distance as in the needle, one more of its units: the third from the end, since
    // a quote and ">" end many tags alike and the unit before them tells them apart (the digit
    // of a numeric tag), or the last of a short needle.
    const std::size_t other = needle.size() >= 4 ? needle.size() - 3 : needle.size() - 1;
    const __m128i first = _mm_set1_epi16(static_cast<short>(needle[0]));
    const __m128i second = _mm_set1_epi16(static_cast<short>(needle[other]));
    std::size_t at = from;
    for (; at + 8 <= lastStart + 1; at += 8) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        const __m128i others = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at + other));
        auto candidates = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi16(starts, first), _mm_cmpeq_epi16(others, second))));
        while (candidates != 0) {
            const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctz(candidates)) / 2;
            if (SameUnits(units + candidate + 1, needle.data() + 1, rest))
                return candidate;
            // Each unit sets two bits of the mask.
            candidates &= candidates - 1;
            candidates &= candidates - 1;
        }
    }
    for (; at <= lastStart; ++at) {
        if (units[at] == needle[0] && units[at + other] == needle[other] &&
            SameUnits(units + at + 1, needle.data() + 1, rest))
            return at;
    }
    return NotFound;
#else
    for (std::size_t at = from; at <= lastStart; ++at) {
        at += UnitsBefore(units + at, lastStart + 1 - at, needle[0]);
        if (at > lastStart)
            break;
        // The second unit first: most candidates that begin alike differ there, without a call.
        if (units[at + 1] == needle[1] && SameUnits(units + at + 1, needle.data() + 1, rest))
            return at;
    }
    return NotFound;
#endif
}

} // namespace PtIOLite

#endif // PTIOLITE_PROPSET_FINDUNITS_H
