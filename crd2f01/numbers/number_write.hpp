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
// A field is composed in 64-bit words, column i in byte i, and stored with
// word stores; the columns left of a number (at most eight) in one word.
namespace field_words {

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
// from one word operation and its blanks, beside them, from comparisons of
// the value with powers of ten; the field from a mask, without a loop.
[[gnu::always_inline]] inline bool write_short(std::int32_t value, std::span<char> field)
{
    using namespace field_words;
    const auto width = static_cast<int>(field.size());
    const auto negative = static_cast<int>(static_cast<std::uint32_t>(value) >> 31);
    // The magnitude as unsigned, so that -2147483648 gives its ten digits.
    const std::uint32_t magnitude =
        negative != 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    if (width > 8 || magnitude >= INTEGER_POWERS_OF_TEN[static_cast<std::size_t>(width)]) [[unlikely]] {
        return false; // wider, or asterisks: write_any writes them
    }
    // Every column but the last left of the first digit is a blank.
    int leading = 0;
    for (int j = 1; j < width; ++j) {
        leading += magnitude < INTEGER_POWERS_OF_TEN[static_cast<std::size_t>(j)] ? 1 : 0;
    }
    if (leading < negative) [[unlikely]] {
        return false; // no column for the sign: asterisks
    }
    const std::uint64_t digits = digit_words::last_digit_characters(magnitude, width);
    const std::uint64_t columns =
        (digits & ~digit_words::low_bytes(leading)) |
        LEADING_COLUMNS[static_cast<std::size_t>(negative)][static_cast<std::size_t>(leading)];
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
// Magnitudes from 2^-4 to below 2^13, where nearly every coordinate lies,
// in a field of the table's 10 columns with 4 to 8 decimals, are written
// without a branch on the digits: K is 4, so that y = m x 10^K is exact,
// and the rounding, the digits and the field's bytes come from a few
// integer operations, the digits' chain beside the blanks' and the sign's.
// Inlined where the decimals are a constant, so that the column arithmetic
// folds. The ways out are marked unlikely: unmarked, they made the compiler
// judge a row's third field so rarely reached that it divided there with
// the slow instruction.

inline constexpr int COORDINATE_RANGE_WIDTH = 10;

[[gnu::always_inline]] inline bool write_coordinate_range(double value, int decimals, std::span<char> field)
{
    using namespace digit_words;
    const int integer_columns = COORDINATE_RANGE_WIDTH - 1 - decimals; // 1 to 5
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    if (exponent < -4 || exponent > 12 || field.size() != COORDINATE_RANGE_WIDTH || decimals < 4 ||
        decimals > 8) [[unlikely]] {
        return false;
    }
    // m = S x 2^(e-52), r x 10^d = y x 10^(d-4) = S x 625 x 10^(d-4) x 2^(e-48),
    // rounded half up: + half, then the shift.
    const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const std::uint64_t multiplier = 625 * INTEGER_POWERS_OF_TEN[static_cast<std::size_t>(decimals - 4)];
    const int shift = 48 - exponent; // 36 to 52
    const u128 rounded = u128{significand} * multiplier + (std::uint64_t{1} << (shift - 1));
    const auto units = (static_cast<std::uint64_t>(rounded) >> shift) |
                       (static_cast<std::uint64_t>(rounded >> 64) << (64 - shift));
    // The field's nine digits, units zero-padded: an integer part too wide
    // for its columns is left to write_any (asterisks).
    if (units >= INTEGER_POWERS_OF_TEN[COORDINATE_RANGE_WIDTH - 1]) [[unlikely]] {
        return false;
    }
    // The integer part's leading zeros, all but its last column's, from the
    // value itself, beside the digits: each is a power of ten units is below.
    int zeros = 0;
    for (int j = 1; j < integer_columns; ++j) {
        zeros += units < INTEGER_POWERS_OF_TEN[static_cast<std::size_t>(decimals + j)] ? 1 : 0;
    }
    // One comparison for both signs, without a branch on the sign; units
    // >= 625 x 10^(d-4) is never 0, so the sign always shows.
    const auto negative = static_cast<int>(bits >> 63);
    if (zeros < negative) [[unlikely]] {
        return false;
    }
    // The first eight digits in a word, the ninth beside it.
    const std::uint64_t tens = units / 10;
    const std::uint64_t digits = eight_digit_characters(tens);
    const std::uint64_t last = (units - tens * 10) | '0';
    // Columns 1 to 8: the integer digits, the point, the first decimals;
    // columns 3 to 10 from them, the last two digits after. The second word
    // goes out first, so that the first one's blanks and sign cover it.
    const std::uint64_t point = std::uint64_t{'.'} << (8 * integer_columns);
    const std::uint64_t first =
        (digits & low_bytes(integer_columns)) | point | ((digits & ~low_bytes(integer_columns)) << 8);
    const std::uint64_t second = (first >> 16) | ((digits >> 56) << 48) | (last << 56);
    store_eight(field.data() + 2, second);
    store_eight(field.data(), (first & ~low_bytes(zeros)) |
                                  field_words::LEADING_COLUMNS[static_cast<std::size_t>(negative)]
                                                              [static_cast<std::size_t>(zeros)]);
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
