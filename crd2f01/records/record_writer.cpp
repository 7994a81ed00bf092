#include "crd2f01/records/record_writer.hpp"

namespace crd2f01 {

Failure RecordWriter::write_out(RecordFile& file)
{
    if (file.pending_ == 0) {
        return {};
    }
    std::span<const char> bytes{file.block_.data(), file.pending_};
    file.pending_ = 0; // what the system refused is not offered again
    // A block the system takes in part is followed by a write of the rest,
    // so that the system tells its own reason (a file-size limit, a full
    // disk); only a write that it takes none of, without a reason, is
    // "disk full".
    for (;;) {
        const os::Transfer transfer = file.blocks_.files->write(file.blocks_.handle, bytes);
        // Records hold no line feed of their own: the line feeds that
        // reached the file count its whole records, and a failure names the
        // first record that did not reach it.
        const auto taken = bytes.first(transfer.count);
        file.records_out_ += static_cast<std::int64_t>(count_byte(taken.data(), taken.size(), '\n'));
        bytes = bytes.subspan(transfer.count);
        const Place missing{file.name(), file.records_out_ + 1};
        if (transfer.error != SystemError::none) {
            return console_->system_fault(missing, "write", transfer.error);
        }
        if (bytes.empty()) {
            return {};
        }
        // A pipe's reader may take part of a block before an interrupt.
        if (const Failure interrupted = console_->or_interrupt(Failure{}, missing)) {
            return interrupted;
        }
        if (transfer.count == 0) {
            console_->diagnostic()
                .start(missing.file, missing.record)
                .put("write: the system took no more of the block and gave no reason (disk full)");
            return Failure{FailureCode::system_file_error, DISK_FULL_TEXT, missing};
        }
    }
}

Failure RecordWriter::cut(RecordFile& file)
{
    // The first record replaces the whole older file: a regular file is
    // locked, so that concurrent runs never mix their records, and cut to
    // length zero before any byte is written, so that a failure here never
    // leaves old bytes behind new ones. The lock lasts until the close.
    // Devices, pipes and terminals are never cut.
    file.cut_on_next_write_ = false;
    if (!file.regular_) {
        return {};
    }
    os::Files& files = *file.blocks_.files;
    const Place place{file.name()};
    if (const SystemError error = files.lock_exclusive(file.blocks_.handle); error != SystemError::none) {
        return console_->system_fault(place, "lock", error);
    }
    // An interrupt that has come by now leaves the older file whole.
    if (const Failure interrupted = console_->or_interrupt(Failure{}, place)) {
        return interrupted;
    }
    if (const SystemError error = files.truncate_to_zero(file.blocks_.handle); error != SystemError::none) {
        return console_->system_fault(place, "cut", error);
    }
    return {};
}

Failure RecordWriter::write(RecordFile& file, const FieldLayout& layout, std::span<const WriteValue> values,
                            RecordBuilder builder)
{
    ++file.records_written_;
    Diagnostic& diagnostic = console_->diagnostic();
    if (file.read_only_) {
        if (file.same_as_ != nullptr) {
            diagnostic.start(file.name())
                .put("the file is the one read as ")
                .name(file.same_as_->name())
                .put(": nothing is written to it, and it stays as it was");
        } else {
            diagnostic.start(file.name()).put("the file is read-only");
            if (file.read_only_reason_ != SystemError::none) {
                diagnostic.put(" (").put(os::system_text(file.read_only_reason_).view()).put(")");
            }
            diagnostic.put(", and stays as it was");
        }
        return console_->or_interrupt(Failure{FailureCode::inconsistent_attributes, {}, {file.name()}},
                                      {file.name()});
    }
    // The record is built where it goes: in the write-behind buffer when a
    // whole record fits there, else in the record buffer, then appended.
    const std::size_t room = file.block_.size() - file.pending_;
    const bool in_place = room >= RECORD_WITH_TERMINATOR;
    const std::span<char> out = in_place ? file.block_.span().subspan(file.pending_) : file.record_.span();
    const BuiltRecord built = builder(layout, values, out);
    if (built.failure != FailureCode::none) {
        diagnostic.start(file.name(), file.records_written_)
            .put("the record would end past column ")
            .put(static_cast<std::int64_t>(RECORD_LENGTH));
        return console_->or_interrupt(Failure{built.failure, {}, {file.name(), file.records_written_}},
                                      {file.name(), file.records_written_});
    }
    const bool first = file.cut_on_next_write_;
    if (first) {
        if (file.lost_) {
            console_->tell_result_lost();
        }
        if (const Failure failure = cut(file)) {
            return failure;
        }
    }
    if (in_place) {
        file.pending_ += built.length;
    } else if (const Failure failure = append_buffered(file.block_, file.pending_, out.first(built.length),
                                                       [&] { return write_out(file); })) {
        return failure;
    }
    // The first record goes out at once; the rest wait for a full buffer.
    const bool full = file.pending_ == file.block_.size();
    return console_->or_interrupt(first || full ? write_out(file) : Failure{},
                                  {file.name(), file.records_written_});
}

} // namespace crd2f01
