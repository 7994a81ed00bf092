#include "records/field_writer.hpp"

#include "records/number_write.hpp"
#include "records/record_framing.hpp"

#include <algorithm>
#include <cassert>

namespace crd2f01 {

BuiltRecord build_record(FieldList list, std::span<const WriteValue> values, std::span<char> out)
{
    assert(out.size() >= RECORD_WITH_TERMINATOR);
    std::size_t column = 0;
    std::size_t written = 0;
    // The buffer counts as all blanks; they are put in only where a skip
    // leaves columns behind a later field, up to `blank`.
    std::size_t blank = 0;
    std::size_t next = 0;
    FailureCode failure = FailureCode::none;
    // Reserves `width` columns at the column position, or fails with IO-27.
    auto place = [&](std::size_t width) -> std::span<char> {
        if (column + width > RECORD_LENGTH) {
            failure = FailureCode::io27_past_end_of_record;
            return {};
        }
        if (column > blank) {
            std::fill(out.begin() + static_cast<std::ptrdiff_t>(blank),
                      out.begin() + static_cast<std::ptrdiff_t>(column), ' ');
        }
        const std::span<char> field = out.subspan(column, width);
        column += width;
        written = std::max(written, column);
        blank = std::max(blank, column);
        return field;
    };
    walk_field_list(list, [&](const FieldItem& item) {
        if (item.kind == FieldKind::skip) {
            column += static_cast<std::size_t>(item.count);
            return true;
        }
        if (item.kind == FieldKind::literal) {
            const std::span<char> field = place(item.literal.size());
            if (failure != FailureCode::none) {
                return false;
            }
            std::copy(item.literal.begin(), item.literal.end(), field.begin());
            return true;
        }
        if (next == values.size()) {
            return false; // no value left: the record ends here
        }
        const WriteValue& value = values[next++];
        const auto width = static_cast<std::size_t>(item.width);
        const std::span<char> field = place(width);
        if (failure != FailureCode::none) {
            return false;
        }
        if (item.kind == FieldKind::integer) {
            assert(value.kind == WriteValue::Kind::integer);
            write_integer_field(value.integer, field);
        } else {
            assert(item.kind == FieldKind::fixed_point && value.kind == WriteValue::Kind::real);
            write_fixed_field(value.real, item.decimals, field);
        }
        return true;
    });
    if (failure != FailureCode::none) {
        return {failure, 0};
    }
    out[written] = '\r';
    out[written + 1] = '\n';
    return {FailureCode::none, written + 2};
}

} // namespace crd2f01
