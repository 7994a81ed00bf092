// Writing a connected file record by record, behind a buffer: the first
// record after the open locks a regular file, cuts it and goes out at once;
// the rest wait until the buffer is full or the file is closed.
#pragma once

#include "crd2f01/records/console.hpp"
#include "crd2f01/records/failure.hpp"
#include "crd2f01/records/field_list.hpp"
#include "crd2f01/records/field_writer.hpp"
#include "crd2f01/records/record_file.hpp"

#include <span>

namespace crd2f01 {

class RecordWriter {
public:
    // Each file is written among the files the table opened it in; its
    // failures are told on the console's diagnostic line.
    explicit RecordWriter(Console& console) : console_(&console) {}

    // Builds one record from the field list and values and writes it.
    Failure write(RecordFile& file, const FieldLayout& layout, std::span<const WriteValue> values,
                  RecordBuilder builder = build_record);
    // The same with the builder compiled for a constant layout. Inline for
    // nearly every record (a writable file after its first record, the
    // record built in place in a buffer it does not fill), which comes to
    // what write() does with it; every other record is write()'s.
    template <const FieldLayout& LAYOUT> Failure write(RecordFile& file, std::span<const WriteValue> values)
    {
        if (!file.read_only_ && !file.cut_on_next_write_ &&
            file.block_.size() - file.pending_ > RECORD_WITH_TERMINATOR) {
            const BuiltRecord built =
                build_record_of<LAYOUT>(LAYOUT, values, file.block_.span().subspan(file.pending_));
            if (built.failure == FailureCode::none) [[likely]] {
                file.pending_ += built.length;
                ++file.records_written_;
                return console_->or_interrupt(Failure{}, {file.name(), file.records_written_});
            }
        }
        return write(file, LAYOUT, values, &build_record_of<LAYOUT>);
    }

    // Writes what waits in the file's buffer.
    Failure write_out(RecordFile& file);

private:
    // Locks and cuts a regular file before its first byte is written.
    Failure cut(RecordFile& file);

    Console* console_;
};

} // namespace crd2f01
