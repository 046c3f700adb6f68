// Decimal.h - the decimal digits of a number as text units, written without the formatted
// output: what "%u" prints of it in every locale, or "%0Nu" with a least count of digits.
#ifndef PTIOLITE_TEXT_DECIMAL_H
#define PTIOLITE_TEXT_DECIMAL_H

#include <cstddef>
#include <cstdint>

namespace PtIOLite::Text {

// Appends the decimal digits of number to text at length, at least minimum of them (zeros
// before the first); text must have room for ten units, or minimum if more.
template <typename Unit>
void AppendDecimal(Unit* text, std::size_t& length, std::uint32_t number,
                   std::size_t minimum = 1) noexcept {
    // The digits are counted first and then written from the last one back, straight into
    // their places: one short loop each, with no copy between.
    std::size_t count = 1;
    for (std::uint32_t rest = number; rest >= 10; rest /= 10)
        ++count;
    if (count < minimum)
        count = minimum;
    length += count;
    for (std::size_t at = length; at-- > length - count; number /= 10)
        text[at] = static_cast<Unit>('0' + number % 10);
}

} // namespace PtIOLite::Text

#endif // PTIOLITE_TEXT_DECIMAL_H
