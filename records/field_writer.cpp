#include "records/field_writer.hpp"

#include "records/blanks.hpp"
#include "records/number_write.hpp"
#include "records/record_framing.hpp"

#include <algorithm>
#include <cassert>

namespace crd2f01 {

BuiltRecord build_record(const FieldLayout& layout, std::span<const WriteValue> values, std::span<char> out)
{
    assert(out.size() >= RECORD_WITH_TERMINATOR);
    // The buffer counts as all blanks: they are put in only where a skip
    // leaves columns behind a later field. Fields follow one another, so
    // the record written so far always ends at the last field's end.
    std::size_t written = 0;
    std::size_t column = 0;
    std::size_t next = 0;
    for (const LaidOutField& field : layout.fields()) {
        const bool literal = field.kind == FieldKind::literal;
        if (!literal && next == values.size()) {
            break; // no value left: the record ends here
        }
        column += static_cast<std::size_t>(field.advance);
        const std::size_t width = literal ? field.literal.size() : static_cast<std::size_t>(field.width);
        if (column + width > RECORD_LENGTH) {
            return {FailureCode::io27_past_end_of_record, 0};
        }
        if (column > written) {
            fill_blanks(out.data() + written, column - written);
        }
        const std::span<char> place = out.subspan(column, width);
        column += width;
        written = std::max(written, column);
        if (literal) {
            std::copy(field.literal.begin(), field.literal.end(), place.begin());
            continue;
        }
        const WriteValue& value = values[next++];
        if (field.kind == FieldKind::integer) {
            assert(value.kind == WriteValue::Kind::integer);
            write_integer_field(value.integer, place);
        } else {
            assert(field.kind == FieldKind::fixed_point && value.kind == WriteValue::Kind::real);
            write_fixed_field(value.real, field.decimals, place);
        }
    }
    out[written] = '\r';
    out[written + 1] = '\n';
    return {FailureCode::none, written + 2};
}

} // namespace crd2f01
