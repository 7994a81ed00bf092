/*
 * Builds records for layouts passed at run time, sharing build_record_of's loop so both forms
 * agree.
 */
#include "crd2f01/records/field_writer.hpp"

namespace crd2f01 {

BuiltRecord build_record(const FieldLayout& layout, std::span<const WriteValue> values, std::span<char> out)
{
    return field_writing::build_fields(layout.fields(), values, out);
}

} // namespace crd2f01
