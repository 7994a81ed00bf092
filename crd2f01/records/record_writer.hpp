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
    // The same with the builder compiled for a constant layout.
    template <const FieldLayout& LAYOUT> Failure write(RecordFile& file, std::span<const WriteValue> values)
    {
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
