// Writing numbers into fixed-column fields: pure functions that fill exactly
// the field's bytes. Numbers are right-justified, with a minus sign for a
// negative value and never a plus sign; a value that does not fit fills the
// whole field with asterisks, which is not a failure.
#pragma once

#include "records/digit_words.hpp"
#include "records/extended.hpp"
#include "records/powers_of_ten.hpp"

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

// ---- fields in one word ------------------------------------------------------
// A field of up to 16 columns can be composed in a 128-bit word, column i
// in byte i, and stored with two word stores.
namespace field_words {

inline constexpr int WORD_FIELD = 16;

// Columns 0 to k-1 of a field held in a 128-bit word (column i in byte i),
// for k = 0..16.
inline constexpr std::array<u128, WORD_FIELD + 1> LOW_COLUMNS = [] {
    std::array<u128, WORD_FIELD + 1> masks{};
    for (std::size_t k = 0; k < masks.size(); ++k) {
        masks[k] = k == WORD_FIELD ? ~u128{0} : (u128{1} << (8 * k)) - 1;
    }
    return masks;
}();

constexpr u128 repeated_column(char c)
{
    const std::uint64_t word = 0x0101010101010101ULL * static_cast<unsigned char>(c);
    return u128{word} | (u128{word} << 64);
}

// What stands left of a number's first digit in k columns: k blanks, or
// for a negative number k - 1 blanks and the minus sign.
inline constexpr std::array<std::array<u128, WORD_FIELD + 1>, 2> LEADING_COLUMNS = [] {
    std::array<std::array<u128, WORD_FIELD + 1>, 2> leading{};
    for (std::size_t k = 0; k <= WORD_FIELD; ++k) {
        leading[0][k] = repeated_column(' ') & LOW_COLUMNS[k];
        leading[1][k] = k == 0 ? 0 : (leading[0][k - 1] | (u128{'-'} << (8 * (k - 1))));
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
    const std::uint64_t digits = width <= 4
                                     ? digit_words::four_digit_characters(magnitude) >> (8 * (4 - width))
                                     : digit_words::eight_digit_characters(magnitude) >> (8 * (8 - width));
    const auto k = static_cast<std::size_t>(leading);
    const std::uint64_t columns = (digits & ~digit_words::low_bytes(leading)) |
                                  static_cast<std::uint64_t>(LEADING_COLUMNS[negative ? 1 : 0][k]);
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
// in a field of 8 to 16 columns with at least 4 decimals, are written
// without a branch on the digits: K is 4 (or 0 from 2^13 on), so that
// y = m x 10^K is exact, and the rounding, the digits and the field's
// bytes come from a few integer operations. Inlined where the field's
// width and decimals are constants, so that the column arithmetic folds.

[[gnu::always_inline]] inline bool write_coordinate_range(double value, int decimals, std::span<char> field)
{
    using namespace field_words;
    const auto width = static_cast<int>(field.size());
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    if (exponent < -4 || exponent > 13 || width < 8 || width > WORD_FIELD || decimals < 4) {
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

    // units >= 625 x 10^(d-4) is never 0, so the sign always shows. The
    // columns left of the first digit: blanks, and the sign in the last.
    const bool negative = (bits >> 63) != 0;
    const int digits = std::max(static_cast<int>(decimal_digit_count(units)), decimals + 1);
    const int leading = width - 1 - digits;
    if (leading < (negative ? 1 : 0)) {
        return false; // asterisks: write_any writes them
    }
    // The last 16 digits; a field of 10 columns or fewer shows at most 9,
    // and then the upper eight are zeros but for the ninth digit.
    const std::uint64_t upper = units / 100000000;
    const std::uint64_t upper_digits =
        width <= 10 ? digit_words::repeated('0') | (upper << 56) : digit_words::eight_digit_characters(upper);
    const u128 text =
        u128{upper_digits} | (u128{digit_words::eight_digit_characters(units % 100000000)} << 64);
    // Right-justified: the decimals are the digits' last columns, the
    // point stands before them and the integer digits (zero-padded) one
    // column further left, up to the leading columns.
    const int point = width - decimals - 1;
    const u128 aligned = text >> (8 * (WORD_FIELD - width));
    const u128 body = (aligned & ~LOW_COLUMNS[static_cast<std::size_t>(point + 1)]) |
                      ((aligned >> 8) & LOW_COLUMNS[static_cast<std::size_t>(point)]) |
                      (u128{'.'} << (8 * point));
    const auto k = static_cast<std::size_t>(leading);
    const u128 columns = (body & ~LOW_COLUMNS[k]) | LEADING_COLUMNS[negative ? 1 : 0][k];
    // Two word stores, overlapping when the field is narrower than 16.
    digit_words::store_eight(field.data(), static_cast<std::uint64_t>(columns));
    digit_words::store_eight(field.data() + width - 8,
                             static_cast<std::uint64_t>(columns >> (8 * (width - 8))));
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
