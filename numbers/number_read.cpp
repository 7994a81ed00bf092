#include "numbers/number_read.hpp"

#include "numbers/extended.hpp"
#include "numbers/powers_of_ten.hpp"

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
constexpr std::uint64_t SMALLEST_NORMAL_BITS = 0x0010000000000000;
constexpr std::uint64_t INFINITY_BITS = 0x7FF0000000000000;

} // namespace

IntegerField integer_field::read_any(std::string_view field)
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
    // Nine digits cannot overflow: the common short field needs no checks.
    if (field.size() - i <= 9) {
        std::int32_t value = 0;
        bool any_digit = false;
        for (; i < field.size(); ++i) {
            const char c = field[i];
            if (c == ' ') {
                continue;
            }
            const auto digit = static_cast<unsigned char>(c - '0');
            if (digit > 9) {
                return {0, FieldError::bad_character};
            }
            any_digit = true;
            value = value * 10 + digit;
        }
        if (needs_digit && !any_digit) {
            return {0, FieldError::bad_character};
        }
        return {negative ? -value : value, FieldError::none};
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
        overflow |= __builtin_mul_overflow(value, 10, &times_ten);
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

constexpr bool is_exponent_letter(char c)
{
    return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}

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

Scan scan(std::string_view field)
{
    Scan result;
    const char* p = field.data();
    const char* const end = p + field.size();
    while (p < end && *p == ' ') {
        ++p;
    }
    bool has_sign = false;
    if (p < end && (*p == '+' || *p == '-')) {
        result.negative = *p == '-';
        has_sign = true;
        ++p;
    }
    const char* integer_end = take_digits(p, end);
    result.integer = std::string_view(p, static_cast<std::size_t>(integer_end - p));
    p = integer_end;
    if (p < end && *p == '.') {
        result.has_point = true;
        const char* fraction_end = take_digits(p + 1, end);
        result.fraction = std::string_view(p + 1, static_cast<std::size_t>(fraction_end - p - 1));
        p = fraction_end;
    }
    bool has_exponent = false;
    if (p < end) {
        const char c = *p;
        if (is_exponent_letter(c) || c == '+') {
            result.letter_q = c == 'Q' || c == 'q';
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
    const bool took_nothing = result.integer.empty() && result.fraction.empty();
    if (took_nothing && (has_sign || result.has_point || has_exponent)) {
        result.error = FieldError::bad_character; // "E5", a lone "-" or "."
    }
    return result;
}

Decimal digits(const Scan& scanned, int decimals)
{
    // The first 19 significant digits are kept and the rest dropped
    // without rounding, as if they were zeros. (Fields in the plain layout
    // never come here: read_plain takes them in one pass.)
    std::uint64_t significand = 0;
    int kept = 0;
    std::int64_t dropped = 0;
    std::int64_t fraction_digits = 0;
    auto take = [&](std::string_view part, bool is_fraction) {
        for (const char c : part) {
            if (c == ' ') {
                continue;
            }
            fraction_digits += is_fraction ? 1 : 0;
            if (kept == KEPT_DIGITS) {
                ++dropped;
            } else if (kept > 0 || c != '0') {
                significand = significand * 10 + static_cast<std::uint64_t>(c - '0');
                ++kept;
            }
        }
    };
    take(scanned.integer, false);
    take(scanned.fraction, true);
    // The power of ten of the last kept digit.
    const std::int64_t power = std::int64_t{scanned.exponent} -
                               (scanned.has_point ? fraction_digits : std::int64_t{decimals}) + dropped;
    return strip_trailing_zeros(significand, power);
}

RealField scale_and_round(const Decimal& decimal, bool negative, bool letter_q)
{
    if (divides_by_exact_power(decimal.significand, decimal.power)) {
        return {divide_by_exact_power(decimal.significand, decimal.power, negative), FieldError::none};
    }
    if (decimal.significand == 0) {
        return {0.0, FieldError::none}; // +0.0 whatever the sign, never out of range
    }
    const std::int64_t magnitude = decimal.power < 0 ? -decimal.power : decimal.power;
    if (magnitude > MAX_DECIMAL_POWER) {
        return {0.0, FieldError::range_exceeded};
    }
    const Extended power_of_ten = magnitude < TABULATED_POWERS
                                      ? TABULATED_POWERS_OF_TEN[static_cast<std::size_t>(magnitude)]
                                      : power_of_ten_chain(magnitude);
    const Extended n = Extended::from_u64(decimal.significand);
    const Extended x = decimal.power >= 0 ? n * power_of_ten : n / power_of_ten;
    const double rounded = x.to_double();
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(rounded);
    if (bits >= INFINITY_BITS || bits < SMALLEST_NORMAL_BITS) {
        return {0.0, FieldError::range_exceeded};
    }
    if (bits > LARGEST_ACCEPTED_BITS && !letter_q) {
        return {0.0, FieldError::range_exceeded};
    }
    const std::uint64_t sign = negative ? std::uint64_t{1} << 63 : 0;
    return {std::bit_cast<double>(bits | sign), FieldError::none};
}

} // namespace exponent_field

namespace {

using namespace digit_words;

// Appends the digits from p on to n and counts them; returns where they
// end. n wraps when more than 19 digits come, which the caller refuses.
// `begin` is the start of the field: near its end the last eight
// characters of the field are loaded, so that no read leaves the field.
[[gnu::always_inline]] inline const char* take_digit_run(const char* begin, const char* p, const char* end,
                                                         std::uint64_t& n, int& count)
{
    // A run of one digit (the "0" of "0.123") is cheaper taken alone.
    const auto is_digit_at = [&](const char* q) {
        return q < end && static_cast<unsigned char>(*q - '0') < 10;
    };
    if (!is_digit_at(p)) {
        return p;
    }
    if (!is_digit_at(p + 1)) {
        n = n * 10 + static_cast<unsigned char>(*p - '0');
        ++count;
        return p + 1;
    }
    while (p < end) {
        const std::ptrdiff_t left = end - p;
        std::uint64_t word = 0;
        if (left >= 8) {
            word = load_eight(p);
        } else if (end - begin >= 8) {
            word = load_eight(end - 8) >> (8 * (8 - left)); // zero bytes, no digits, after the field
        } else {
            for (; p < end && static_cast<unsigned char>(*p - '0') < 10; ++p, ++count) {
                n = n * 10 + static_cast<unsigned char>(*p - '0');
            }
            return p;
        }
        const int k = leading_matches(non_digits(word));
        if (k == 0) {
            return p;
        }
        // The k digits moved to the top, with '0's below them.
        const std::uint64_t digits = k == 8 ? word : (word << (8 * (8 - k))) | (repeated('0') >> (8 * k));
        n = n * INTEGER_POWERS_OF_TEN[static_cast<std::size_t>(k)] + eight_digits_value(digits);
        count += k;
        p += k;
        if (k < 8) {
            return p;
        }
    }
    return p;
}

const char* skip_blanks(const char* p, const char* end)
{
    while (end - p >= 8) {
        const int k = leading_matches(bytes_other_than(load_eight(p), ' '));
        p += k;
        if (k < 8) {
            return p;
        }
    }
    while (p < end && *p == ' ') {
        ++p;
    }
    return p;
}

// One pass over a field in the plain layout that real coordinates use:
// leading blanks, a sign, digits with a point among them, an exponent
// letter (or a bare sign) with a signed exponent, and nothing after it; 19
// digits at most and no blank inside. It gives what scan and digits give
// for such a field; for any other field it says no and leaves the field
// to them.
struct PlainField {
    bool plain = false;
    bool negative = false;
    bool letter_q = false;
    exponent_field::Decimal decimal;
};

// Trailing zeros of the significand change the result only through a
// power of ten that is inexact in the 64-bit significand: within
// 10^-27..10^27 (5^27 < 2^64) N x 10^p and (N / 10^z) x 10^(p+z) are one
// rounding of the same exact value. N has at most 19 digits, so z <= 19.

exponent_field::Decimal decimal_of(std::uint64_t n, std::int64_t power)
{
    if (n != 0 && power >= -MAX_EXACT_POWER_OF_TEN && power + KEPT_DIGITS <= MAX_EXACT_POWER_OF_TEN) {
        return {n, power};
    }
    return exponent_field::strip_trailing_zeros(n, power);
}

PlainField read_plain(std::string_view field, int decimals)
{
    PlainField result;
    const char* p = field.data();
    const char* const end = p + field.size();
    p = skip_blanks(p, end);
    if (p < end && (*p == '+' || *p == '-')) {
        result.negative = *p == '-';
        ++p;
    }
    std::uint64_t n = 0;
    int digits = 0;
    p = take_digit_run(field.data(), p, end, n, digits);
    bool has_point = false;
    int fraction = 0;
    if (p < end && *p == '.') {
        has_point = true;
        p = take_digit_run(field.data(), p + 1, end, n, fraction);
        digits += fraction;
    }
    if (digits == 0 || digits > KEPT_DIGITS) {
        return result;
    }
    std::int64_t exponent = 0;
    if (p < end) {
        const char c = *p;
        bool exponent_negative = false;
        if (c == '-') {
            exponent_negative = true;
            ++p;
        } else if (c == '+' || exponent_field::is_exponent_letter(c)) {
            result.letter_q = c == 'Q' || c == 'q';
            ++p;
            if (p < end && (*p == '+' || *p == '-')) {
                exponent_negative = *p == '-';
                ++p;
            }
        } else {
            return result;
        }
        // Nine digits at most, so that no exponent can overflow here.
        const char* first = p;
        for (; p < end && static_cast<unsigned char>(*p - '0') < 10; ++p) {
            if (p - first == 9) {
                return result;
            }
            exponent = exponent * 10 + static_cast<unsigned char>(*p - '0');
        }
        if (p != end || p == first) {
            return result;
        }
        exponent = exponent_negative ? -exponent : exponent;
    }
    result.plain = true;
    result.decimal = decimal_of(n, exponent - (has_point ? fraction : decimals));
    return result;
}

} // namespace

RealField exponent_field::read_any(std::string_view field, int decimals)
{
    const PlainField plain = read_plain(field, decimals);
    if (plain.plain) {
        return scale_and_round(plain.decimal, plain.negative, plain.letter_q);
    }
    const Scan scanned = scan(field);
    if (scanned.error != FieldError::none) {
        return {0.0, scanned.error};
    }
    return scale_and_round(digits(scanned, decimals), scanned.negative, scanned.letter_q);
}

} // namespace crd2f01
