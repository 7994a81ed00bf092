// Building one record from a field list and values. The record buffer
// starts as RECORD_LENGTH blanks; a skip moves the column position but
// never lengthens the record, while a literal or a field lengthens it to
// where it ends. The record handed on is that many characters and CR LF.
// Nothing is read as carriage control: column 1 is data like the rest.
#pragma once

#include "crd2f01/numbers/number_write.hpp"
#include "crd2f01/records/failure.hpp"
#include "crd2f01/records/field_list.hpp"
#include "crd2f01/records/record_framing.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace crd2f01 {

// A value of a write: a 32-bit integer, a double or a text.
struct WriteValue {
    enum class Kind : std::uint8_t { integer, real, text };
    Kind kind = Kind::integer;
    std::int32_t integer = 0;
    double real = 0.0;
    std::string_view text;

    static WriteValue of(std::int32_t value) { return {Kind::integer, value, 0.0, {}}; }
    static WriteValue of(double value) { return {Kind::real, 0, value, {}}; }
    static WriteValue of(std::string_view value) { return {Kind::text, 0, 0.0, value}; }
};

// Room for the longest record and its terminator.
inline constexpr std::size_t RECORD_WITH_TERMINATOR = RECORD_LENGTH + RECORD_TERMINATOR.size();

struct BuiltRecord {
    FailureCode failure = FailureCode::none; // IO-27: beyond the record length
    std::size_t length = 0;                  // bytes, CR LF included
};

// Builds the record into `out` (RECORD_WITH_TERMINATOR bytes).
BuiltRecord build_record(const FieldLayout& layout, std::span<const WriteValue> values, std::span<char> out);

// How a write builds its record: build_record, or the form compiled for
// one constant layout.
using RecordBuilder = BuiltRecord (*)(const FieldLayout& layout, std::span<const WriteValue> values,
                                      std::span<char> out);

namespace field_writing {

// Where the record stands: the next column, and how far it is written.
// The buffer counts as all blanks: they are put in only where a skip
// leaves columns behind a later field. Fields follow one another, so the
// record written so far always ends at the last field's end.
struct Position {
    std::size_t column = 0;
    std::size_t written = 0;
};

// Places the columns of one field or literal, with the next value for a
// data field. Inlined into both forms, so that in the compiled one every
// property of the field is a constant.
[[gnu::always_inline]] inline FailureCode build_field(const LaidOutField& field, const WriteValue* value,
                                                      std::span<char> out, Position& at)
{
    const bool literal = field.kind == FieldKind::literal;
    at.column += static_cast<std::size_t>(field.advance);
    std::size_t width = literal ? field.literal.size() : static_cast<std::size_t>(field.width);
    if (field.kind == FieldKind::text && width == 0) {
        width = value->text.size(); // as wide as its value
    }
    if (at.column + width > RECORD_LENGTH) {
        return FailureCode::past_end_of_record;
    }
    if (at.column > at.written) {
        std::memset(out.data() + at.written, ' ', at.column - at.written);
    }
    const std::span<char> place = out.subspan(at.column, width);
    at.column += width;
    at.written = std::max(at.written, at.column);
    if (literal) {
        std::copy(field.literal.begin(), field.literal.end(), place.begin());
    } else if (field.kind == FieldKind::text) {
        // Right-justified in a wider field, its first characters in a
        // narrower one.
        assert(value->kind == WriteValue::Kind::text);
        const std::size_t taken = std::min(width, value->text.size());
        std::fill_n(place.begin(), width - taken, ' ');
        std::copy_n(value->text.begin(), taken, place.end() - static_cast<std::ptrdiff_t>(taken));
    } else if (field.kind == FieldKind::integer) {
        assert(value->kind == WriteValue::Kind::integer);
        write_integer_field(value->integer, place);
    } else {
        assert(field.kind == FieldKind::fixed_point && value->kind == WriteValue::Kind::real);
        write_fixed_field(value->real, field.decimals, place);
    }
    return FailureCode::none;
}

// One field of the loop over a layout's fields, with the next value for a
// data field: false where the record ends, at the first data field with no
// value left, or at a failure (`code`).
[[gnu::always_inline]] inline bool build_next(const LaidOutField& field, std::span<const WriteValue> values,
                                              std::size_t& next, std::span<char> out, Position& at,
                                              FailureCode& code)
{
    const bool literal = field.kind == FieldKind::literal;
    if (!literal && next == values.size()) {
        return false;
    }
    code = build_field(field, literal ? nullptr : &values[next++], out, at);
    return code == FailureCode::none;
}

// The record's terminator after the fields, or the failure.
inline BuiltRecord end_record(FailureCode code, std::span<char> out, const Position& at)
{
    if (code != FailureCode::none) {
        return {code, 0};
    }
    std::copy(RECORD_TERMINATOR.begin(), RECORD_TERMINATOR.end(), out.begin() + at.written);
    return {FailureCode::none, at.written + RECORD_TERMINATOR.size()};
}

} // namespace field_writing

// build_record compiled for one constant layout: the loop over its fields
// unrolled, each field's kind, columns, width and decimals known. Never
// inline: called directly and through a pointer, it is one copy of its code.
template <const FieldLayout& LAYOUT>
[[gnu::noinline]] BuiltRecord build_record_of([[maybe_unused]] const FieldLayout& layout,
                                              std::span<const WriteValue> values, std::span<char> out)
{
    assert(&layout == &LAYOUT && out.size() >= RECORD_WITH_TERMINATOR);
    field_writing::Position at;
    std::size_t next = 0;
    FailureCode code = FailureCode::none;
    const auto build = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
        constexpr LaidOutField field = LAYOUT.fields()[I]; // a copy, so that every member is a constant
        return field_writing::build_next(field, values, next, out, at, code);
    };
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (void)(build(std::integral_constant<std::size_t, I>{}) && ...);
    }
    (std::make_index_sequence<LAYOUT.fields().size()>{});
    return field_writing::end_record(code, out, at);
}

} // namespace crd2f01
