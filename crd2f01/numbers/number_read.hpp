// Reading numbers out of fixed-column fields: pure functions over a field's
// bytes. In numeric fields the blank is the only character that is ignored,
// and a field of blanks reads as zero.
#pragma once

#include "crd2f01/numbers/digit_words.hpp"
#include "crd2f01/numbers/extended.hpp"
#include "crd2f01/numbers/field_error.hpp"
#include "crd2f01/numbers/powers_of_ten.hpp"

#include <array>
#include <bit>
#include <cassert>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace crd2f01 {

// Dividing in doubles (divide_in_double) needs IEEE doubles computed in
// their own precision, as on every 64-bit target.
static_assert(std::numeric_limits<double>::is_iec559);
static_assert(FLT_EVAL_METHOD == 0);

struct IntegerField {
    std::int32_t value = 0;
    FieldError error = FieldError::none;
};

struct RealField {
    double value = 0.0;
    FieldError error = FieldError::none;
};

// Every number field starts the same way: leading blanks, then an optional
// sign. `after` is where what follows starts.
struct Lead {
    std::size_t after = 0;
    bool negative = false;
    bool has_sign = false;
};

constexpr Lead read_lead(std::string_view field)
{
    Lead lead;
    while (lead.after < field.size() && field[lead.after] == ' ') {
        ++lead.after;
    }
    if (lead.after < field.size() && (field[lead.after] == '+' || field[lead.after] == '-')) {
        lead.negative = field[lead.after] == '-';
        lead.has_sign = true;
        ++lead.after;
    }
    return lead;
}

// The same rule on eight columns taken as one word, whose first byte that
// is not a blank is `non_blank` (as bytes_other_than gives it, not zero).
struct WordLead {
    int after = 0; // where what follows the lead starts
    bool negative = false;
};

[[gnu::always_inline]] inline WordLead read_lead(std::uint64_t word, std::uint64_t non_blank)
{
    WordLead result;
    result.after = std::countr_zero(non_blank) / 8;
    const auto lead = static_cast<char>(word >> (8 * result.after)); // from the word: no load waits
    result.negative = lead == '-';
    result.after += (lead == '-' ? 1 : 0) | (lead == '+' ? 1 : 0);
    return result;
}

// The letters that start an exponent, D, E or Q in either case; Q marks an
// extended-precision value. Setting bit 0x20 folds exactly the upper case
// letter onto the lower.
constexpr bool is_exponent_letter(char c)
{
    const auto lower = static_cast<char>(c | 0x20);
    return lower == 'd' || lower == 'e' || lower == 'q';
}

constexpr bool is_letter_q(char c)
{
    return static_cast<char>(c | 0x20) == 'q';
}

// An integer field: leading blanks, an optional sign (after which a digit is
// required), then digits with blanks ignored wherever they stand. Any other
// character is IO-07; a value outside the 32-bit range is IO-37.
inline IntegerField read_integer_field(std::string_view field);

namespace integer_field {

// Every field.
IntegerField read_any(std::string_view field);

// A field of at most eight columns in the usual shape, blanks, a sign and
// digits with no blank among them, is taken as one word: right-aligned,
// with blanks before it, which read as leading blanks. Any other field is
// left to read_any.
[[gnu::always_inline]] inline bool read_short(std::string_view field, IntegerField& result)
{
    using namespace digit_words;
    const std::size_t width = field.size();
    if (width == 0 || width > 8) {
        return false;
    }
    const auto before = static_cast<int>(8 - width);
    const std::uint64_t word =
        (load_up_to_eight(field.data(), width) << (8 * before)) | (repeated(' ') & low_bytes(before));
    const std::uint64_t non_blank = bytes_other_than(word, ' ');
    if (non_blank == 0) {
        result = {0, FieldError::none}; // blanks only
        return true;
    }
    const auto [start, negative] = read_lead(word, non_blank);
    if (start == 8 || (non_digits(word) & ~low_bytes(start)) != 0) {
        return false; // a sign alone, a blank among the digits, another character
    }
    const auto value = static_cast<std::int32_t>(
        eight_digits_value((word & ~low_bytes(start)) | (repeated('0') & low_bytes(start))));
    result = {negative ? -value : value, FieldError::none};
    return true;
}

} // namespace integer_field

[[gnu::always_inline]] inline IntegerField read_integer_field(std::string_view field)
{
    IntegerField result;
    if (integer_field::read_short(field, result)) {
        return result;
    }
    return integer_field::read_any(field);
}

// An exponent field with `decimals` implied decimals (used when the field
// has no point). The result is fixed bit for bit: 19 significant digits
// kept, the power of ten formed and applied in extended precision, one
// rounding to a double.
inline RealField read_exponent_field(std::string_view field, int decimals);

// The stages of read_exponent_field, exposed for tests and benchmarks.
namespace exponent_field {

// What the scan found: where the digits stand and what the exponent is.
struct Scan {
    FieldError error = FieldError::none;
    bool negative = false;
    bool has_point = false;
    bool letter_q = false;          // the exponent letter was Q or q
    std::string_view integer_text;  // integer part, blanks included
    std::string_view fraction_text; // fraction part, blanks included
    std::int32_t exponent = 0;      // 0 without an exponent part
};

// The decimal value without its sign: significand x 10^power, the
// significand holding at most 19 digits and no trailing zero. A significand
// of 0 means the field had no significant digit.
struct Decimal {
    std::uint64_t significand = 0;
    std::int64_t power = 0;
};

// Every field, by the stages below; read_exponent_field takes the
// aligned layout itself and leaves the rest to this.
RealField read_any(std::string_view field, int decimals);

Scan scan(std::string_view field);
// N without trailing zeros; a significand of 0 gives the zero Decimal.
Decimal strip_trailing_zeros(std::uint64_t significand, std::int64_t power);
Decimal digits(const Scan& scanned, int decimals);
// The double, or IO-38 when it is not a normal double.
RealField scale_and_round(const Decimal& decimal, bool negative, bool letter_q);

// ---- the aligned layout ------------------------------------------------------
// Coordinates are written as "   -0.1234567890D+03": an exponent of four
// characters (letter, sign, two digits) fills the field's last columns and
// the 16 columns before it hold blanks, a sign and digits with one point,
// the point among the first eight, so that the other eight are all digits.
// Such a field is taken as two words and checked and converted with a few
// word operations, without a branch on its sign, and its value, N / 10^k
// with 10^k exact, with one division. Inlined where the field's width is
// a constant. What this takes is exactly what scan and digits would take
// in the same way.

inline constexpr int ALIGNED_MANTISSA = 16;
inline constexpr int ALIGNED_EXPONENT = 4;

struct Aligned {
    bool taken = false; // false: not this layout
    bool negative = false;
    bool letter_q = false;
    std::uint64_t n = 0; // every digit, at most 15
    std::int32_t power = 0;
};

[[gnu::always_inline]] inline Aligned read_aligned(std::string_view field)
{
    using namespace digit_words;
    Aligned result;
    if (field.size() != ALIGNED_MANTISSA + ALIGNED_EXPONENT) {
        return result; // wider fields are left to read_any, which takes every field
    }
    const char* const mantissa = field.data();
    const char* const exponent = mantissa + ALIGNED_MANTISSA;
    // The exponent: letter, sign, two digits.
    const char letter = exponent[0];
    const char sign = exponent[1];
    const auto tens = static_cast<unsigned char>(exponent[2] - '0');
    const auto units = static_cast<unsigned char>(exponent[3] - '0');
    if (!is_exponent_letter(letter) || (sign != '+' && sign != '-') || tens > 9 || units > 9) {
        return result;
    }
    const std::uint64_t first = load_eight(mantissa);
    const std::uint64_t second = load_eight(mantissa + 8);
    const std::uint64_t non_blank = bytes_other_than(first, ' ');
    if (non_digits(second) != 0 || non_blank == 0) {
        return result;
    }
    // The lead, then digits and one point.
    const WordLead lead = read_lead(first, non_blank);
    const int start = lead.after;
    result.negative = lead.negative;
    const std::uint64_t others = non_digits(first) & ~low_bytes(start);
    if (others == 0 || (others & (others - 1)) != 0) {
        return result; // no point here, or a second character that is not a digit
    }
    const int point = std::countr_zero(others) / 8;
    if (static_cast<char>(first >> (8 * point)) != '.') {
        return result;
    }
    // The digits as one run: those before the point move up one byte onto
    // it, and every byte up to the first digit becomes '0'.
    std::uint64_t digits = (first & ~low_bytes(point + 1)) | ((first << 8) & low_bytes(point + 1));
    digits = (digits & ~low_bytes(start + 1)) | (repeated('0') & low_bytes(start + 1));
    result.n = eight_digits_value(digits) * 100000000 + eight_digits_value(second);
    const int value = tens * 10 + units;
    result.power = (sign == '-' ? -value : value) - (ALIGNED_MANTISSA - 1 - point);
    result.letter_q = is_letter_q(letter);
    result.taken = true;
    return result;
}

// Most coordinates are N / 10^k with 10^k exact: N x 10^power with N not 0
// and power from -27 to -1. The quotient then lies between 10^-27 and
// 2^64, a normal double far from every limit, and trailing zeros of N
// change nothing. The sign goes on as a bit, without a branch.
constexpr bool divides_by_exact_power(std::uint64_t n, std::int64_t power)
{
    return n != 0 && power < 0 && power >= -MAX_EXACT_POWER_OF_TEN;
}

// The quotient as the extended division gives it: N and 10^k exact, one
// rounding to 64 bits, then one to a double.
inline double divide_in_extended(std::uint64_t n, std::int64_t power)
{
    const Extended p = TABULATED_POWERS_OF_TEN[static_cast<std::size_t>(-power)];
    return (Extended::from_u64(n) / p).to_double();
}

// The same quotient from one division of doubles, when that is sure to give
// it: N below 2^53 and 10^k up to 10^22 are exact doubles, so q = N / 10^k
// is the exact quotient x rounded once. Rounding x first to 64 bits changes
// that only when it lands x on the midpoint between two doubles, that is
// when x lies within 2^-12 of a unit in q's last place (ulp) from such a
// midpoint. The distance is found exactly in integers, q = M x 2^e:
//     (x / 2^e - M) x 5^k = N x 2^(-e-k) - M x 5^k = d, |d| <= 5^k / 2,
// and every x with |2d| >= (1 - 2^-9) x 5^k, well inside 2^-12 ulp of the
// midpoint, is left to the extended division, as is every q that is a
// power of two, whose lower neighbour is nearer than half an ulp.
[[gnu::always_inline]] inline bool divide_in_double(std::uint64_t n, std::int64_t power, double& quotient)
{
    assert(n != 0 && power < 0);
    constexpr std::uint64_t FRACTION = (std::uint64_t{1} << 52) - 1;
    if (n >= std::uint64_t{1} << 53 || power < -MAX_DOUBLE_POWER_OF_TEN) {
        return false;
    }
    const auto k = static_cast<std::size_t>(-power);
    const double q = static_cast<double>(static_cast<std::int64_t>(n)) / DOUBLE_POWERS_OF_TEN[k];
    const auto bits = std::bit_cast<std::uint64_t>(q);
    const std::uint64_t m = (bits & FRACTION) | (FRACTION + 1);
    // q is normal, from 10^-22 to below 2^53, so -e-k runs from 2 to 104.
    const int shift = 1075 - static_cast<int>(bits >> 52) - static_cast<int>(k);
    const auto d = static_cast<std::int64_t>(
        static_cast<std::uint64_t>((u128{n} << shift) - u128{m} * POWERS_OF_FIVE[k]));
    const auto twice = static_cast<std::uint64_t>(d < 0 ? -d : d) * 2;
    if (512 * twice >= 511 * POWERS_OF_FIVE[k] || (bits & FRACTION) == 0) {
        return false;
    }
    quotient = q;
    return true;
}

inline double divide_by_exact_power(std::uint64_t n, std::int64_t power, bool negative)
{
    double x = 0.0;
    if (!divide_in_double(n, power, x)) {
        x = divide_in_extended(n, power);
    }
    const std::uint64_t sign = negative ? std::uint64_t{1} << 63 : 0;
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) | sign);
}

// ---- the normalised layout --------------------------------------------------
// Nearly every coordinate of a file comes normalised, "    0.1234567890D+01"
// or "   -0.1234567890D+01": three blanks, a blank or the minus sign, "0.",
// ten digits and the exponent. Such a field is N / 10^k with N the ten
// digits, as read_aligned would find it, and is taken with fewer steps that
// depend on one another (no search for the sign and the point): its value
// goes as divide_by_exact_power gives it. Any other field, and a value that
// is no exact quotient, is left to read_aligned and the readers after it.
[[gnu::always_inline]] inline bool read_normalised(std::string_view field, double& value)
{
    using namespace digit_words;
    if (field.size() != ALIGNED_MANTISSA + ALIGNED_EXPONENT) {
        return false;
    }
    const char* const exponent = field.data() + ALIGNED_MANTISSA;
    const char letter = exponent[0];
    const char sign = exponent[1];
    const auto tens = static_cast<unsigned char>(exponent[2] - '0');
    const auto units = static_cast<unsigned char>(exponent[3] - '0');
    const std::uint64_t first = load_eight(field.data());
    const std::uint64_t second = load_eight(field.data() + 8);
    // The first six columns, then the two digits after them (the six
    // become '0', so that the word's digit test covers all eight).
    constexpr std::uint64_t POSITIVE = 0x2E3020202020; // "    0."
    constexpr std::uint64_t NEGATIVE = 0x2E302D202020; // "   -0."
    const std::uint64_t lead = first & low_bytes(6);
    const bool negative = lead == NEGATIVE;
    const std::uint64_t digits = (first & ~low_bytes(6)) | (repeated('0') & low_bytes(6));
    if ((lead != POSITIVE && !negative) || (non_digits(digits) | non_digits(second)) != 0 ||
        !is_exponent_letter(letter) || (sign != '+' && sign != '-') || tens > 9 || units > 9) {
        return false;
    }
    const std::uint64_t n = ((digits >> 48) & 0x0F) * 1000000000 + ((digits >> 56) & 0x0F) * 100000000 +
                            eight_digits_value(second);
    const int magnitude = tens * 10 + units;
    const std::int64_t power = (sign == '-' ? -magnitude : magnitude) - 10;
    if (!divides_by_exact_power(n, power)) {
        return false;
    }
    value = divide_by_exact_power(n, power, negative);
    return true;
}

} // namespace exponent_field

[[gnu::always_inline]] inline RealField read_exponent_field(std::string_view field, int decimals)
{
    if (double value = 0.0; exponent_field::read_normalised(field, value)) {
        return {value, FieldError::none};
    }
    const exponent_field::Aligned aligned = exponent_field::read_aligned(field);
    if (!aligned.taken) {
        return exponent_field::read_any(field, decimals);
    }
    if (exponent_field::divides_by_exact_power(aligned.n, aligned.power)) {
        return {exponent_field::divide_by_exact_power(aligned.n, aligned.power, aligned.negative),
                FieldError::none};
    }
    // Trailing zeros change nothing within 10^-27..10^27, where every power
    // of ten is exact (TABULATED_POWERS_OF_TEN); beyond, they go as digits()
    // drops them.
    return exponent_field::scale_and_round(exponent_field::strip_trailing_zeros(aligned.n, aligned.power),
                                           aligned.negative, aligned.letter_q);
}

} // namespace crd2f01
