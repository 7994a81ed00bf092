#include "crd2f01/interchange/structure_read.hpp"

#include "crd2f01/conversion/conversion_run.hpp"
#include "crd2f01/formats/f01.hpp"
#include "crd2f01/numbers/number_read.hpp"
#include "crd2f01/numbers/number_write.hpp"
#include "crd2f01/platform/memory_file_system.hpp"
#include "crd2f01/records/diagnostic.hpp"
#include "crd2f01/records/field_reader.hpp"
#include "crd2f01/records/record_framing.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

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

// The records of bytes in memory, framed as crd2f01 frames a file.
class Records {
public:
    explicit Records(std::string_view bytes)
        : source_(bytes), buffer_(std::make_unique<Buffers>()), read_ahead_(source_, buffer_->block)
    {
    }
    // The next record, or nullopt at the end of the bytes.
    std::optional<std::string_view> next()
    {
        const ReadAhead::Frame frame = read_ahead_.next_record(buffer_->spill);
        if (frame.outcome != ReadAhead::Outcome::record) {
            return std::nullopt; // bytes in memory give no read error
        }
        ++taken_;
        return frame.record;
    }
    // How many records were taken: the number of the last one.
    std::size_t taken() const { return taken_; }

private:
    struct Buffers {
        std::array<char, 64 * 1024> block;
        std::array<char, RECORD_LENGTH> spill;
    };
    os::ByteView source_;
    std::unique_ptr<Buffers> buffer_;
    ReadAhead read_ahead_;
    std::size_t taken_ = 0;
};

bool blank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

std::string_view without_trailing_blanks(std::string_view text)
{
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A name or a field's text as crd2f01's own lines show it, every byte that
// is not printable ASCII escaped, so that no file can split or colour the
// error Open Babel prints.
std::string shown(std::string_view text, bool quote)
{
    Diagnostic line("");
    line.start();
    if (quote) {
        line.quoted(text);
    } else {
        line.name(text);
    }
    const std::string_view whole = line.line();
    return std::string(whole.substr(2, whole.size() - 3)); // less ": " and the LF
}

std::string quoted(std::string_view text)
{
    return shown(text, true);
}

std::string columns(std::size_t first, std::size_t width)
{
    return width == 1 ? "column " + std::to_string(first + 1)
                      : "columns " + std::to_string(first + 1) + "-" + std::to_string(first + width);
}

// What an atom row's fields are, in the order of its layout.
constexpr std::array<const char*, 5> ROW_FIELD_NAMES = {"the atomic number", "NEQ", "x", "y", "z"};
static_assert(ATOM_ROW_READ_FIELDS.fields().size() == ROW_FIELD_NAMES.size());

// Reads an atom row whole: every field present, numeric and in its columns,
// the columns between them blank. Returns why the record is no atom row,
// or nothing.
std::string read_row(std::string_view record, MoleculeAtom& atom)
{
    if (blank(record)) {
        return "a blank line among the atom rows";
    }
    std::size_t column = 0;
    std::size_t i = 0;
    std::array<std::size_t, ROW_FIELD_NAMES.size()> starts{};
    for (const LaidOutField& field : ATOM_ROW_READ_FIELDS.fields()) {
        const auto start = column + static_cast<std::size_t>(field.advance);
        const auto width = static_cast<std::size_t>(field.width);
        if (record.size() < start + width) {
            return "a row of " + std::to_string(record.size()) + " columns, shorter than an atom row (" +
                   columns(start, width) + ", " + ROW_FIELD_NAMES[i] + ", is cut or missing)";
        }
        if (!blank(record.substr(column, start - column))) {
            return columns(column, start - column) + ": text where an atom row is blank";
        }
        const std::string_view text = record.substr(start, width);
        const std::size_t first = text.find_first_not_of(' ');
        const std::string_view value = first == std::string_view::npos
                                           ? std::string_view()
                                           : without_trailing_blanks(text.substr(first));
        const std::string where = columns(start, width) + " (" + ROW_FIELD_NAMES[i] + ")";
        if (value.empty()) {
            return where + ": blank";
        }
        if (value.find_first_not_of('*') == std::string_view::npos) {
            return where + ": asterisks, a value that did not fit the table";
        }
        if (value.find(' ') != std::string_view::npos) {
            return where + ": " + quoted(value) + " is not a number";
        }
        if (text.back() == ' ') {
            // Blanks after a number may read as zeros: the row is shifted.
            return where + ": " + quoted(value) + " does not end in the field's last column";
        }
        if (field.kind == FieldKind::exponent && value.find('.') == std::string_view::npos) {
            return where + ": " + quoted(value) + " has no decimal point";
        }
        starts[i] = start;
        column = start + width;
        ++i;
    }
    if (!blank(record.substr(column))) {
        return "text after column " + std::to_string(column) + ", where an atom row ends";
    }
    std::int32_t z = 0;
    std::int32_t neq = 0;
    const std::array targets = {ReadTarget::integer(z), ReadTarget::integer(neq), ReadTarget::real(atom.x),
                                ReadTarget::real(atom.y), ReadTarget::real(atom.z)};
    if (read_fields(record, ATOM_ROW_READ_FIELDS, targets) != FailureCode::none) {
        const FieldPlace place = failing_field(record, ATOM_ROW_READ_FIELDS, targets);
        const auto k =
            static_cast<std::size_t>(std::find(starts.begin(), starts.end(), place.column) - starts.begin());
        const std::string_view text = record.substr(place.column, place.width);
        return columns(place.column, place.width) + " (" + ROW_FIELD_NAMES[std::min(k, starts.size() - 1)] +
               "): " + quoted(without_trailing_blanks(text.substr(text.find_first_not_of(' ')))) +
               " is not a number";
    }
    atom.atomic_number = z;
    atom.neq = neq;
    return {};
}

} // namespace

Structure read_f05(std::string_view name, std::string_view bytes, SourceName named)
{
    os::ByteView source(bytes);
    Structure structure = read_f05(name, source, named);
    if (structure.ok()) {
        structure.title = title_of(bytes);
    }
    return structure;
}

Structure read_f05(std::string_view name, os::ByteSource& bytes, SourceName named)
{
    Structure structure;
    // The source is the one file; a source that cannot be rewound is kept
    // as the program keeps a pipe, in a temporary file of the system's once
    // it is large. The conversion's messages and lines are kept for the
    // error it ends with.
    os::MemoryFiles files;
    files.serve(name, bytes);
    os::HostFiles system_files;
    files.keep_temporaries_in(system_files);
    os::CapturedStreams console;
    os::HostSignals signals;
    RecordRun run({files, console, signals});
    const auto table = std::make_unique<AtomTable>();
    const FileTable::Connection source =
        run.files.open(name, Disposition::must_exist, Access::read, Naming::as_given);
    const SourceRead read =
        source.failure ? SourceRead{source.failure, false} : read_source(run, *source.file, *table, named);
    if (read.failure) {
        run.console.report_failure(read.failure);
    }
    run.end();
    if (!read.complete || read.failure || table->atom_count == 0 || !console.output().empty()) {
        std::string messages = console.output();
        std::erase(messages, '\r'); // the error's lines end in LF alone, as Open Babel's do
        structure.error = "not an F05 that converts: " + messages + console.error();
        if (read.complete && table->atom_count == 0) {
            structure.error += "(no atoms)";
        }
        if (structure.error.back() == '\n') {
            structure.error.pop_back(); // whoever shows the error ends its line
        }
        return structure;
    }
    for (std::int32_t k = 0; k < table->atom_count; ++k) {
        const Atom& atom = table->atoms[static_cast<std::size_t>(k)];
        MoleculeAtom out{atom.atomic_number, 0, 0, 0, atom.neq};
        if (!as_written(atom.coordinates[0], out.x) || !as_written(atom.coordinates[1], out.y) ||
            !as_written(atom.coordinates[2], out.z)) {
            structure.atoms.clear();
            structure.error =
                "atom " + std::to_string(k + 1) + ": a coordinate beyond what the table's columns hold";
            return structure;
        }
        structure.atoms.push_back(out);
    }
    return structure;
}

std::string title_of(std::string_view bytes)
{
    Records records(bytes); // the record is a view into its buffers
    const std::string_view title = records.next().value_or("");
    const std::size_t first = title.find_first_not_of(" \t\r");
    return first == std::string_view::npos
               ? std::string()
               : std::string(title.substr(first, title.find_last_not_of(" \t\r") + 1 - first));
}

Structure read_f01(std::string_view name, std::string_view bytes)
{
    Structure structure;
    Records records(bytes);
    const auto fail = [&](std::size_t line, const std::string& why) {
        structure.atoms.clear();
        structure.error = shown(name, false) + ":" + std::to_string(line) + ": " + why;
        return structure;
    };
    std::optional<std::string_view> record = records.next();
    if (!record) {
        structure.error = shown(name, false) + ": empty: no F01.F05 table";
        return structure;
    }
    if (!is_table_header(*record)) {
        return fail(1, "not an F01.F05 table: its first line is not the table header");
    }
    while ((record = records.next()) && !is_table_line(*record, SEPARATOR)) {
        MoleculeAtom atom;
        if (const std::string why = read_row(*record, atom); !why.empty()) {
            return fail(records.taken(), why);
        }
        structure.atoms.push_back(atom);
    }
    if (!record) {
        return fail(records.taken() + 1,
                    "end of file where an atom row or the table's separator was expected");
    }
    if (structure.atoms.empty()) {
        return fail(records.taken(), "the table holds no atom rows");
    }
    const auto outside = [&](std::string_view what) {
        MoleculeAtom atom;
        return fail(records.taken(),
                    read_row(*record, atom).empty() ? "an atom row outside the table" : std::string(what));
    };
    // The separator that ended the rows is the first of the closing lines.
    for (const std::string_view line : std::span(CLOSING_LINES).subspan(1)) {
        record = records.next();
        if (!record) {
            return fail(records.taken() + 1,
                        "end of file where the table's line \"" + std::string(line) + "\" was expected");
        }
        if (!is_table_line(*record, line)) {
            return outside("not the table's line \"" + std::string(line) + "\"");
        }
    }
    while ((record = records.next())) {
        if (!blank(*record)) {
            return outside("text after the table's last line");
        }
    }
    return structure;
}

bool starts_as_table(std::string_view bytes)
{
    Records records(bytes); // the record is a view into its buffers
    const std::optional<std::string_view> first = records.next();
    return first && is_table_header(*first);
}

} // namespace crd2f01::interchange
