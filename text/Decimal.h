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
    Unit digits[10];
    std::size_t count = 0;
    for (; count < minimum || number != 0 || count == 0; number /= 10)
        digits[count++] = static_cast<Unit>('0' + number % 10);
    while (count != 0)
        text[length++] = digits[--count];
}

} // namespace PtIOLite::Text

#endif // PTIOLITE_TEXT_DECIMAL_H
