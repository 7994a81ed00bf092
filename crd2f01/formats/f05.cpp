/*
 * Builds the text of single F05 records in a buffer the caller owns. A coordinate is first laid
 * out as 20 characters by bohr_field_text, then placed as plain text beside NEQ by the record
 * layer. Callers see a misfit only as an empty view.
 */
#include "crd2f01/formats/f05.hpp"

#include "crd2f01/numbers/number_write.hpp"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace crd2f01 {
namespace {

// Same columns as COORDINATE_LIST, but with text items, so the prepared digits and D go out
// unchanged.
inline constexpr FieldLayout COORDINATE_WRITE_LIST{coordinate_record_fields(fields::text(BOHR_WIDTH))};

std::string_view built(const BuiltRecord& record, std::span<char> out)
{
    if (record.failure != FailureCode::none) {
        return {};
    }
    // The length counts the CR LF, which is cut off here so that the caller can choose the line
    // end.
    return {out.data(), record.length - RECORD_TERMINATOR.size()};
}

// Writes n's last `count` decimal digits, leading zeros included, ending
// before `end`; returns where they start.
char* put_digits(std::uint64_t n, int count, char* end)
{
    for (int i = 0; i < count; ++i) {
        *--end = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    return end;
}

} // namespace

BohrField bohr_field_text(const BohrDigits& value)
{
    assert(value.digits < BOHR_DIGITS_END && std::abs(value.exponent) <= BOHR_LARGEST_EXPONENT);
    BohrField field;
    field.fill(' ');
    // Filled from the right: digits 1889726000 with exponent 2 give 0.1889726000D+02, 16
    // characters behind four blanks, the D in column 17.
    char* at = field.data() + field.size();
    at = put_digits(static_cast<std::uint64_t>(std::abs(value.exponent)), BOHR_EXPONENT_DIGITS, at);
    *--at = value.exponent < 0 ? '-' : '+';
    *--at = MARKER[0];
    at = put_digits(value.digits, BOHR_DECIMALS, at);
    *--at = '.';
    *--at = '0';
    if (value.negative) {
        *--at = '-';
    }
    return field;
}

bool neq_marks_the_block(std::int32_t neq)
{
    std::array<char, NEQ_WIDTH> field{};
    write_integer_field(neq, field);
    return field.back() == MARKER.back();
}

std::string_view atomic_number_record(std::span<const std::int32_t> numbers, std::span<char> out)
{
    // More than eight numbers would overrun the values array.
    assert(numbers.size() <= ATOMIC_NUMBERS_PER_RECORD);
    std::array<WriteValue, ATOMIC_NUMBERS_PER_RECORD> values{};
    std::transform(numbers.begin(), numbers.end(), values.begin(),
                   [](std::int32_t z) { return WriteValue::of(z); });
    // A short last record passes only the numbers it has: ten atoms leave two for the second
    // record.
    return built(build_record(ATOMIC_NUMBER_LIST, std::span(values).first(numbers.size()), out), out);
}

std::string_view coordinate_record(const std::array<std::string_view, 3>& fields, std::int32_t neq,
                                   std::span<char> out)
{
    const std::array values = {WriteValue::of(fields[0]), WriteValue::of(fields[1]),
                               WriteValue::of(fields[2]), WriteValue::of(neq)};
    return built(build_record(COORDINATE_WRITE_LIST, values, out), out);
}

std::string_view closing_record(std::span<char> out)
{
    // Its D's stand in the marker columns too, but NEQ 0 keeps it from being a marker record.
    const BohrField zero = bohr_field_text({});
    const std::string_view text(zero.data(), zero.size());
    return coordinate_record({text, text, text}, CLOSING_NEQ, out);
}

} // namespace crd2f01
