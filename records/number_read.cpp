/*
 * Turns the characters of a numeric field into a 32-bit integer or a double, with an error code
 * beside a zero value when the text is bad or out of range. A real number goes through three
 * steps: the scan splits the text into sign, digit runs and exponent, the digits are condensed to
 * a significand and a power of ten, and these are scaled and rounded to a double. The integer
 * reader also serves the scan, which hands it the exponent. No state outlives a call.
 */
#include "records/number_read.hpp"

#include "records/extended.hpp"
#include "records/powers_of_ten.hpp"

#include <bit>
#include <cstddef>

namespace crd2f01 {
namespace {

constexpr bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Only decimal magnitudes up to this power can still be a normal double.
constexpr std::int64_t MAX_DECIMAL_POWER = 4096;
// Kept significant digits: 10^19 - 1 still fits 64 bits.
constexpr int KEPT_DIGITS = 19;
// Above this magnitude a result counts as out of range, unless the
// exponent letter was Q: four units in the last place below the largest
// finite double.
constexpr std::uint64_t LARGEST_ACCEPTED_BITS = 0x7FEFFFFFFFFFFFFB;
// The bit patterns of 2^-1022 and of positive infinity, the lower and upper bounds of the normal
// positive doubles.
constexpr std::uint64_t SMALLEST_NORMAL_BITS = 0x0010000000000000;
constexpr std::uint64_t INFINITY_BITS = 0x7FF0000000000000;

} // namespace

IntegerField read_integer_field(std::string_view field)
{
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') {
        ++i;
    }
    bool negative = false;
    bool needs_digit = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        needs_digit = true;
        ++i;
    }
    // Accumulated toward the sign, so that -2147483648 reads.
    std::int32_t value = 0;
    bool overflow = false;
    bool any_digit = false;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c == ' ') {
            continue;
        }
        if (!is_digit(c)) {
            return {0, FieldError::bad_character};
        }
        any_digit = true;
        const int digit = c - '0';
        std::int32_t times_ten = 0;
        // The flag is sticky and the loop runs on, so a bad character further right wins over the
        // overflow: "99999999999X" gives bad_character. The builtins store the wrapped result,
        // which keeps the remaining rounds well defined.
        overflow |= __builtin_mul_overflow(value, 10, &times_ten);
        overflow |= negative ? __builtin_sub_overflow(times_ten, digit, &value)
                             : __builtin_add_overflow(times_ten, digit, &value);
    }
    // A sign without a digit fails here, while an empty or blank field passes and reads as 0.
    if (needs_digit && !any_digit) {
        return {0, FieldError::bad_character};
    }
    if (overflow) {
        return {0, FieldError::integer_overflow};
    }
    return {value, FieldError::none};
}

namespace exponent_field {
namespace {

// Takes blanks and digits from position i on; returns where they stop.
std::size_t take_digits(std::string_view field, std::size_t i)
{
    while (i < field.size() && (field[i] == ' ' || is_digit(field[i]))) {
        ++i;
    }
    return i;
}

constexpr bool is_exponent_letter(char c)
{
    return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}

} // namespace

Scan scan(std::string_view field)
{
    Scan result;
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') {
        ++i;
    }
    bool has_sign = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        result.negative = field[i] == '-';
        has_sign = true;
        ++i;
    }
    const std::size_t integer_end = take_digits(field, i);
    result.integer = field.substr(i, integer_end - i);
    i = integer_end;
    if (i < field.size() && field[i] == '.') {
        result.has_point = true;
        const std::size_t fraction_end = take_digits(field, i + 1);
        result.fraction = field.substr(i + 1, fraction_end - i - 1);
        i = fraction_end;
    }
    bool has_exponent = false;
    if (i < field.size()) {
        const char c = field[i];
        // The letter or the plus is consumed here, but a minus is left in place for
        // read_integer_field to take as the sign. So "1-5" and "1E-5" both get exponent -5.
        if (is_exponent_letter(c) || c == '+') {
            result.letter_q = c == 'Q' || c == 'q';
            ++i;
            // Only a letter in the very last column fails; "1E " leaves a blank, which reads as
            // exponent 0.
            if (i == field.size()) {
                result.error = FieldError::bad_character; // nothing after the letter
                return result;
            }
        } else if (c != '-') {
            result.error = FieldError::bad_character; // a character nothing takes
            return result;
        }
        has_exponent = true;
        const IntegerField exponent = read_integer_field(field.substr(i));
        if (exponent.error != FieldError::none) {
            result.error = FieldError::bad_character; // overflow included
            return result;
        }
        result.exponent = exponent.value;
    }
    // Blanks count as taken because the views include them: "-" is an error, but "- " passes and
    // reads as zero.
    const bool took_nothing = result.integer.empty() && result.fraction.empty();
    if (took_nothing && (has_sign || result.has_point || has_exponent)) {
        result.error = FieldError::bad_character; // "E5", a lone "-" or "."
    }
    return result;
}

Decimal digits(const Scan& scanned, int decimals)
{
    // The power of ten of the digit string's last digit, before truncation.
    std::int64_t power = scanned.exponent;
    std::uint64_t significand = 0;
    int kept = 0;
    std::int64_t dropped = 0;
    std::int64_t fraction_digits = 0;
    auto take = [&](std::string_view part, bool is_fraction) {
        for (const char c : part) {
            if (c == ' ') {
                continue;
            }
            // Counted before the digit is kept or skipped, since leading zeros and dropped digits
            // still shift the point: "0.05" has significand 5 and two fraction digits, hence 5 x
            // 10^-2.
            fraction_digits += is_fraction ? 1 : 0;
            if (kept == KEPT_DIGITS) {
                ++dropped; // dropped without rounding, as if zero
            } else if (kept > 0 || c != '0') {
                significand = significand * 10 + static_cast<std::uint64_t>(c - '0');
                ++kept;
            }
        }
    };
    take(scanned.integer, false);
    take(scanned.fraction, true);
    // A point in the field overrides the implied decimals. With decimals = 3, "1250" becomes 1250
    // x 10^-3, while "12.50" becomes 1250 x 10^-2.
    power -= scanned.has_point ? fraction_digits : decimals;
    power += dropped;
    if (significand == 0) {
        return {0, 0};
    }
    // Needs a non-zero significand, or it would never end; the return above sees to that. 1250 x
    // 10^-2 leaves as 125 x 10^-1, so equal values written with different trailing zeros scale
    // alike.
    while (significand % 10 == 0) {
        significand /= 10;
        ++power;
    }
    return {significand, power};
}

RealField scale_and_round(const Decimal& decimal, bool negative, bool letter_q)
{
    if (decimal.significand == 0) {
        return {0.0, FieldError::none}; // +0.0 whatever the sign, never out of range
    }
    const std::int64_t magnitude = decimal.power < 0 ? -decimal.power : decimal.power;
    // Checked before any power is formed, as the exponent text alone can ask for powers near 2^31.
    if (magnitude > MAX_DECIMAL_POWER) {
        return {0.0, FieldError::range_exceeded};
    }
    const Extended power_of_ten = magnitude < TABULATED_POWERS
                                      ? TABULATED_POWERS_OF_TEN[static_cast<std::size_t>(magnitude)]
                                      : power_of_ten_chain(magnitude);
    const Extended n = Extended::from_u64(decimal.significand);
    // A negative power divides by the positive one, because 10^-n has no exact binary form while
    // small positive powers do.
    const Extended x = decimal.power >= 0 ? n * power_of_ten : n / power_of_ten;
    const double rounded = x.to_double();
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(rounded);
    // The sign is still off, so the bit patterns order as the values do and integer comparisons
    // suffice. A result that rounded to zero or to a subnormal is refused just like infinity.
    if (bits >= INFINITY_BITS || bits < SMALLEST_NORMAL_BITS) {
        return {0.0, FieldError::range_exceeded};
    }
    if (bits > LARGEST_ACCEPTED_BITS && !letter_q) {
        return {0.0, FieldError::range_exceeded};
    }
    return {negative ? -rounded : rounded, FieldError::none};
}

} // namespace exponent_field

RealField read_exponent_field(std::string_view field, int decimals)
{
    const exponent_field::Scan scanned = exponent_field::scan(field);
    if (scanned.error != FieldError::none) {
        return {0.0, scanned.error};
    }
    const exponent_field::Decimal decimal = exponent_field::digits(scanned, decimals);
    return exponent_field::scale_and_round(decimal, scanned.negative, scanned.letter_q);
}

} // namespace crd2f01
