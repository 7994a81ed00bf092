// Reading a connected file record by record: a read takes the next record
// through the file's read-ahead and works a field list over it; a rewind
// or a return to a record read before puts the file back.
#pragma once

#include "crd2f01/records/console.hpp"
#include "crd2f01/records/failure.hpp"
#include "crd2f01/records/field_list.hpp"
#include "crd2f01/records/field_reader.hpp"
#include "crd2f01/records/record_file.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace crd2f01 {

// What a read met.
enum class ReadOutcome : std::uint8_t {
    record,      // a record, whose fields were all read
    end_of_file, // no record: the file ends
    failed,      // the record or one of its fields could not be read
};

// Who deals with a read's end of file and failures: the caller, from the
// outcome, or the run, which reports them and ends.
enum class ReadFailures : std::uint8_t { caller_handles, end_run };

struct ReadResult {
    ReadOutcome outcome = ReadOutcome::record;
    // What ends the run: only the keyboard interrupt when the caller
    // handles the read's failures; with ReadFailures::end_run every outcome
    // but a record too, end of file as IO-09.
    Failure failure;
    // The record the read took or attempted.
    RecordMark mark;
    // A record that the end of the file ended, with no line end after it:
    // its characters, which may be the start of a line cut short; 0 for
    // every other record.
    std::size_t unterminated_length = 0;
};

class RecordReader {
public:
    // Each file is read among the files the table opened it in; its
    // failures are told on the console's diagnostic line.
    explicit RecordReader(Console& console) : console_(&console) {}

    // Reads one record and works the field list over it.
    ReadResult read(RecordFile& file, const FieldLayout& layout, std::span<const ReadTarget> targets,
                    ReadFailures failures, FieldsReader reader = read_fields);
    // The same with the reader compiled for a constant layout. Inline for
    // nearly every read (the file's end not yet met, the record's whole line
    // in the read-ahead, every field read), which comes to what read()
    // gives it; every other read is read()'s.
    template <const FieldLayout& LAYOUT>
    ReadResult read(RecordFile& file, std::span<const ReadTarget> targets, ReadFailures failures)
    {
        if (file.end_of_file_position_ == 0) {
            const RecordMark mark{file.next_record_, file.read_ahead_.offset()};
            std::string_view record;
            if (file.read_ahead_.take_whole_line(record)) {
                ++file.next_record_;
                const FailureCode code = read_fields_of<LAYOUT>(record, LAYOUT, targets);
                if (code != FailureCode::none) [[unlikely]] {
                    return fields_failed(file, record, LAYOUT, targets, code, {ReadOutcome::record, {}, mark},
                                         failures);
                }
                return {ReadOutcome::record, console_->or_interrupt(Failure{}, {file.name(), mark.record}),
                        mark};
            }
        }
        return read(file, LAYOUT, targets, failures, &read_fields_of<LAYOUT>);
    }
    // Reads one record as its bytes (at most RECORD_LENGTH; a column past
    // them is a blank), valid until the next read of the file.
    ReadResult read_bytes(RecordFile& file, std::string_view& record, ReadFailures failures);

    // Passes over the records ahead, as if each were read and tested, up to
    // the first that ends the search. Passes none where it cannot pass them
    // so: the next read then tells.
    struct Passed {
        std::int64_t records = 0;
        RecordMark last; // the last record passed, when there is one
    };
    Passed pass_records_until(RecordFile& file, const RecordSearch& search);

    // The next read delivers record 1 again.
    Failure rewind(RecordFile& file);
    // The next read delivers the record at `mark`, which a read of this file
    // returned: as if the records before it were read again.
    Failure return_to(RecordFile& file, RecordMark mark);

private:
    Failure put_back(RecordFile& file, RecordMark mark);
    ReadResult take_record(RecordFile& file, std::string_view& record);
    ReadResult end_read(const RecordFile& file, ReadResult result, ReadFailures failures);
    // The read of a record whose field failed: told, and the read ended.
    [[gnu::cold]] ReadResult fields_failed(const RecordFile& file, std::string_view record,
                                           const FieldLayout& layout, std::span<const ReadTarget> targets,
                                           FailureCode code, ReadResult result, ReadFailures failures);
    // The failure of keeping a source that cannot be rewound.
    [[gnu::cold]] Failure keeping_fault(const RecordFile& file, SystemError error);
    [[gnu::cold]] void tell_field(const RecordFile& file, std::string_view record, const FieldLayout& layout,
                                  std::span<const ReadTarget> targets, FailureCode code);

    Console* console_;
};

} // namespace crd2f01
