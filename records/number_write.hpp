// Writing numbers into fixed-column fields: pure functions that fill exactly
// the field's bytes. Numbers are right-justified, with a minus sign for a
// negative value and never a plus sign; a value that does not fit fills the
// whole field with asterisks, which is not a failure.
#pragma once

#include "records/extended.hpp"

#include <cstdint>
#include <span>

namespace crd2f01 {

// Widest fixed-point field and most decimals the writer supports; the
// result file uses width 10 with 5 decimals.
inline constexpr int MAX_FIXED_WIDTH = 20;
inline constexpr int MAX_FIXED_DECIMALS = 9;

void write_integer_field(std::int32_t value, std::span<char> field);

// Writes |value| rounded to `decimals` places, half away from zero, the
// halfway comparison made on the magnitude scaled by 10^K in extended
// precision. Needs field.size() <= MAX_FIXED_WIDTH and
// decimals <= MAX_FIXED_DECIMALS; value must be finite.
void write_fixed_field(double value, int decimals, std::span<char> field);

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

} // namespace fixed_field

} // namespace crd2f01
