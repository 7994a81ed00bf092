// Reading numbers out of fixed-column fields: pure functions over a field's
// bytes. In numeric fields the blank is the only character that is ignored,
// and a field of blanks reads as zero.
#pragma once

#include "records/field_error.hpp"

#include <cstdint>
#include <string_view>

namespace crd2f01 {

struct IntegerField {
    std::int32_t value = 0;
    FieldError error = FieldError::none;
};

struct RealField {
    double value = 0.0;
    FieldError error = FieldError::none;
};

// An integer field: leading blanks, an optional sign (after which a digit is
// required), then digits with blanks ignored wherever they stand. Any other
// character is IO-07; a value outside the 32-bit range is IO-37.
IntegerField read_integer_field(std::string_view field);

// An exponent field with `decimals` implied decimals (used when the field
// has no point). The result is fixed bit for bit: 19 significant digits
// kept, the power of ten formed and applied in extended precision, one
// rounding to a double.
RealField read_exponent_field(std::string_view field, int decimals);

// The stages of read_exponent_field, exposed for tests and benchmarks.
namespace exponent_field {

// What the scan found: where the digits stand and what the exponent is.
struct Scan {
    FieldError error = FieldError::none;
    bool negative = false;
    bool has_point = false;
    bool letter_q = false;     // the exponent letter was Q or q
    std::string_view integer;  // integer part, blanks included
    std::string_view fraction; // fraction part, blanks included
    std::int32_t exponent = 0; // 0 without an exponent part
};

// The decimal value without its sign: significand x 10^power, the
// significand holding at most 19 digits and no trailing zero. A significand
// of 0 means the field had no significant digit.
struct Decimal {
    std::uint64_t significand = 0;
    std::int64_t power = 0;
};

Scan scan(std::string_view field);
// N without trailing zeros; a significand of 0 gives the zero Decimal.
Decimal strip_trailing_zeros(std::uint64_t significand, std::int64_t power);
Decimal digits(const Scan& scanned, int decimals);
// The double, or IO-38 when it is not a normal double.
RealField scale_and_round(const Decimal& decimal, bool negative, bool letter_q);

} // namespace exponent_field

} // namespace crd2f01
