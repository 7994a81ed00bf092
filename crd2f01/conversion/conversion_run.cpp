#include "crd2f01/conversion/conversion_run.hpp"

#include "crd2f01/conversion/result_file.hpp"
#include "crd2f01/formats/file_kind.hpp"

#include <array>

namespace crd2f01 {
namespace {

Failure print(Console& console, std::string_view message)
{
    return console.write(message);
}

// A message of the conversion, then on standard error the line that tells
// where and why (the record layer's for a failed read; the conversion's
// own for an end of file or a stop of its own).
Failure print_and_diagnose(Console& console, std::string_view message)
{
    const Failure failure = print(console, message);
    if (!failure) {
        console.write_diagnostic();
    }
    return failure;
}

Failure print_read_error(Console& console)
{
    const Failure failure = print(console, READ_ERROR_MESSAGE);
    return failure ? failure : print_and_diagnose(console, DATA_NOT_FOUND_MESSAGE);
}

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

// "FILE:RECORD: end of file where WHAT NUMBER MORE was expected", at the
// place of the read that met the end.
Diagnostic& tell_end_of_file(Console& console, Place place, std::string_view what, std::int64_t number,
                             std::string_view more = {})
{
    return console.diagnostic()
        .start(place.file, place.record)
        .put(END_OF_FILE_TEXT)
        .put(" where ")
        .put(what)
        .put(" ")
        .put(number)
        .put(more)
        .put(" was expected");
}

// The coordinate block read into the table: complete when a record with
// NEQ zero ended it; otherwise the run stops, after its console message or
// with the failure.
struct BlockOutcome {
    Failure failure;
    bool complete = false;
    std::int32_t records_read = 0;
    // The number of the last record read. Only the number is kept: a copy
    // of the whole mark, stored as two words and loaded as one, waited on
    // the store every record.
    std::int64_t last_record = 0;
};

// `located` tells that a marker record located the block: only then is a
// last record that the end of the file cut short no closing record.
BlockOutcome read_coordinate_block(RecordRun& run, RecordFile& source, AtomTable& table, bool located)
{
    Console& console = run.console;
    BlockOutcome outcome;
    for (int k = 0; k < MAX_ATOM_RECORDS; ++k) {
        Atom& atom = table.atoms[static_cast<std::size_t>(k)];
        const std::array targets = {
            ReadTarget::real(atom.coordinates[0]),
            ReadTarget::real(atom.coordinates[1]),
            ReadTarget::real(atom.coordinates[2]),
            ReadTarget::integer(atom.neq),
        };
        const ReadResult read =
            run.reader.read<COORDINATE_LIST>(source, targets, ReadFailures::caller_handles);
        if (read.failure) {
            outcome.failure = read.failure;
            return outcome;
        }
        if (read.outcome == ReadOutcome::failed) {
            outcome.failure = print_read_error(console);
            return outcome;
        }
        if (read.outcome == ReadOutcome::end_of_file) {
            Diagnostic& line = tell_end_of_file(console, {source.name(), read.mark.record},
                                                "coordinate record", k + 1, " of the block");
            neq_columns(line.put(" (a record whose ")).put(", is 0 ends the block)");
            outcome.failure = print_and_diagnose(console, DATA_NOT_FOUND_MESSAGE);
            return outcome;
        }
        if (located && atom.neq == CLOSING_NEQ && cut_before_neq_end(read.unterminated_length)) {
            // Blank NEQ columns that the file's end cut off: the block
            // meets the end of the file, as a file still being written
            // would show it.
            Diagnostic& line = console.diagnostic()
                                   .start(source.name(), read.mark.record)
                                   .put(END_OF_FILE_TEXT)
                                   .put(" inside coordinate record ")
                                   .put(std::int64_t{k + 1})
                                   .put(" of the block, after ")
                                   .put(static_cast<std::int64_t>(read.unterminated_length))
                                   .put(" of its ")
                                   .put(static_cast<std::int64_t>(NEQ_LAST_COLUMN))
                                   .put(" columns");
            neq_columns(line.put(" (a record whose ")).put(", is 0 ends the block)");
            outcome.failure = print_and_diagnose(console, DATA_NOT_FOUND_MESSAGE);
            return outcome;
        }
        ++outcome.records_read;
        outcome.last_record = read.mark.record;
        if (atom.neq == CLOSING_NEQ) {
            outcome.complete = true;
            return outcome;
        }
    }
    // The 1000th record did not end the block: there are more atoms than
    // the table holds, and dropping them silently would give a wrong file.
    console.diagnostic()
        .start(source.name(), outcome.last_record)
        .put("the table is full: coordinate record ")
        .put(std::int64_t{MAX_ATOM_RECORDS})
        .put(" of the block does not end it (its ");
    neq_columns(console.diagnostic())
        .put(", is not 0), and at most ")
        .put(std::int64_t{MAX_ATOM_RECORDS - 1})
        .put(" atoms fit");
    outcome.failure = print_and_diagnose(console, TOO_MANY_ATOMS_MESSAGE);
    return outcome;
}

Failure read_atomic_numbers(RecordRun& run, RecordFile& source, AtomTable& table)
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
        const ReadResult read = run.reader.read<ATOMIC_NUMBER_LIST>(source, targets, ReadFailures::end_run);
        if (read.outcome == ReadOutcome::end_of_file) {
            tell_end_of_file(run.console, read.failure.place, "atomic-number record", j + 1);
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

// After a search that found no marker record: a line on standard error
// when the source's first records show it to be another kind of file.
Failure tell_file_kind(RecordRun& run, RecordFile& source, SourceName named)
{
    if (const Failure f = run.reader.rewind(source)) {
        return f;
    }
    FileKindTest test;
    for (bool more = true; more;) {
        std::string_view record;
        const ReadResult read = run.reader.read_bytes(source, record, ReadFailures::caller_handles);
        if (read.failure) {
            return read.failure;
        }
        if (read.outcome == ReadOutcome::failed) {
            run.console.diagnostic().clear(); // the search read these records: no kind to tell
            return {};
        }
        more = read.outcome == ReadOutcome::record && test.take(record);
    }
    if (tell_file_kind(run.console.diagnostic(), test.kind(), source.name(), Reads::f05, named)) {
        run.console.write_diagnostic();
    }
    return {};
}

// Reads from the source's first record until a record passes the marker
// test; `marker` becomes the mark of the last record read (the marker
// record, when there is one, and then `found` is set), which the block is
// read from. Without a marker record it prints "*** Data Not Found ***"
// (after "*** Read Error ***" when a record could not be read). Returns a
// failure only when the record layer ends the run.
Failure locate_coordinate_block(RecordRun& run, RecordFile& source, SourceName named, RecordMark& marker,
                                bool& found)
{
    Console& console = run.console;
    std::int64_t count = 0; // the records read
    for (;;) {
        // A record without the marker's letter is no marker record: the
        // records ahead are passed at the speed of the scan for that letter,
        // and only those holding it are tested.
        if (const RecordReader::Passed passed = run.reader.pass_records_until(source, MARKER_SEARCH);
            passed.records > 0) {
            count += passed.records;
            marker = passed.last;
        }
        // The marker test looks at four columns: it is made on the record's
        // bytes, which no field of a record with text fields alone can fail.
        std::string_view record;
        const ReadResult read = run.reader.read_bytes(source, record, ReadFailures::caller_handles);
        if (read.failure) {
            return read.failure;
        }
        switch (read.outcome) {
        case ReadOutcome::record:
            ++count;
            marker = read.mark;
            if (is_marker_record(record)) {
                found = true;
                return {};
            }
            continue;
        case ReadOutcome::failed:
            return print_read_error(console);
        case ReadOutcome::end_of_file:
            break;
        }
        if (count == 0) {
            // Often a file that a failed step before this run left behind.
            console.diagnostic().start(source.name()).put("empty (no record, so no marker record)");
        } else {
            console.diagnostic()
                .start(source.name())
                .put("no marker record among the ")
                .counted(count, "record")
                .put(" searched (");
            marker_rule(console.diagnostic()).put(")");
        }
        const Failure failure = print_and_diagnose(console, DATA_NOT_FOUND_MESSAGE);
        return failure || count == 0 ? failure : tell_file_kind(run, source, named);
    }
}

// The run from opening the files to writing the result; returns the
// failure that ends it, if any. The files stay connected to `run`.
Failure convert(RecordRun& run, const RunFiles& files, AtomTable& table)
{
    const FileTable::Connection source =
        run.files.open(files.source.name, Disposition::must_exist, Access::read, files.source.naming);
    if (source.failure) {
        return source.failure;
    }
    const FileTable::Connection result =
        run.files.open(files.result.name, Disposition::create_if_missing, Access::write, files.result.naming);
    if (result.failure) {
        return result.failure;
    }
    const SourceRead read = read_source(run, *source.file, table, files.source_named);
    if (!read.complete) {
        return read.failure; // the conversion's own stop, or a failure
    }
    return write_result_file(run.writer, *result.file, table);
}

} // namespace

SourceRead read_source(RecordRun& run, RecordFile& source, AtomTable& table, SourceName named)
{
    // Pass 1: find the marker record.
    RecordMark marker;
    bool found = false;
    if (const Failure f = locate_coordinate_block(run, source, named, marker, found)) {
        return {f, false};
    }

    // Pass 2: the coordinate block, from the marker record on. The search
    // has read the records before it already, so the file is put where the
    // marker record starts, as reading them again would.
    if (const Failure f = run.reader.return_to(source, marker)) {
        return {f, false};
    }
    const BlockOutcome block = read_coordinate_block(run, source, table, found);
    if (!block.complete) {
        return {block.failure, false}; // the conversion's own stop, or a failure
    }
    table.atom_count = block.records_read - 1; // the ending record is no atom

    // Pass 3: the header records and the atomic numbers.
    if (const Failure f = run.reader.rewind(source)) {
        return {f, false};
    }
    std::array<char, 5> header{};
    const std::array header_target = {ReadTarget::text(header)};
    for (int i = 0; i < HEADER_RECORDS; ++i) {
        const ReadResult read = run.reader.read<HEADER_LIST>(source, header_target, ReadFailures::end_run);
        if (read.outcome == ReadOutcome::end_of_file) {
            tell_end_of_file(run.console, read.failure.place, "header record", i + 1);
        }
        if (read.failure) {
            return {read.failure, false};
        }
    }
    if (const Failure f = read_atomic_numbers(run, source, table)) {
        return {f, false};
    }

    for (std::int32_t k = 0; k < table.atom_count; ++k) {
        Atom& atom = table.atoms[static_cast<std::size_t>(k)];
        for (double& coordinate : atom.coordinates) {
            coordinate = BOHR_TO_ANGSTROM * coordinate; // one IEEE product, bohr to angstrom
        }
    }
    return {Failure{}, true};
}

RunEnd run_on(RecordRun& run, const RunFiles& files)
{
    AtomTable table;
    if (const Failure failure = convert(run, files, table)) {
        run.console.report_failure(failure);
    }
    return run.end();
}

void run_conversion(const RunFiles& files)
{
    const os::ClosedStreams closed = os::open_closed_standard_streams();
    os::install_signal_actions();
    os::HostSystem host;
    RecordRun run(host);
    if (closed.output) {
        run.console.standard_output_closed();
    }
    const RunEnd end = run_on(run, files);
    // The process ends with the record layer still in place: its end has
    // written out every buffer and closed every file.
    if (end.interrupted) {
        os::die_by_interrupt();
    }
    os::exit_process(end.exit_status);
}

} // namespace crd2f01
