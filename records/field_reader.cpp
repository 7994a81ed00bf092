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

FailureCode read_fields(std::string_view record, FieldList list, std::span<const ReadTarget> targets)
{
    assert(record.size() <= RECORD_LENGTH);
    std::array<char, RECORD_LENGTH> scratch;
    std::size_t column = 0;
    std::size_t next = 0;
    FailureCode failure = FailureCode::none;
    auto fits = [&](std::size_t width) {
        if (column + width > RECORD_LENGTH) {
            failure = FailureCode::io27_past_end_of_record;
            return false;
        }
        return true;
    };
    walk_field_list(list, [&](const FieldItem& item) {
        if (item.kind == FieldKind::skip) {
            column += static_cast<std::size_t>(item.count);
            return true;
        }
        assert(is_data_field(item.kind) && item.kind != FieldKind::fixed_point);
        if (next == targets.size()) {
            return false; // no variable left: the read ends here
        }
        const ReadTarget& target = targets[next++];
        const auto width = static_cast<std::size_t>(item.width);
        switch (item.kind) {
        case FieldKind::text: {
            assert(target.kind() == ReadTarget::Kind::text);
            const std::span<char> chars = target.chars();
            const std::size_t w = width == 0 ? chars.size() : width;
            // The rightmost characters of a wide field; blanks after a
            // narrow one.
            const std::size_t taken = std::min(w, chars.size());
            if (!fits(w)) {
                return false;
            }
            column += w - taken;
            const std::string_view value = field_at(record, column, taken, scratch);
            std::copy(value.begin(), value.end(), chars.begin());
            std::fill(chars.begin() + static_cast<std::ptrdiff_t>(taken), chars.end(), ' ');
            column += taken;
            return true;
        }
        case FieldKind::integer: {
            assert(target.kind() == ReadTarget::Kind::integer);
            if (!fits(width)) {
                return false;
            }
            const IntegerField field = read_integer_field(field_at(record, column, width, scratch));
            if (field.error != FieldError::none) {
                failure = failure_code_of(field.error);
                return false;
            }
            target.integer_value() = field.value;
            column += width;
            return true;
        }
        case FieldKind::exponent: {
            assert(target.kind() == ReadTarget::Kind::real);
            if (!fits(width)) {
                return false;
            }
            const RealField field =
                read_exponent_field(field_at(record, column, width, scratch), item.decimals);
            if (field.error != FieldError::none) {
                failure = failure_code_of(field.error);
                return false;
            }
            target.real_value() = field.value;
            column += width;
            return true;
        }
        default:
            return false;
        }
    });
    return failure;
}

} // namespace crd2f01
