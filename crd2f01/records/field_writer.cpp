#include "crd2f01/records/field_writer.hpp"

namespace crd2f01 {

BuiltRecord build_record(const FieldLayout& layout, std::span<const WriteValue> values, std::span<char> out)
{
    assert(out.size() >= RECORD_WITH_TERMINATOR);
    field_writing::Position at;
    std::size_t next = 0;
    FailureCode code = FailureCode::none;
    for (const LaidOutField& field : layout.fields()) {
        if (!field_writing::build_next(field, values, next, out, at, code)) {
            break;
        }
    }
    return field_writing::end_record(code, out, at);
}

} // namespace crd2f01
