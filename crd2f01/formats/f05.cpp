/*
 * Builds single F05 records as text in a buffer the caller supplies, and formats the coordinate
 * fields they hold. The record functions return a view into that buffer, without the line end, so
 * it lasts only as long as the buffer does. An empty view means the record could not be built.
 */
#include "crd2f01/formats/f05.hpp"

#include "crd2f01/numbers/digit_words.hpp"
#include "crd2f01/numbers/number_write.hpp"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace crd2f01 {
namespace {

// Coordinates arrive here already formatted, so this list takes them as text of the field's width,
// not as numbers.
inline constexpr FieldLayout COORDINATE_WRITE_LIST{coordinate_record_fields(fields::text(BOHR_WIDTH))};

std::string_view built(const BuiltRecord& record, std::span<char> out)
{
    if (record.failure != FailureCode::none) {
        return {};
    }
    return {out.data(), record.length - RECORD_TERMINATOR.size()};
}

} // namespace

BohrField bohr_field_text(const BohrDigits& value)
{
    using namespace digit_words;
    assert(value.digits < BOHR_DIGITS_END && std::abs(value.exponent) <= BOHR_LARGEST_EXPONENT);
    static_assert(BOHR_WIDTH == 20 && BOHR_DECIMALS == 10 && BOHR_EXPONENT_DIGITS == 2);
    // Columns 1-8: three blanks, the sign or a fourth blank, "0." and the
    // first two digits; 9-16: the other eight; 17-20: "D", the exponent's
    // sign and its two digits, stored with the last four digits before them.
    constexpr std::uint64_t EIGHT_DIGITS = 100000000;
    // Each word holds its leftmost column in the low byte. For digits 1234567890 and exponent 1,
    // head ends in "0.12", digits is "34567890" and tail is "D+01".
    const std::uint64_t head = (repeated(' ') & low_bytes(3)) |
                               (static_cast<std::uint64_t>(value.negative ? '-' : ' ') << 24) |
                               (std::uint64_t{'0'} << 32) | (std::uint64_t{'.'} << 40) |
                               (last_digit_characters(value.digits / EIGHT_DIGITS, 2) << 48);
    const std::uint64_t digits = eight_digit_characters(value.digits % EIGHT_DIGITS);
    const auto exponent = static_cast<std::uint64_t>(std::abs(value.exponent));
    const std::uint64_t tail = static_cast<std::uint64_t>(MARKER[0]) |
                               (static_cast<std::uint64_t>(value.exponent < 0 ? '-' : '+') << 8) |
                               (last_digit_characters(exponent, 2) << 16);
    BohrField field;
    store_eight(field.data(), head);
    store_eight(field.data() + 8, digits);
    // Starts four bytes back, writing "7890" a second time in the example above, so that the eight
    // bytes end exactly at column 20; a store at offset 16 would run past the field.
    store_eight(field.data() + 12, (digits >> 32) | (tail << 32));
    return field;
}

bool neq_marks_the_block(std::int32_t neq)
{
    // Only the last column of the written field counts, so NEQs ending in the same digit, such as
    // 3 and 13, get the same answer.
    std::array<char, NEQ_WIDTH> field{};
    write_integer_field(neq, field);
    return field.back() == MARKER.back();
}

std::string_view atomic_number_record(std::span<const std::int32_t> numbers, std::span<char> out)
{
    // The caller splits longer lists: values has room for one record's numbers.
    assert(numbers.size() <= ATOMIC_NUMBERS_PER_RECORD);
    std::array<WriteValue, ATOMIC_NUMBERS_PER_RECORD> values{};
    std::transform(numbers.begin(), numbers.end(), values.begin(),
                   [](std::int32_t z) { return WriteValue::of(z); });
    // Only the filled part of values is passed on, so a short record gets no made-up numbers.
    return built(
        build_record_of<ATOMIC_NUMBER_LIST>(ATOMIC_NUMBER_LIST, std::span(values).first(numbers.size()), out),
        out);
}

std::string_view coordinate_record(const std::array<std::string_view, 3>& fields, std::int32_t neq,
                                   std::span<char> out)
{
    const std::array values = {WriteValue::of(fields[0]), WriteValue::of(fields[1]),
                               WriteValue::of(fields[2]), WriteValue::of(neq)};
    return built(build_record_of<COORDINATE_WRITE_LIST>(COORDINATE_WRITE_LIST, values, out), out);
}

std::string_view closing_record(std::span<char> out)
{
    // The text views point into this local field, which is enough: the returned view refers to
    // out.
    const BohrField zero = bohr_field_text({});
    const std::string_view text(zero.data(), zero.size());
    return coordinate_record({text, text, text}, CLOSING_NEQ, out);
}

} // namespace crd2f01
