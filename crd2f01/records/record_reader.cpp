/*
 * Reads a file one record at a time, and puts it back to an earlier record by setting the record
 * number and the read-ahead offset together. The reads here go through take_record, which numbers
 * the attempt and frames the bytes; a field reader then works on the record, and end_read settles
 * which failure the caller gets. next_record_ is advanced before the bytes are fetched, so after a
 * fetch the current record is next_record_ - 1. end_of_file_position_ is 0 until an attempt meets
 * the end, then holds that attempt's number, which putting the file back does not clear.
 */
#include "crd2f01/records/record_reader.hpp"

namespace crd2f01 {
Failure RecordReader::rewind(RecordFile& file)
{
    // With record 1 still next there is nothing to put back, so the file is not touched and only
    // an interrupt is looked for.
    if (file.next_record_ == 1) {
        return console_->or_interrupt(Failure{}, {file.name()});
    }
    return put_back(file, RecordMark{});
}

Failure RecordReader::return_to(RecordFile& file, RecordMark mark)
{
    return mark.record <= 1 ? rewind(file) : put_back(file, mark);
}

Failure RecordReader::put_back(RecordFile& file, RecordMark mark)
{
    // Set before the bytes are looked for, so the number stands at the mark whether they come from
    // memory or by a seek, and also when the seek fails.
    file.next_record_ = mark.record;
    // A small file, or a block that starts in the block the search ended
    // in, is still held: its bytes are taken from memory, not read again.
    if (file.read_ahead_.move_to(mark.offset)) {
        return console_->or_interrupt(Failure{}, {file.name()});
    }
    // The read-ahead and the blocks beneath it must restart at the same offset, or the offsets in
    // later marks would not match the bytes delivered.
    file.read_ahead_.reset(mark.offset);
    Failure failure;
    if (const SystemError error = file.blocks_.seek_to(mark.offset); error != SystemError::none) {
        failure = console_->system_fault({file.name()}, "rewind", error);
    }
    return console_->or_interrupt(failure, {file.name()});
}

// Counts the attempt and returns its mark: the record's number and the offset where it starts,
// which return_to needs. The caller's way of handling failures is not applied here but in
// end_read.
[[gnu::always_inline]] inline ReadResult RecordReader::take_record(RecordFile& file, std::string_view& record)
{
    // End of file is told by whoever knows what was expected there, from
    // the failure's place; the report tells it as it stands otherwise.
    const auto end_of_file = [&] {
        const std::int64_t attempt = file.next_record_ - 1;
        return ReadResult{ReadOutcome::end_of_file,
                          Failure{FailureCode::system_file_error, END_OF_FILE_TEXT, {file.name(), attempt}},
                          {attempt, file.read_ahead_.offset()}};
    };
    // The end-of-file check: once the end is known, the attempt that
    // reaches it meets end of file without touching the file, and a read
    // past it is IO-16.
    if (file.end_of_file_position_ != 0 && file.end_of_file_position_ <= file.next_record_) {
        // With three records, attempt 4 meets the end and the position becomes 4. After a rewind,
        // attempt 4 finds 4 <= 4 and gives end of file, leaving next_record_ at 5; a further
        // attempt finds 4 < 5 and fails. That failure does not advance the number, so repeating it
        // names record 5 again.
        if (file.end_of_file_position_ < file.next_record_) {
            console_->diagnostic().start(file.name(), file.next_record_).put("read past the end of the file");
            return {ReadOutcome::failed,
                    Failure{FailureCode::past_end_of_file, {}, {file.name(), file.next_record_}},
                    {file.next_record_, file.read_ahead_.offset()}};
        }
        ++file.next_record_;
        return end_of_file();
    }
    ++file.next_record_;
    // Taken before next_record() moves the offset on; afterwards it would point behind the record.
    const RecordMark mark{file.next_record_ - 1, file.read_ahead_.offset()};
    const ReadAhead::Frame frame = file.read_ahead_.next_record(file.record_.span().first(RECORD_LENGTH));
    if (frame.outcome == ReadAhead::Outcome::end_of_file) {
        file.end_of_file_position_ = mark.record;
        return end_of_file();
    }
    if (frame.outcome == ReadAhead::Outcome::error) {
        // A set keeping_error means that storing the source's bytes failed, not reading them, so
        // the message names the store instead.
        const Failure failure = file.blocks_.keeping_error != SystemError::none
                                    ? keeping_fault(file, frame.error)
                                    : console_->system_fault({file.name(), mark.record}, "read", frame.error);
        return {ReadOutcome::failed, failure, mark};
    }
    record = frame.record;
    return {ReadOutcome::record, Failure{}, mark, frame.at_end_of_stream ? frame.record.size() : 0};
}

ReadResult RecordReader::read(RecordFile& file, const FieldLayout& layout,
                              std::span<const ReadTarget> targets, ReadFailures failures, FieldsReader reader)
{
    std::string_view record;
    ReadResult result = take_record(file, record);
    if (result.outcome == ReadOutcome::record) {
        // The reader runs only when a record was taken, since otherwise the view is still empty.
        if (const FailureCode code = reader(record, layout, targets); code != FailureCode::none) {
            return fields_failed(file, record, layout, targets, code, result, failures);
        }
    }
    return end_read(file, result, failures);
}

ReadResult RecordReader::fields_failed(const RecordFile& file, std::string_view record,
                                       const FieldLayout& layout, std::span<const ReadTarget> targets,
                                       FailureCode code, ReadResult result, ReadFailures failures)
{
    // Told even when the caller handles failures: end_read may clear the failure value, but the
    // diagnostic and the failed outcome remain. The callers have already advanced next_record_,
    // which tell_field counts on.
    tell_field(file, record, layout, targets, code);
    result.outcome = ReadOutcome::failed;
    result.failure = Failure{code, {}, {file.name(), result.mark.record}};
    return end_read(file, result, failures);
}

ReadResult RecordReader::read_bytes(RecordFile& file, std::string_view& record, ReadFailures failures)
{
    // The caller's view is assigned only for a record; at end of file or on a failure it stays as
    // it was.
    return end_read(file, take_record(file, record), failures);
}

ReadResult RecordReader::end_read(const RecordFile& file, ReadResult result, ReadFailures failures)
{
    // A source that could not be kept ends the run, whoever reads it.
    if (failures == ReadFailures::caller_handles && file.blocks_.keeping_error == SystemError::none) {
        // Only the failure is cleared; outcome and mark still tell the caller what happened. The
        // interrupt check comes afterwards, so an interrupt found there is not cleared with it.
        result.failure = Failure{};
    }
    result.failure = console_->or_interrupt(result.failure, {file.name(), file.next_record_ - 1});
    return result;
}

Failure RecordReader::keeping_fault(const RecordFile& file, SystemError error)
{
    // An interrupted call is reported as the interrupt, with no diagnostic about storage.
    if (error == SystemError::interrupted) {
        return console_->interrupt_failure({file.name(), file.next_record_ - 1});
    }
    Diagnostic& diagnostic = console_->diagnostic();
    diagnostic.start(file.name()).put("keeping it ");
    // Must be asked before the spool is used again, because keep() starts by resetting this flag.
    if (file.blocks_.spool->failed_in_file()) {
        diagnostic.put("in a temporary file in ").name(file.blocks_.files->temporary_folder().view());
    } else {
        diagnostic.put("in memory");
    }
    diagnostic.put(": ").put(os::system_text(error).view());
    return {FailureCode::system_file_error, system_error_text(error), {file.name()}};
}

RecordReader::Passed RecordReader::pass_records_until(RecordFile& file, const RecordSearch& search)
{
    if (file.end_of_file_position_ != 0) {
        return {}; // a later pass: its reads know where the file ends
    }
    std::uint64_t last_start = 0;
    const auto lines = static_cast<std::int64_t>(file.read_ahead_.pass_lines_until(search, last_start));
    if (lines == 0) {
        return {};
    }
    // If record 5 was next and three lines were passed, next_record_ becomes 8 and the last mark
    // is record 7 at last_start.
    file.next_record_ += lines;
    return {lines, {file.next_record_ - 1, last_start}};
}

void RecordReader::tell_field(const RecordFile& file, std::string_view record, const FieldLayout& layout,
                              std::span<const ReadTarget> targets, FailureCode code)
{
    // The code does not say which field failed, so the place is worked out again from the record.
    // Its column counts from 0: column 10 with width 5 is told as columns 11 to 15.
    const FieldPlace place = failing_field(record, layout, targets);
    Diagnostic& diagnostic = console_->diagnostic();
    diagnostic.start(file.name(), file.next_record_ - 1)
        .columns(place.column + 1, place.column + place.width);
    if (code == FailureCode::past_end_of_record) {
        diagnostic.put(": the field ends past column ").put(std::int64_t{RECORD_LENGTH});
        return;
    }
    field_reading::Scratch scratch;
    const std::string_view text = field_reading::field_at(record, place.column, place.width, scratch);
    diagnostic.put(": ").quoted(trim_blanks(text));
    // Every code but the two tested here is told as "not a number".
    diagnostic.put(code == FailureCode::range_exceeded     ? " is too large or too small for a double"
                   : code == FailureCode::integer_overflow ? " does not fit a 32-bit integer"
                                                           : " is not a number");
}

} // namespace crd2f01
