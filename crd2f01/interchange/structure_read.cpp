#include "crd2f01/interchange/structure_read.hpp"

#include "crd2f01/conversion/conversion_run.hpp"
#include "crd2f01/conversion/result_file.hpp"
#include "crd2f01/numbers/number_read.hpp"
#include "crd2f01/numbers/number_write.hpp"

#include <memory>

namespace crd2f01::interchange {
namespace {

// The value of the text crd2f01 writes for `angstrom`; false when the text
// is asterisks.
bool as_written(double angstrom, double& value)
{
    std::string text(static_cast<std::size_t>(COORDINATE_WIDTH), ' ');
    write_fixed_field(angstrom, COORDINATE_DECIMALS, text);
    const RealField read = read_exponent_field(text, COORDINATE_DECIMALS);
    value = read.value;
    return read.error == FieldError::none;
}

// The conversion's messages and lines, kept for the error it ends with.
class Captured final : public RecordChannel::OutputSink {
public:
    void console(std::span<const char> bytes) override { console_text.append(bytes.data(), bytes.size()); }
    void diagnostic(std::string_view line) override { diagnostic_text.append(line); }
    std::string console_text;
    std::string diagnostic_text;
};

std::string_view without_cr(std::string_view line)
{
    return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

} // namespace

Structure read_f05(std::string_view name, std::string_view bytes)
{
    Structure structure;
    RecordChannel channel;
    Captured captured;
    channel.capture_output(&captured);
    const auto table = std::make_unique<AtomTable>();
    const RecordChannel::Connection source = channel.open_bytes(name, {bytes.data(), bytes.size()});
    const SourceRead read =
        source.failure ? SourceRead{source.failure, false} : read_source(channel, *source.file, *table);
    if (read.failure) {
        channel.report_failure(read.failure);
    }
    channel.end_run();
    if (!read.complete || read.failure || table->atom_count == 0 || !captured.console_text.empty()) {
        structure.error = "not an F05 that converts: " + captured.console_text + captured.diagnostic_text;
        if (read.complete && table->atom_count == 0) {
            structure.error += "(no atoms)";
        }
        return structure;
    }
    for (std::int32_t k = 0; k < table->atom_count; ++k) {
        const Atom& atom = table->atoms[static_cast<std::size_t>(k)];
        StructureAtom out{atom.atomic_number, atom.neq};
        if (!as_written(atom.angstrom[0], out.x) || !as_written(atom.angstrom[1], out.y) ||
            !as_written(atom.angstrom[2], out.z)) {
            structure.atoms.clear();
            structure.error =
                "atom " + std::to_string(k + 1) + ": a coordinate beyond what the table's columns hold";
            return structure;
        }
        structure.atoms.push_back(out);
    }
    return structure;
}

Structure read_f01(std::string_view name, std::string_view bytes)
{
    Structure structure;
    const auto fail = [&](std::size_t line, const std::string& why) {
        structure.atoms.clear();
        structure.error = std::string(name) + ":" + std::to_string(line) + ": " + why;
        return structure;
    };
    std::size_t line_number = 0;
    bool header_seen = false;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        const std::string_view line = without_cr(bytes.substr(at, end - at));
        at = end + 1;
        ++line_number;
        if (!header_seen) {
            if (line != TABLE_HEADER) {
                return fail(line_number, "not an F01.F05 table: its first line is not the table header");
            }
            header_seen = true;
            continue;
        }
        if (line == SEPARATOR) {
            return structure;
        }
        StructureAtom atom;
        std::int32_t z = 0;
        std::int32_t neq = 0;
        const std::array targets = {ReadTarget::integer(z), ReadTarget::integer(neq),
                                    ReadTarget::real(atom.x), ReadTarget::real(atom.y),
                                    ReadTarget::real(atom.z)};
        if (read_fields(line, ATOM_ROW_READ_FIELDS, targets) != FailureCode::none) {
            return fail(line_number, "not an atom row (a field that does not fit is asterisks)");
        }
        atom.atomic_number = z;
        atom.neq = neq;
        structure.atoms.push_back(atom);
    }
    return fail(line_number, header_seen ? "the table ends without its separator" : "empty");
}

} // namespace crd2f01::interchange
