#include "crd2f01/conversion/conversion_run.hpp"

#include "crd2f01/conversion/result_file.hpp"

#include <array>

namespace crd2f01 {
namespace {

Failure print(RecordChannel& channel, std::string_view message)
{
    return channel.write_console(message);
}

// A message of the conversion, then on standard error the line that tells
// where and why (the record layer begins it with a failed read's place and
// cause; the conversion may add to it or write its own).
Failure print_and_diagnose(RecordChannel& channel, std::string_view message)
{
    const Failure failure = print(channel, message);
    if (!failure) {
        channel.write_diagnostic();
    }
    return failure;
}

Failure print_read_error(RecordChannel& channel)
{
    const Failure failure = print(channel, READ_ERROR_MESSAGE);
    return failure ? failure : print_and_diagnose(channel, DATA_NOT_FOUND_MESSAGE);
}

// Ends the record layer's "end of file" line with what the run expected.
// "NEQ, columns 61-65"
Diagnostic& neq_columns(Diagnostic& line)
{
    return line.put("NEQ, ").columns(NEQ_FIRST_COLUMN, NEQ_LAST_COLUMN);
}

// "a marker record has D in columns 17, 37 and 57 and 1 in column 65"
Diagnostic& marker_rule(Diagnostic& line)
{
    return line.put("a marker record has ")
        .put({&MARKER[0], 1})
        .put(" in columns ")
        .put(static_cast<std::int64_t>(MARKER_COLUMNS[0]))
        .put(", ")
        .put(static_cast<std::int64_t>(MARKER_COLUMNS[1]))
        .put(" and ")
        .put(static_cast<std::int64_t>(MARKER_COLUMNS[2]))
        .put(" and ")
        .put({&MARKER[3], 1})
        .put(" in column ")
        .put(static_cast<std::int64_t>(MARKER_COLUMNS[3]));
}

void add_what_was_expected(RecordChannel& channel, std::string_view what, std::int64_t number,
                           std::string_view more = {})
{
    channel.diagnostic().put(" where ").put(what).put(" ").put(number).put(more).put(" was expected");
}

// The coordinate block read into the table: complete when a record with
// NEQ zero ended it; otherwise the run stops, after its console message or
// with the failure.
struct BlockOutcome {
    Failure failure;
    bool complete = false;
    std::int32_t records_read = 0;
};

BlockOutcome read_coordinate_block(RecordChannel& channel, RecordFile& source, AtomTable& table)
{
    BlockOutcome outcome;
    for (int k = 0; k < MAX_ATOM_RECORDS; ++k) {
        Atom& atom = table.atoms[static_cast<std::size_t>(k)];
        const std::array targets = {
            ReadTarget::real(atom.bohr[0]),
            ReadTarget::real(atom.bohr[1]),
            ReadTarget::real(atom.bohr[2]),
            ReadTarget::integer(atom.neq),
        };
        const ReadResult read = channel.read_record<COORDINATE_LIST>(source, targets, ReadFailures::returned);
        if (read.failure) {
            outcome.failure = read.failure;
            return outcome;
        }
        if (read.status > 0) {
            outcome.failure = print_read_error(channel);
            return outcome;
        }
        if (read.status < 0) {
            add_what_was_expected(channel, "coordinate record", k + 1, " of the block");
            neq_columns(channel.diagnostic().put(" (a record whose ")).put(", is 0 ends the block)");
            outcome.failure = print_and_diagnose(channel, DATA_NOT_FOUND_MESSAGE);
            return outcome;
        }
        ++outcome.records_read;
        if (atom.neq == CLOSING_NEQ) {
            outcome.complete = true;
            return outcome;
        }
    }
    // The 1000th record did not end the block: there are more atoms than
    // the table holds, and dropping them silently would give a wrong file.
    channel.diagnostic()
        .start(source.name(), source.next_record() - 1)
        .put("the table is full: coordinate record ")
        .put(std::int64_t{MAX_ATOM_RECORDS})
        .put(" of the block does not end it (its ");
    neq_columns(channel.diagnostic())
        .put(", is not 0), and at most ")
        .put(std::int64_t{MAX_ATOM_RECORDS - 1})
        .put(" atoms fit");
    outcome.failure = print_and_diagnose(channel, TOO_MANY_ATOMS_MESSAGE);
    return outcome;
}

Failure read_atomic_numbers(RecordChannel& channel, RecordFile& source, AtomTable& table)
{
    std::int32_t remaining = table.atom_count;
    // The test follows the read: at least one record is read.
    for (int j = 0; j < MAX_ATOMIC_NUMBER_RECORDS; ++j) {
        const auto entry = [&](int i) {
            const auto k = static_cast<std::size_t>(j * ATOMIC_NUMBERS_PER_RECORD + i);
            return ReadTarget::integer(table.atoms[k].atomic_number);
        };
        const std::array targets = {entry(0), entry(1), entry(2), entry(3),
                                    entry(4), entry(5), entry(6), entry(7)};
        const ReadResult read =
            channel.read_record<ATOMIC_NUMBER_LIST>(source, targets, ReadFailures::reported);
        if (read.status == READ_END_OF_FILE) {
            add_what_was_expected(channel, "atomic-number record", j + 1);
        }
        if (read.failure) {
            return read.failure;
        }
        remaining -= ATOMIC_NUMBERS_PER_RECORD;
        if (remaining <= 0) {
            break;
        }
    }
    return {};
}

// Reads from the source's current position until a record passes the
// marker test, adding 1 to `count` per record read and 1 less at the end,
// so that a count starting at 0 ends as the number of records before the
// marker record; `start` becomes where the last record read starts (the
// one the block is read from). Without a marker record it prints
// "*** Data Not Found ***" (after "*** Read Error ***" when a record could
// not be read). Returns a failure only when the record layer ends the run.
Failure locate_coordinate_block(RecordChannel& channel, RecordFile& source, std::int32_t& count,
                                std::uint64_t& start)
{
    Failure failure;
    for (;;) {
        // A record without the marker's letter is no marker record: such
        // records are passed at the speed of the scan for that letter.
        if (const std::int32_t passed = channel.pass_records_without(source, MARKER[0]); passed > 0) {
            count += passed;
            start = source.last_record_offset();
        }
        // The marker test looks at four columns: it is made on the record's
        // bytes, which no field of a record with text fields alone can fail.
        std::string_view record;
        const ReadResult read = channel.read_record_bytes(source, record, ReadFailures::returned);
        if (read.failure) {
            return read.failure;
        }
        if (read.status == READ_OK) {
            ++count;
            start = source.last_record_offset();
            if (is_marker_record(record)) {
                break;
            }
            continue;
        }
        if (read.status > 0) {
            failure = print_read_error(channel);
            break;
        }
        if (count == 0) {
            // Often a file that a failed step before this run left behind.
            channel.diagnostic().start(source.name()).put("empty (no record, so no marker record)");
        } else {
            channel.diagnostic()
                .start(source.name())
                .put("no marker record among the ")
                .counted(count, "record")
                .put(" searched (");
            marker_rule(channel.diagnostic()).put(")");
        }
        failure = print_and_diagnose(channel, DATA_NOT_FOUND_MESSAGE);
        break;
    }
    --count;
    return failure;
}

// The run from opening the files to writing the result; returns the
// failure that ends it, if any. The files stay connected to `channel`.
Failure convert(RecordChannel& channel, const CommandLine& files, AtomTable& table)
{
    const Naming source_naming = !files.source_given   ? Naming::environment
                                 : files.source == "-" ? Naming::standard_input
                                                       : Naming::as_given;
    const RecordChannel::Connection source = channel.open_record_file(
        files.source_given ? files.source : SOURCE_FILE_NAME, Disposition::old, Access::read, source_naming);
    if (source.failure) {
        return source.failure;
    }
    const RecordChannel::Connection result = channel.open_record_file(
        files.result_given ? files.result : RESULT_FILE_NAME, Disposition::unknown, Access::write,
        !files.result_given   ? Naming::environment
        : files.result == "-" ? Naming::standard_output
                              : Naming::as_given);
    if (result.failure) {
        return result.failure;
    }
    const SourceRead read = read_source(channel, *source.file, table);
    if (!read.complete) {
        return read.failure; // the conversion's own stop, or a failure
    }
    return write_result_file(channel, *result.file, table);
}

} // namespace

SourceRead read_source(RecordChannel& channel, RecordFile& source, AtomTable& table)
{
    // Pass 1: find the marker record. Whatever the locator found, the
    // block is read from the record it points at; the records decide.
    std::int32_t skip_count = 0;
    std::uint64_t block_start = 0;
    if (const Failure f = locate_coordinate_block(channel, source, skip_count, block_start)) {
        return {f, false};
    }

    // Pass 2: the coordinate block, from the record after the skip_count
    // records before it. The search has read them all already, so the file
    // is put where that record starts, as reading them again would.
    if (const Failure f = channel.position_record_file(source, skip_count + 1, block_start)) {
        return {f, false};
    }
    const BlockOutcome block = read_coordinate_block(channel, source, table);
    if (!block.complete) {
        return {block.failure, false}; // the conversion's own stop, or a failure
    }
    table.atom_count = block.records_read - 1; // the ending record is no atom

    // Pass 3: the header records and the atomic numbers.
    if (const Failure f = channel.rewind_record_file(source)) {
        return {f, false};
    }
    std::array<char, 5> header{};
    const std::array header_target = {ReadTarget::text(header)};
    for (int i = 0; i < HEADER_RECORDS; ++i) {
        const ReadResult read =
            channel.read_record<HEADER_LIST>(source, header_target, ReadFailures::reported);
        if (read.status == READ_END_OF_FILE) {
            add_what_was_expected(channel, "header record", i + 1);
        }
        if (read.failure) {
            return {read.failure, false};
        }
    }
    if (const Failure f = read_atomic_numbers(channel, source, table)) {
        return {f, false};
    }

    for (std::int32_t k = 0; k < table.atom_count; ++k) {
        Atom& atom = table.atoms[static_cast<std::size_t>(k)];
        for (std::size_t axis = 0; axis < 3; ++axis) {
            atom.angstrom[axis] = BOHR_TO_ANGSTROM * atom.bohr[axis]; // one IEEE product
        }
    }
    return {Failure{}, true};
}

RunEnd run_on(RecordChannel& channel, const CommandLine& files)
{
    AtomTable table;
    if (const Failure failure = convert(channel, files, table)) {
        channel.report_failure(failure);
    }
    return channel.end_run();
}

void run_conversion(const CommandLine& files)
{
    const os::ClosedStreams closed = os::open_closed_standard_streams();
    os::install_signal_actions();
    RecordChannel channel;
    if (closed.output) {
        channel.standard_output_closed();
    }
    const RunEnd end = run_on(channel, files);
    // The process ends with the channel still in place: end_run has written
    // out every buffer and closed every file.
    if (end.interrupted) {
        os::die_by_interrupt();
    }
    os::exit_process(end.exit_status);
}

} // namespace crd2f01
