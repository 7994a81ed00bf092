#include "crd2f01/records/field_reader.hpp"

namespace crd2f01 {
namespace {

// The one loop over a list's fields; `failed`, when given, becomes the
// place of the field that failed.
FailureCode read_all_fields(std::string_view record, const FieldLayout& layout,
                            std::span<const ReadTarget> targets, FieldPlace* failed)
{
    assert(record.size() <= RECORD_LENGTH);
    field_reading::Scratch scratch;
    std::size_t column = 0;
    std::size_t next = 0;
    for (const LaidOutField& field : layout.fields()) {
        if (next == targets.size()) {
            break; // no variable left: the read ends here
        }
        const FailureCode code =
            field_reading::read_field(record, field, targets[next++], column, scratch, failed);
        if (code != FailureCode::none) {
            return code;
        }
    }
    return FailureCode::none;
}

} // namespace

FailureCode read_fields(std::string_view record, const FieldLayout& layout,
                        std::span<const ReadTarget> targets)
{
    return read_all_fields(record, layout, targets, nullptr);
}

FieldPlace failing_field(std::string_view record, const FieldLayout& layout,
                         std::span<const ReadTarget> targets)
{
    FieldPlace place;
    return read_all_fields(record, layout, targets, &place) == FailureCode::none ? FieldPlace{} : place;
}

} // namespace crd2f01
