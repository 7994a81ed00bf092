/*
 * Walks the field list once, passing one position from field to field, and closes the record with
 * its terminator unless a field fails.
 */
#include "records/field_writer.hpp"

namespace crd2f01 {

BuiltRecord build_record(const FieldLayout& layout, std::span<const WriteValue> values, std::span<char> out)
{
    assert(out.size() >= RECORD_WITH_TERMINATOR);
    field_writing::Position at;
    std::size_t next = 0;
    for (const LaidOutField& field : layout.fields()) {
        const bool literal = field.kind == FieldKind::literal;
        // Literals that follow the last value are still built; the record ends at the first other
        // field.
        if (!literal && next == values.size()) {
            break; // no value left: the record ends here
        }
        const FailureCode code =
            field_writing::build_field(field, literal ? nullptr : &values[next++], out, at);
        if (code != FailureCode::none) {
            return {code, 0};
        }
    }
    return field_writing::terminate(out, at);
}

} // namespace crd2f01
