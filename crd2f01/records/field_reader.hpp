// Taking a padded record apart by a field list into the caller's variables.
#pragma once

#include "crd2f01/numbers/number_read.hpp"
#include "crd2f01/records/failure.hpp"
#include "crd2f01/records/field_list.hpp"
#include "crd2f01/records/record_framing.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace crd2f01 {

// One variable of a read: a text of fixed length, a 32-bit integer or a
// double.
class ReadTarget {
public:
    enum class Kind : std::uint8_t { text, integer, real };

    static ReadTarget text(std::span<char> chars)
    {
        return ReadTarget{Kind::text, chars.data(), chars.size()};
    }
    static ReadTarget integer(std::int32_t& value) { return ReadTarget{Kind::integer, &value, 0}; }
    static ReadTarget real(double& value) { return ReadTarget{Kind::real, &value, 0}; }

    Kind kind() const { return kind_; }
    std::span<char> chars() const { return {static_cast<char*>(target_), length_}; }
    std::int32_t& integer_value() const { return *static_cast<std::int32_t*>(target_); }
    double& real_value() const { return *static_cast<double*>(target_); }

private:
    ReadTarget(Kind kind, void* target, std::size_t length) : kind_(kind), target_(target), length_(length) {}

    Kind kind_;
    void* target_;
    std::size_t length_;
};

// Works `layout` over `record` (at most RECORD_LENGTH characters; the
// columns after them up to RECORD_LENGTH read as blanks), assigning each
// variable as soon as its field converts. On a failure the variables
// before the failing field keep their new values and the rest keep their
// old ones; the failure's code is returned.
FailureCode read_fields(std::string_view record, const FieldLayout& layout,
                        std::span<const ReadTarget> targets);

// Where a field stands: its 0-based column and its width.
struct FieldPlace {
    std::size_t column = 0;
    std::size_t width = 0;
};

// Where read_fields fails over `record`: the place of the first field that
// does not convert (reading the fields before it once more, with the same
// values). For telling the user; a record that reads in full gives width 0.
FieldPlace failing_field(std::string_view record, const FieldLayout& layout,
                         std::span<const ReadTarget> targets);

// How a read works its record: read_fields, or the form compiled for one
// constant layout.
using FieldsReader = FailureCode (*)(std::string_view record, const FieldLayout& layout,
                                     std::span<const ReadTarget> targets);

namespace field_reading {

using Scratch = std::array<char, RECORD_LENGTH>;

// The `width` characters from `column` on, the record padded with blanks
// to RECORD_LENGTH; `scratch` holds them when they reach past its end.
inline std::string_view field_at(std::string_view record, std::size_t column, std::size_t width,
                                 Scratch& scratch)
{
    if (column + width <= record.size()) {
        return std::string_view(record.data() + column, width);
    }
    const std::size_t inside = column < record.size() ? record.size() - column : 0;
    std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(column), inside, scratch.begin());
    std::fill_n(scratch.begin() + static_cast<std::ptrdiff_t>(inside), width - inside, ' ');
    return {scratch.data(), width};
}

// One data field into its variable; `column` moves past it, and `place`,
// when given, becomes where the field stands. Inlined into both forms, so
// that in the compiled one every property of the field is a constant.
[[gnu::always_inline]] inline FailureCode read_field(std::string_view record, const LaidOutField& field,
                                                     const ReadTarget& target, std::size_t& column,
                                                     Scratch& scratch, FieldPlace* place = nullptr)
{
    assert(is_data_field(field.kind) && field.kind != FieldKind::fixed_point);
    column += static_cast<std::size_t>(field.advance);
    std::size_t width = static_cast<std::size_t>(field.width);
    std::size_t taken = width;
    if (field.kind == FieldKind::text) {
        // As wide as its variable when no width is given; the rightmost
        // characters of a wider field, blanks after a narrower one.
        const std::size_t length = target.chars().size();
        width = width == 0 ? length : width;
        taken = std::min(width, length);
    }
    if (place != nullptr) {
        *place = {column, width};
    }
    if (column + width > RECORD_LENGTH) {
        return FailureCode::past_end_of_record;
    }
    column += width - taken;
    const std::string_view text = field_at(record, column, taken, scratch);
    column += taken;
    switch (field.kind) {
    case FieldKind::text: {
        assert(target.kind() == ReadTarget::Kind::text);
        const std::span<char> chars = target.chars();
        std::copy(text.begin(), text.end(), chars.begin());
        std::fill(chars.begin() + static_cast<std::ptrdiff_t>(taken), chars.end(), ' ');
        return FailureCode::none;
    }
    case FieldKind::integer: {
        assert(target.kind() == ReadTarget::Kind::integer);
        const IntegerField value = read_integer_field(text);
        if (value.error != FieldError::none) {
            return failure_code_of(value.error);
        }
        target.integer_value() = value.value;
        return FailureCode::none;
    }
    default: {
        assert(field.kind == FieldKind::exponent && target.kind() == ReadTarget::Kind::real);
        const RealField value = read_exponent_field(text, field.decimals);
        if (value.error != FieldError::none) {
            return failure_code_of(value.error);
        }
        target.real_value() = value.value;
        return FailureCode::none;
    }
    }
}

} // namespace field_reading

// read_fields compiled for one constant layout: the loop over its fields
// unrolled, each field's kind, columns, width and decimals known. Never
// inline: called directly and through a pointer, it is one copy of its code.
template <const FieldLayout& LAYOUT>
[[gnu::noinline]] FailureCode read_fields_of(std::string_view record,
                                             [[maybe_unused]] const FieldLayout& layout,
                                             std::span<const ReadTarget> targets)
{
    assert(&layout == &LAYOUT && record.size() <= RECORD_LENGTH);
    field_reading::Scratch scratch;
    std::size_t column = 0;
    FailureCode code = FailureCode::none;
    // Field I takes variable I: every field of a list that is read is a
    // data field. The read ends where no variable is left, or at a failure.
    const auto read = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
        constexpr LaidOutField field = LAYOUT.fields()[I]; // a copy, so that every member is a constant
        if (I == targets.size()) {
            return false;
        }
        code = field_reading::read_field(record, field, targets[I], column, scratch);
        return code == FailureCode::none;
    };
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (void)(read(std::integral_constant<std::size_t, I>{}) && ...);
    }
    (std::make_index_sequence<LAYOUT.fields().size()>{});
    return code;
}

} // namespace crd2f01
