#include "records/number_write.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>

namespace crd2f01 {
namespace {

// Digits of n, most significant first, into the end of `out`; returns how
// many were written. n == 0 gives "0".
template <std::size_t N> std::size_t decimal_digits(u128 n, std::array<char, N>& out)
{
    std::size_t count = 0;
    do {
        out[N - 1 - count] = static_cast<char>('0' + static_cast<int>(n % 10));
        n /= 10;
        ++count;
    } while (n != 0);
    return count;
}

void fill_asterisks(std::span<char> field)
{
    std::fill(field.begin(), field.end(), '*');
}

// Right-justifies `text` in `field`, or fills it with asterisks if too long.
void fit(std::span<const char> text, std::span<char> field)
{
    if (text.size() > field.size()) {
        fill_asterisks(field);
        return;
    }
    const std::size_t blanks = field.size() - text.size();
    std::fill_n(field.begin(), blanks, ' ');
    std::copy(text.begin(), text.end(), field.begin() + static_cast<std::ptrdiff_t>(blanks));
}

constexpr u128 power_of_ten(int n)
{
    u128 p = 1;
    for (int i = 0; i < n; ++i) {
        p *= 10;
    }
    return p;
}

int bit_length(u128 n)
{
    int bits = 0;
    for (; n != 0; n >>= 1) {
        ++bits;
    }
    return bits;
}

// Highest power of ten whose value is exact in the 64-bit significand:
// 10^27 = 2^27 x 5^27 with 5^27 < 2^64.
constexpr int MAX_EXACT_POWER = 27;

} // namespace

void write_integer_field(std::int32_t value, std::span<char> field)
{
    std::array<char, 11> text{};
    const bool negative = value < 0;
    // The magnitude as unsigned, so that -2147483648 gives its ten digits.
    const std::uint32_t magnitude =
        negative ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    std::size_t length = decimal_digits(magnitude, text);
    if (negative) {
        text[text.size() - 1 - length] = '-';
        ++length;
    }
    fit(std::span<const char>(text).last(length), field);
}

namespace fixed_field {

int scaling_power(double m)
{
    const Extended e = Extended::from_double(m);
    const int q = (e.exponent() + 1) * 30103 / 100000; // truncated toward zero
    const int k = q - 4;
    if (k >= 0) {
        return 0;
    }
    return (-k + 3) / 4 * 4; // smallest multiple of 4 not below -k
}

Extended scale(double m, int power)
{
    const Extended x = Extended::from_double(m);
    if (power == 0) {
        return x;
    }
    assert(power <= MAX_EXACT_POWER);
    const u128 ten_power = power_of_ten(power);
    // 10^power = 5^power x 2^power, and 5^power fits 64 bits.
    const Extended five_power = Extended::from_u64(static_cast<std::uint64_t>(ten_power >> power));
    const Extended exact =
        Extended::from_parts(false, five_power.significand(), five_power.exponent() + power);
    return x * exact;
}

u128 round_half_up(const Extended& y, int power, int decimals)
{
    // y = S x 2^t exactly; the result is floor(y / 10^u + 1/2), u = K - d.
    const u128 s = y.significand();
    const int t = y.exponent() - 63;
    const int u = power - decimals;
    if (u <= 0) {
        // floor(S x 10^-u x 2^t + 1/2); S x 10^-u < 2^64 x 10^9 fits.
        const u128 n = s * power_of_ten(-u);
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
    const u128 unit = power_of_ten(u);
    if (bit_length(unit) + shift > 127) {
        return 0;
    }
    const u128 divisor = unit << shift;
    return (s + (divisor >> 1)) / divisor;
}

} // namespace fixed_field

void write_fixed_field(double value, int decimals, std::span<char> field)
{
    assert(field.size() <= static_cast<std::size_t>(MAX_FIXED_WIDTH));
    assert(decimals >= 0 && decimals <= MAX_FIXED_DECIMALS);
    const bool negative = std::signbit(value);
    const double m = negative ? -value : value;
    u128 units = 0; // r x 10^decimals
    if (m != 0.0) {
        if (m >= 0x1p64) {
            // At least 20 integer digits and a point: wider than any field.
            fill_asterisks(field);
            return;
        }
        const int power = fixed_field::scaling_power(m);
        if (power <= MAX_EXACT_POWER) {
            units = fixed_field::round_half_up(fixed_field::scale(m, power), power, decimals);
        }
        // A larger K means m below 10^-20: r is 0 for every supported field.
    }
    std::array<char, 64> text{};
    std::size_t length = 0;
    const u128 scale = power_of_ten(decimals);
    const u128 integer_part = units / scale;
    u128 fraction = units % scale;
    // Decimals, then the point, then the integer part, from the right.
    for (int i = 0; i < decimals; ++i) {
        text[text.size() - 1 - length++] = static_cast<char>('0' + static_cast<int>(fraction % 10));
        fraction /= 10;
    }
    text[text.size() - 1 - length++] = '.';
    std::array<char, 40> integer_digits{};
    const std::size_t integer_length = decimal_digits(integer_part, integer_digits);
    std::size_t with_integer = length + integer_length;
    std::copy_n(integer_digits.end() - static_cast<std::ptrdiff_t>(integer_length), integer_length,
                text.end() - static_cast<std::ptrdiff_t>(with_integer));
    // r == 0 is "0." and zeros, without a sign whatever the sign of x.
    const bool minus = negative && units != 0;
    std::size_t total = with_integer + (minus ? 1 : 0);
    if (total > field.size() && integer_part == 0) {
        with_integer = length; // drop the "0" before the point
        total = with_integer + (minus ? 1 : 0);
    }
    if (minus) {
        text[text.size() - total] = '-';
    }
    fit(std::span<const char>(text).last(total), field);
}

} // namespace crd2f01
