/*
 * Reads one record into a list of targets by walking the laid-out fields in order, one target for
 * each field, until either runs out or a field fails. read_fields() reports only the failure code;
 * failing_field() repeats the same walk with the same arguments to find where the failure was.
 */
#include "records/field_reader.hpp"

namespace crd2f01 {

FailureCode read_fields(std::string_view record, const FieldLayout& layout,
                        std::span<const ReadTarget> targets)
{
    assert(record.size() <= RECORD_LENGTH);
    field_reading::Scratch scratch;
    std::size_t column = 0;
    std::size_t next = 0;
    for (const LaidOutField& field : layout.fields()) {
        if (next == targets.size()) {
            break; // no variable left: the read ends here
        }
        const FailureCode code = field_reading::read_field(record, field, targets[next++], column, scratch);
        if (code != FailureCode::none) {
            return code;
        }
    }
    return FailureCode::none;
}

FieldPlace failing_field(std::string_view record, const FieldLayout& layout,
                         std::span<const ReadTarget> targets)
{
    field_reading::Scratch scratch;
    std::size_t column = 0;
    std::size_t next = 0;
    for (const LaidOutField& field : layout.fields()) {
        if (next == targets.size()) {
            break;
        }
        const ReadTarget& target = targets[next++];
        // Computed before read_field() is handed column. It counts from 0: column 20 with an
        // advance of 2 gives 22.
        const std::size_t start = column + static_cast<std::size_t>(field.advance);
        // A text field of width 0 is as wide as its target.
        const std::size_t width = field.kind == FieldKind::text && field.width == 0
                                      ? target.chars().size()
                                      : static_cast<std::size_t>(field.width);
        if (field_reading::read_field(record, field, target, column, scratch) != FailureCode::none) {
            return {start, width};
        }
    }
    // No field failed, so the place is a default one.
    return {};
}

} // namespace crd2f01
