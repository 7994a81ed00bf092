#include "records/field_reader.hpp"

#include "records/number_read.hpp"
#include "records/record_framing.hpp"

#include <algorithm>
#include <array>
#include <cassert>

namespace crd2f01 {

namespace {

// The `width` characters from `column` on, the record padded with blanks
// to RECORD_LENGTH; `scratch` holds them when they reach past its end.
std::string_view field_at(std::string_view record, std::size_t column, std::size_t width,
                          std::array<char, RECORD_LENGTH>& scratch)
{
    if (column + width <= record.size()) {
        return record.substr(column, width);
    }
    const std::size_t inside = column < record.size() ? record.size() - column : 0;
    std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(column), inside, scratch.begin());
    std::fill_n(scratch.begin() + static_cast<std::ptrdiff_t>(inside), width - inside, ' ');
    return {scratch.data(), width};
}

} // namespace

FailureCode read_fields(std::string_view record, const FieldLayout& layout,
                        std::span<const ReadTarget> targets)
{
    assert(record.size() <= RECORD_LENGTH);
    std::array<char, RECORD_LENGTH> scratch;
    std::size_t column = 0;
    std::size_t next = 0;
    for (const LaidOutField& field : layout.fields()) {
        assert(is_data_field(field.kind) && field.kind != FieldKind::fixed_point);
        if (next == targets.size()) {
            break; // no variable left: the read ends here
        }
        column += static_cast<std::size_t>(field.advance);
        const ReadTarget& target = targets[next++];
        std::size_t width = static_cast<std::size_t>(field.width);
        std::size_t taken = width;
        if (field.kind == FieldKind::text) {
            // As wide as its variable when no width is given; the rightmost
            // characters of a wider field, blanks after a narrower one.
            const std::size_t length = target.chars().size();
            width = width == 0 ? length : width;
            taken = std::min(width, length);
        }
        if (column + width > RECORD_LENGTH) {
            return FailureCode::io27_past_end_of_record;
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
            break;
        }
        case FieldKind::integer: {
            assert(target.kind() == ReadTarget::Kind::integer);
            const IntegerField value = read_integer_field(text);
            if (value.error != FieldError::none) {
                return failure_code_of(value.error);
            }
            target.integer_value() = value.value;
            break;
        }
        default: {
            assert(field.kind == FieldKind::exponent && target.kind() == ReadTarget::Kind::real);
            const RealField value = read_exponent_field(text, field.decimals);
            if (value.error != FieldError::none) {
                return failure_code_of(value.error);
            }
            target.real_value() = value.value;
            break;
        }
        }
    }
    return FailureCode::none;
}

} // namespace crd2f01
