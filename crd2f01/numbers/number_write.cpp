#include "crd2f01/numbers/number_write.hpp"

#include "crd2f01/numbers/powers_of_ten.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>

namespace crd2f01 {
namespace {

void fill_asterisks(std::span<char> field)
{
    std::fill(field.begin(), field.end(), '*');
}

// "00" to "99", two characters each.
constexpr std::array<char, 200> DIGIT_PAIRS = [] {
    std::array<char, 200> pairs{};
    for (int n = 0; n < 100; ++n) {
        pairs[static_cast<std::size_t>(2 * n)] = static_cast<char>('0' + n / 10);
        pairs[static_cast<std::size_t>(2 * n + 1)] = static_cast<char>('0' + n % 10);
    }
    return pairs;
}();
// Writes the decimal digits of n, at least one, leftward so that the last
// lands just before `at`, two at a time; returns where the first landed.
char* write_digits_leftward(char* at, std::uint64_t n)
{
    for (; n >= 100; n /= 100) {
        const auto pair = static_cast<std::size_t>(n % 100) * 2;
        *--at = DIGIT_PAIRS[pair + 1];
        *--at = DIGIT_PAIRS[pair];
    }
    if (n >= 10) {
        const auto pair = static_cast<std::size_t>(n) * 2;
        *--at = DIGIT_PAIRS[pair + 1];
        *--at = DIGIT_PAIRS[pair];
    } else {
        *--at = static_cast<char>('0' + n);
    }
    return at;
}

} // namespace

void integer_field::write_any(std::int32_t value, std::span<char> field)
{
    const bool negative = value < 0;
    // The magnitude as unsigned, so that -2147483648 gives its ten digits.
    const std::uint32_t magnitude =
        negative ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    const std::size_t length = decimal_digit_count(magnitude) + (negative ? 1 : 0);
    if (length > field.size()) {
        fill_asterisks(field);
        return;
    }
    std::fill_n(field.begin(), field.size() - length, ' ');
    char* at = write_digits_leftward(field.data() + field.size(), magnitude);
    if (negative) {
        *--at = '-';
    }
}

namespace fixed_field {

int scaling_power(const Extended& m)
{
    const int q = (m.exponent() + 1) * 30103 / 100000; // truncated toward zero
    const int k = q - 4;
    if (k >= 0) {
        return 0;
    }
    return (-k + 3) / 4 * 4; // smallest multiple of 4 not below -k
}

Extended scale(const Extended& m, int power)
{
    if (power == 0) {
        return m;
    }
    assert(power <= MAX_EXACT_POWER_OF_TEN);
    constexpr int SHORT_POWER = 4; // 5^4 < 2^10: a double's 53 bits times it fit 64
    if (power <= SHORT_POWER && (m.significand() & 0x7FF) == 0) {
        // The product is exact, so the rounding multiplication would give
        // it unchanged: m = (S >> 11) x 2^(e-52) and 10^K = 5^K x 2^K.
        const std::uint64_t five = POWERS_OF_FIVE[static_cast<std::size_t>(power)];
        const Extended product = Extended::from_u64((m.significand() >> 11) * five);
        return Extended::from_parts(m.negative(), product.significand(),
                                    product.exponent() + m.exponent() - 52 + power);
    }
    return m * TABULATED_POWERS_OF_TEN[static_cast<std::size_t>(power)]; // exact up to 10^27
}

u128 round_half_up(const Extended& y, int power, int decimals)
{
    // y = S x 2^t exactly; the result is floor(y / 10^u + 1/2), u = K - d.
    const u128 s = y.significand();
    const int t = y.exponent() - 63;
    const int u = power - decimals;
    if (u <= 0) {
        // floor(S x 10^-u x 2^t + 1/2); S x 10^-u < 2^64 x 10^9 fits.
        const u128 n = s * POWERS_OF_TEN_128[static_cast<std::size_t>(-u)];
        if (t >= 0) {
            assert(t < 64 - 30);
            return n << t;
        }
        const int shift = -t;
        if (shift >= 127) {
            return 0;
        }
        return (n + (u128{1} << (shift - 1))) >> shift;
    }
    // floor((S + 10^u x 2^(shift-1)) / (10^u x 2^shift)) with shift = -t.
    // y < 10^K x 2^13 keeps y below 2^63, so shift > 0. When the divisor
    // would not fit 128 bits, y < 2^(64-shift) lies below half of 10^u and
    // the result is 0.
    const int shift = -t;
    assert(shift > 0);
    const u128 unit = POWERS_OF_TEN_128[static_cast<std::size_t>(u)];
    if (bit_length(unit) + shift > 127) {
        return 0;
    }
    const u128 divisor = unit << shift;
    return (s + (divisor >> 1)) / divisor;
}

void format(std::uint64_t units, bool negative, int decimals, std::span<char> field)
{
    // The text: the integer part ("0" when r is below 1), the point and
    // the decimals, with a minus sign for a negative r. Its length is known
    // first, so that it is written straight into the field from the right.
    const auto d = static_cast<std::size_t>(decimals);
    const std::size_t digits = std::max(decimal_digit_count(units), d + 1);
    const bool integer_zero = units < INTEGER_POWERS_OF_TEN[d];
    // r == 0 is "0." and zeros, without a sign whatever the sign of x.
    const bool minus = negative && units != 0;
    std::size_t length = digits + 1 + (minus ? 1 : 0);
    bool drop_zero = false;
    if (length > field.size() && integer_zero) {
        drop_zero = true; // the "0" before the point goes first
        --length;
    }
    if (length > field.size()) {
        fill_asterisks(field);
        return;
    }
    std::fill_n(field.begin(), field.size() - length, ' ');
    char* at = field.data() + field.size();
    std::uint64_t rest = units;
    std::size_t i = 0;
    for (; i + 2 <= d; i += 2) {
        const auto pair = static_cast<std::size_t>(rest % 100) * 2;
        *--at = DIGIT_PAIRS[pair + 1];
        *--at = DIGIT_PAIRS[pair];
        rest /= 100;
    }
    for (; i < d; ++i) {
        *--at = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    *--at = '.';
    if (!drop_zero) {
        at = write_digits_leftward(at, rest); // "0" when r is below 1
    }
    if (minus) {
        *--at = '-';
    }
}

} // namespace fixed_field

void fixed_field::write_any(double value, int decimals, std::span<char> field)
{
    assert(field.size() <= static_cast<std::size_t>(MAX_FIXED_WIDTH));
    assert(decimals >= 0 && decimals <= MAX_FIXED_DECIMALS);
    const Extended m = Extended::from_double(value);
    u128 units = 0; // r x 10^decimals
    if (!m.is_zero()) {
        if (m.exponent() >= 64) {
            // At least 20 integer digits and a point: wider than any field.
            fill_asterisks(field);
            return;
        }
        const int power = fixed_field::scaling_power(m);
        if (power <= MAX_EXACT_POWER_OF_TEN) {
            units = fixed_field::round_half_up(fixed_field::scale(m, power), power, decimals);
        }
        // A larger K means m below 10^-20: r is 0 for every supported field.
    }
    if (units >= POWERS_OF_TEN_128[19]) {
        fill_asterisks(field); // 20 digits or more and a point
        return;
    }
    fixed_field::format(static_cast<std::uint64_t>(units), m.negative(), decimals, field);
}

} // namespace crd2f01
