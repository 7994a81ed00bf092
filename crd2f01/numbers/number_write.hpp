// Writing numbers into fixed-column fields: pure functions that fill exactly
// the field's bytes. Numbers are right-justified, with a minus sign for a
// negative value and never a plus sign; a value that does not fit fills the
// whole field with asterisks, which is not a failure.
#pragma once

#include "crd2f01/numbers/digit_words.hpp"
#include "crd2f01/numbers/extended.hpp"
#include "crd2f01/numbers/powers_of_ten.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>

namespace crd2f01 {

// Widest fixed-point field and most decimals the writer supports; the
// result file uses width 10 with 5 decimals.
inline constexpr int MAX_FIXED_WIDTH = 20;
inline constexpr int MAX_FIXED_DECIMALS = 9;

inline void write_integer_field(std::int32_t value, std::span<char> field);

// Writes |value| rounded to `decimals` places, half away from zero, the
// halfway comparison made on the magnitude scaled by 10^K in extended
// precision. Needs field.size() <= MAX_FIXED_WIDTH and
// decimals <= MAX_FIXED_DECIMALS; value must be finite.
inline void write_fixed_field(double value, int decimals, std::span<char> field);

// Decimal digits of n, at least one: log10 from the bit length
// (1233 / 4096 just below log10 2), then one comparison.
inline std::size_t decimal_digit_count(std::uint64_t n)
{
    const std::uint64_t m = n | 1; // 0 has one digit, as 1 has
    const auto guess = static_cast<std::size_t>(((64 - std::countl_zero(m)) * 1233) >> 12);
    return guess + (m >= INTEGER_POWERS_OF_TEN[guess] ? 1 : 0);
}

// ---- fields in words ---------------------------------------------------------
// A field of up to 16 columns is composed in a 128-bit word, column i in
// byte i, and stored with two word stores; the columns left of a number
// (at most eight) in one 64-bit word.
namespace field_words {

inline constexpr int WORD_FIELD = 16;

// What stands left of a number's first digit in k columns, k = 0..8: k
// blanks, or for a negative number k - 1 blanks and the minus sign.
inline constexpr std::array<std::array<std::uint64_t, 9>, 2> LEADING_COLUMNS = [] {
    std::array<std::array<std::uint64_t, 9>, 2> leading{};
    for (std::size_t k = 0; k <= 8; ++k) {
        leading[0][k] = digit_words::repeated(' ') & digit_words::LOW_BYTES[k];
        leading[1][k] = k == 0 ? 0 : (leading[0][k - 1] | (std::uint64_t{'-'} << (8 * (k - 1))));
    }
    return leading;
}();

} // namespace field_words

namespace integer_field {

// Every value.
void write_any(std::int32_t value, std::span<char> field);

// A field of at most eight columns that the value fits: its digits come
// from one word operation and the field from a mask, without a loop.
[[gnu::always_inline]] inline bool write_short(std::int32_t value, std::span<char> field)
{
    using namespace field_words;
    const std::size_t width = field.size();
    const bool negative = value < 0;
    // The magnitude as unsigned, so that -2147483648 gives its ten digits.
    const std::uint32_t magnitude =
        negative ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    const auto leading = static_cast<int>(width) - static_cast<int>(decimal_digit_count(magnitude));
    if (width > 8 || leading < (negative ? 1 : 0)) {
        return false; // wider, or asterisks: write_any writes them
    }
    const std::uint64_t digits = digit_words::last_digit_characters(magnitude, static_cast<int>(width));
    const auto k = static_cast<std::size_t>(leading);
    const std::uint64_t columns =
        (digits & ~digit_words::low_bytes(leading)) | LEADING_COLUMNS[negative ? 1 : 0][k];
    char bytes[8];
    digit_words::store_eight(bytes, columns);
    std::copy_n(bytes, width, field.begin());
    return true;
}

} // namespace integer_field

inline void write_integer_field(std::int32_t value, std::span<char> field)
{
    if (!integer_field::write_short(value, field)) {
        integer_field::write_any(value, field);
    }
}

// The stages of write_fixed_field, exposed for tests and benchmarks.
namespace fixed_field {

// The power K of ten by which the magnitude m is scaled before rounding
// (0, 4, 8, 12, ...), from m's binary exponent; m must be non-zero.
int scaling_power(const Extended& m);
// y = m x 10^K, rounded once to the 64-bit significand.
Extended scale(const Extended& m, int power);
// r x 10^decimals as an integer: y rounded half up to a multiple of
// 10^(K - decimals), then shifted by K. Needs m < 2^64.
u128 round_half_up(const Extended& y, int power, int decimals);
// The text of r = units / 10^decimals, right-justified in the field, or
// asterisks when it does not fit.
void format(std::uint64_t units, bool negative, int decimals, std::span<char> field);
// Every value, by the stages above.
void write_any(double value, int decimals, std::span<char> field);

// ---- the coordinate range ---------------------------------------------------
// Magnitudes from 2^-4 to below 2^14, where nearly every coordinate lies,
// in a field of 8 to 16 columns with 4 to 8 decimals and at most 8 columns
// before the point, are written without a branch on the digits: K is 4
// (or 0 from 2^13 on), so that y = m x 10^K is exact, and the rounding,
// the digits and the field's bytes come from a few integer operations.
// Inlined where the field's width and decimals are constants, so that the
// column arithmetic folds.

[[gnu::always_inline]] inline bool write_coordinate_range(double value, int decimals, std::span<char> field)
{
    using namespace digit_words;
    const auto width = static_cast<int>(field.size());
    const int integer_columns = width - decimals - 1;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    if (exponent < -4 || exponent > 13 || width < 8 || width > field_words::WORD_FIELD || decimals < 4 ||
        decimals > 8 || integer_columns < 1 || integer_columns > 8) {
        return false;
    }
    // m = S x 2^(e-52). K = 4: r x 10^d = y x 10^(d-4) = S x 625 x 10^(d-4) x 2^(e-48);
    // K = 0: r x 10^d = S x 10^d x 2^(e-52). Rounded half up: + half, then the shift.
    const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const bool scaled = exponent < 13;
    const std::uint64_t multiplier = scaled
                                         ? 625 * INTEGER_POWERS_OF_TEN[static_cast<std::size_t>(decimals - 4)]
                                         : INTEGER_POWERS_OF_TEN[static_cast<std::size_t>(decimals)];
    const int shift = (scaled ? 48 : 52) - exponent; // 36 to 52
    const u128 rounded = u128{significand} * multiplier + (std::uint64_t{1} << (shift - 1));
    const auto units = (static_cast<std::uint64_t>(rounded) >> shift) |
                       (static_cast<std::uint64_t>(rounded >> 64) << (64 - shift));

    // The integer part in its columns, zero-padded: all zeros but the last
    // one before the first other digit become blanks, the minus sign
    // standing in the last blank. An integer part too wide for its columns,
    // or one that leaves no column for the sign, is left to write_any
    // (asterisks); units >= 625 x 10^(d-4) is never 0, so the sign always
    // shows.
    const std::uint64_t unit = INTEGER_POWERS_OF_TEN[static_cast<std::size_t>(decimals)];
    const std::uint64_t integer = units / unit;
    const std::uint64_t fraction = units % unit;
    if (integer >= INTEGER_POWERS_OF_TEN[static_cast<std::size_t>(integer_columns)]) {
        return false;
    }
    const std::uint64_t digits = last_digit_characters(integer, integer_columns);
    const int zeros = std::countr_zero(bytes_other_than(digits, '0') |
                                       (std::uint64_t{0x80} << (8 * (integer_columns - 1)))) /
                      8;
    // One comparison for both signs, without a branch on the sign.
    const auto negative = static_cast<int>(bits >> 63);
    if (zeros < negative) {
        return false;
    }
    const std::uint64_t integer_text =
        (digits & ~low_bytes(zeros)) |
        field_words::LEADING_COLUMNS[static_cast<std::size_t>(negative)][static_cast<std::size_t>(zeros)];
    // Then the point and the decimals; two word stores, overlapping when
    // the field is narrower than 16.
    const std::uint64_t fraction_text = eight_digit_characters(fraction) >> (8 * (8 - decimals));
    const u128 columns = u128{integer_text} | (u128{'.'} << (8 * integer_columns)) |
                         (u128{fraction_text} << (8 * (integer_columns + 1)));
    store_eight(field.data(), static_cast<std::uint64_t>(columns));
    store_eight(field.data() + width - 8, static_cast<std::uint64_t>(columns >> (8 * (width - 8))));
    return true;
}

} // namespace fixed_field

inline void write_fixed_field(double value, int decimals, std::span<char> field)
{
    if (!fixed_field::write_coordinate_range(value, decimals, field)) {
        fixed_field::write_any(value, decimals, field);
    }
}

} // namespace crd2f01
