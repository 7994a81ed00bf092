/*
 * Converts the text of number fields to 32-bit integers and to doubles, with blanks among the
 * digits passed over. A real goes through three steps: scan splits the text into sign, digits and
 * exponent, digits turns these into an integer times a power of ten, and scale_and_round makes the
 * double and tests its range. The steps share no state; each hands its result to the next. A
 * failure comes back as an error code with the value 0.
 */
#include "crd2f01/numbers/number_read.hpp"

#include "crd2f01/numbers/extended.hpp"
#include "crd2f01/numbers/powers_of_ten.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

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
// The pattern of 2^-1022. Lower patterns are subnormals or zero.
constexpr std::uint64_t SMALLEST_NORMAL_BITS = 0x0010000000000000;
// All exponent bits set and no fraction; finite positive doubles have lower patterns.
constexpr std::uint64_t INFINITY_BITS = 0x7FF0000000000000;

} // namespace

// Blanks do not end the number: "1 2" reads as 12, and a field of blanks alone as 0.
IntegerField integer_field::read_any(std::string_view field)
{
    const Lead lead = read_lead(field);
    std::size_t i = lead.after;
    const bool negative = lead.negative;
    const bool needs_digit = lead.has_sign;
    // Nine digits cannot overflow: the common short field needs no checks.
    if (field.size() - i <= 9) {
        std::int32_t value = 0;
        bool any_digit = false;
        for (; i < field.size(); ++i) {
            const char c = field[i];
            if (c == ' ') {
                continue;
            }
            // Characters below '0' wrap round to large unsigned values, so one comparison catches
            // both sides of the digits.
            const auto digit = static_cast<unsigned char>(c - '0');
            if (digit > 9) {
                return {0, FieldError::bad_character};
            }
            any_digit = true;
            value = value * 10 + digit;
        }
        // A sign with no digit after it is an error, while a blank field without a sign is zero.
        if (needs_digit && !any_digit) {
            return {0, FieldError::bad_character};
        }
        return {negative ? -value : value, FieldError::none};
    }
    // Accumulated toward the sign, so that -2147483648 reads.
    std::int32_t value = 0;
    // Overflow is only noted and the loop goes on, so a bad character further along is still found
    // and is the error reported.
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
        overflow |= __builtin_mul_overflow(value, 10, &times_ten);
        // For -2147483648 the value reaches -214748364, then -2147483640, and taking away 8 just
        // fits. Built as a positive number, 2147483648 would overflow.
        overflow |= negative ? __builtin_sub_overflow(times_ten, digit, &value)
                             : __builtin_add_overflow(times_ten, digit, &value);
    }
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

constexpr bool is_blank_or_digit(char c)
{
    return c == ' ' || static_cast<unsigned char>(c - '0') < 10;
}

// Passes blanks and digits from p on; returns where they stop.
const char* take_digits(const char* p, const char* end)
{
    while (p < end && is_blank_or_digit(*p)) {
        ++p;
    }
    return p;
}

} // namespace

// The value is unchanged: 1500 with power -2 becomes 15 with power 0. Zero must leave first, since
// it divides by ten for ever; its power is dropped too.
Decimal strip_trailing_zeros(std::uint64_t significand, std::int64_t power)
{
    if (significand == 0) {
        return {0, 0};
    }
    while (significand % 10 == 0) {
        significand /= 10;
        ++power;
    }
    return {significand, power};
}

// Only splits and checks the text; the digit parts are views into the field, blanks included, and
// must not outlive it. "12.5E3" gives "12", "5" and exponent 3. On an error the other members are
// only partly filled.
Scan scan(std::string_view field)
{
    Scan result;
    const Lead lead = read_lead(field);
    result.negative = lead.negative;
    const bool has_sign = lead.has_sign;
    const char* p = field.data() + lead.after;
    const char* const end = field.data() + field.size();
    const char* integer_end = take_digits(p, end);
    result.integer_text = std::string_view(p, static_cast<std::size_t>(integer_end - p));
    p = integer_end;
    if (p < end && *p == '.') {
        result.has_point = true;
        const char* fraction_end = take_digits(p + 1, end);
        result.fraction_text = std::string_view(p + 1, static_cast<std::size_t>(fraction_end - p - 1));
        p = fraction_end;
    }
    bool has_exponent = false;
    if (p < end) {
        const char c = *p;
        // A letter or a plus is passed over, but a minus is left for the integer reader to take as
        // the sign: both "1.5E-3" and "1.5-3" hand on "-3".
        if (is_exponent_letter(c) || c == '+') {
            result.letter_q = is_letter_q(c);
            ++p;
            if (p == end) {
                result.error = FieldError::bad_character; // nothing after the letter
                return result;
            }
        } else if (c != '-') {
            result.error = FieldError::bad_character; // a character nothing takes
            return result;
        }
        has_exponent = true;
        const IntegerField exponent =
            read_integer_field(std::string_view(p, static_cast<std::size_t>(end - p)));
        if (exponent.error != FieldError::none) {
            result.error = FieldError::bad_character; // overflow included
            return result;
        }
        result.exponent = exponent.value;
    }
    // A field with no digits, sign, point or exponent is not an error here; its significand comes
    // out as zero.
    const bool took_nothing = result.integer_text.empty() && result.fraction_text.empty();
    if (took_nothing && (has_sign || result.has_point || has_exponent)) {
        result.error = FieldError::bad_character; // "E5", a lone "-" or "."
    }
    return result;
}

// `decimals` counts only when the text has no point: with decimals 2, "125" becomes 125 with power
// -2, that is 1.25, while "12.50" gives 1250 with power -2, then 125 with power -1.
Decimal digits(const Scan& scanned, int decimals)
{
    // The first 19 significant digits are kept and the rest dropped
    // without rounding, as if they were zeros.
    std::uint64_t significand = 0;
    int kept = 0;
    std::int64_t dropped = 0;
    std::int64_t fraction_digits = 0;
    auto take = [&](std::string_view part, bool is_fraction) {
        for (const char c : part) {
            if (c == ' ') {
                continue;
            }
            // Counted before the digit is kept, dropped or skipped as a leading zero, since each
            // one moves the point: "0.001" keeps one digit but has power -3.
            fraction_digits += is_fraction ? 1 : 0;
            if (kept == KEPT_DIGITS) {
                // A dropped digit raises the power by one: 21 integer digits keep 19 and add 2.
                // For a dropped fraction digit this cancels its count in fraction_digits.
                ++dropped;
            } else if (kept > 0 || c != '0') {
                significand = significand * 10 + static_cast<std::uint64_t>(c - '0');
                ++kept;
            }
        }
    };
    take(scanned.integer_text, false);
    take(scanned.fraction_text, true);
    // The power of ten of the last kept digit.
    const std::int64_t power = std::int64_t{scanned.exponent} -
                               (scanned.has_point ? fraction_digits : std::int64_t{decimals}) + dropped;
    return strip_trailing_zeros(significand, power);
}

RealField scale_and_round(const Decimal& decimal, bool negative, bool letter_q)
{
    // Tried before the extended arithmetic; what it takes returns without the range tests below.
    if (divides_by_exact_power(decimal.significand, decimal.power)) {
        return {divide_by_exact_power(decimal.significand, decimal.power, negative), FieldError::none};
    }
    if (decimal.significand == 0) {
        return {0.0, FieldError::none}; // +0.0 whatever the sign, never out of range
    }
    const std::int64_t magnitude = decimal.power < 0 ? -decimal.power : decimal.power;
    // Tested after the zero case, so a zero is not refused for its exponent, and before the powers
    // are looked up or built.
    if (magnitude > MAX_DECIMAL_POWER) {
        return {0.0, FieldError::range_exceeded};
    }
    const Extended power_of_ten = magnitude < TABULATED_POWERS
                                      ? TABULATED_POWERS_OF_TEN[static_cast<std::size_t>(magnitude)]
                                      : power_of_ten_chain(magnitude);
    const Extended n = Extended::from_u64(decimal.significand);
    // Negative powers divide by the positive power of ten. The quotient or product is rounded to
    // 64 bits, and to_double then rounds it to 53.
    const Extended x = decimal.power >= 0 ? n * power_of_ten : n / power_of_ten;
    const double rounded = x.to_double();
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(rounded);
    // The sign is still left out, so the patterns, read as integers, stand in the order of the
    // values. Infinity, subnormals and a result that rounded to zero are refused, even with the
    // letter Q.
    if (bits >= INFINITY_BITS || bits < SMALLEST_NORMAL_BITS) {
        return {0.0, FieldError::range_exceeded};
    }
    // Without Q, the four highest finite patterns, those ending in C to F, are refused as well.
    if (bits > LARGEST_ACCEPTED_BITS && !letter_q) {
        return {0.0, FieldError::range_exceeded};
    }
    // Put in last, because a set top bit would make the pattern of any negative value exceed
    // INFINITY_BITS.
    const std::uint64_t sign = negative ? std::uint64_t{1} << 63 : 0;
    return {std::bit_cast<double>(bits | sign), FieldError::none};
}

} // namespace exponent_field

// Scan errors end here, before any arithmetic; range errors can come only from the last step.
RealField exponent_field::read_any(std::string_view field, int decimals)
{
    const Scan scanned = scan(field);
    if (scanned.error != FieldError::none) {
        return {0.0, scanned.error};
    }
    return scale_and_round(digits(scanned, decimals), scanned.negative, scanned.letter_q);
}

} // namespace crd2f01
