/*
 * Puts out the table in one forward pass: header, a row for each atom in table order, closing
 * lines. Every failure goes straight back to the caller, so a result cut short lacks the last
 * closing line.
 */
#include "crd2f01/conversion/result_file.hpp"

#include <array>
#include <string_view>

namespace crd2f01 {
namespace {

using namespace fields;

Failure write_literal(RecordWriter& writer, RecordFile& result, std::string_view text)
{
    // The text is the layout's one item, so no values go with it.
    const FieldLayout layout{std::array{literal(text)}};
    return writer.write(result, layout, {});
}

} // namespace

Failure write_result_file(RecordWriter& writer, RecordFile& result, const AtomTable& table)
{
    if (const Failure f = write_literal(writer, result, TABLE_HEADER)) {
        return f;
    }
    for (std::int32_t k = 0; k < table.atom_count; ++k) {
        const Atom& atom = table.atoms[static_cast<std::size_t>(k)];
        // In the order of the row's value-taking fields; the skips take none.
        const std::array values = {
            WriteValue::of(atom.atomic_number),  WriteValue::of(atom.neq),
            WriteValue::of(atom.coordinates[0]), WriteValue::of(atom.coordinates[1]),
            WriteValue::of(atom.coordinates[2]),
        };
        if (const Failure f = writer.write<ATOM_ROW_FIELDS>(result, values)) {
            return f;
        }
    }
    for (const std::string_view line : CLOSING_LINES) {
        if (const Failure f = write_literal(writer, result, line)) {
            return f;
        }
    }
    return {};
}

} // namespace crd2f01
