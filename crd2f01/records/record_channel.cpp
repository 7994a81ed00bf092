#include "crd2f01/records/record_channel.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace crd2f01 {
namespace {

// A call that the keyboard interrupt cut short is the interrupt's failure.
Failure system_failure(SystemError error)
{
    if (error == SystemError::interrupted) {
        return {FailureCode::keyboard_interrupt, {}};
    }
    return {FailureCode::system_file_error, system_error_text(error)};
}

std::string_view trim_blanks(std::string_view name)
{
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string_view(name.data() + first, name.find_last_not_of(' ') - first + 1);
}

// Appends bytes to a buffer that holds `pending` bytes, writing it out with
// flush() each time it is full.
template <class Flush>
Failure append_buffered(Buffer& buffer, std::size_t& pending, std::span<const char> bytes, Flush flush)
{
    while (!bytes.empty()) {
        const std::size_t count = std::min(buffer.size() - pending, bytes.size());
        std::memcpy(buffer.data() + pending, bytes.data(), count);
        pending += count;
        bytes = bytes.subspan(count);
        if (pending == buffer.size()) {
            if (const Failure failure = flush()) {
                return failure;
            }
        }
    }
    return {};
}

constexpr std::string_view STANDARD_OUTPUT = "standard output";
constexpr std::string_view STANDARD_INPUT = "standard input";

} // namespace

// ---- RecordFile ------------------------------------------------------------

RecordFile::~RecordFile()
{
    if (system_file_.handle.is_open()) {
        system_file_.files->close(system_file_.handle);
    }
}

BlockSource::Block RecordFile::SystemFile::read_block(std::span<char> into)
{
    // A line may never end (a device of zeros, a FIFO fed without line
    // ends): the interrupt is looked at before every block, not only when
    // the record is complete.
    if (os::interrupt_arrived()) {
        return {0, SystemError::interrupted};
    }
    if (keeping_error != SystemError::none) {
        return {0, keeping_error};
    }
    if (spool && spool->reading_kept()) {
        const Block kept = spool->read_kept(into);
        keeping_error = kept.error;
        return kept;
    }
    if (!handle.is_open()) {
        return {0, SystemError::none}; // bytes in memory: all kept
    }
    const os::Transfer transfer = files->read(handle, into);
    if (spool && transfer.count > 0) {
        if (const SystemError error = spool->keep(into.first(transfer.count)); error != SystemError::none) {
            keeping_error = error;
            return {0, error};
        }
    }
    return {transfer.count, transfer.error};
}

SystemError RecordFile::SystemFile::drop_rest(std::span<char> into)
{
    if (!spool || !handle.is_open() || keeping_error != SystemError::none) {
        return SystemError::none;
    }
    for (;;) {
        if (os::interrupt_arrived()) {
            return SystemError::none; // the run ends by it
        }
        const os::Transfer transfer = files->read(handle, into);
        if (transfer.error != SystemError::none || transfer.count == 0) {
            return transfer.error == SystemError::interrupted ? SystemError::none : transfer.error;
        }
    }
}

// ---- opening ---------------------------------------------------------------

RecordChannel::Connection RecordChannel::open_record_file(std::string_view name, Disposition disposition,
                                                          Access access, Naming naming)
{
    const std::string_view trimmed = naming == Naming::environment ? trim_blanks(name) : name;
    // A variable of the environment named like the file gives the name to
    // use, exactly as it stands.
    const os::EnvironmentValue variable =
        naming == Naming::environment ? os::find_environment(trimmed) : os::EnvironmentValue{};
    const bool stream = naming == Naming::standard_input || naming == Naming::standard_output;
    const std::string_view resolved = naming == Naming::standard_input    ? STANDARD_INPUT
                                      : naming == Naming::standard_output ? STANDARD_OUTPUT
                                      : variable.found()                  ? variable.value()
                                                                          : trimmed;

    const std::size_t slot = file_count_;
    assert(slot < files_.size());
    RecordFile& file = files_[slot].emplace();
    file.system_file_.files = files_system_;
    // Every refusal closes the file again, if it was opened, and tells why.
    const auto refuse = [&](Failure failure) {
        files_[slot].reset();
        return Connection{nullptr, end_operation(failure, resolved)};
    };
    const auto refuse_system = [&](std::string_view operation, SystemError error) {
        const Failure failure = system_fault(resolved, 0, operation, error);
        return refuse(failure);
    };

    if (!give_name(file, resolved)) {
        return refuse(Failure{FailureCode::no_memory, {}});
    }
    const char* path = file.name_.data();

    const os::Found found = stream ? os::Found{true, {}} : files_system_->find_file(path);
    if (found.file.error != SystemError::none) {
        return refuse_system("open", found.file.error);
    }
    if (disposition == Disposition::old && !found.exists) {
        if (variable.found()) {
            diagnostic_.start(resolved)
                .put("no such file (the environment variable ")
                .name(variable.name())
                .put(" names it)");
        } else if (naming == Naming::environment) {
            diagnostic_.start(resolved)
                .put("no such file in the current directory; the environment variable ")
                .name(trimmed)
                .put(" names another file to read");
        } else {
            diagnostic_.start(resolved).put("no such file");
        }
        return refuse(Failure{FailureCode::invalid_status, {}});
    }
    // A file that is only read is opened for reading alone, so that nothing
    // can ever be written to it; so is a file to be written that is one
    // already connected (the same name, a hard or a symbolic link), which is
    // then a read-only file. Any other file to be written is opened for
    // reading and writing unless it is protected; a FIFO for writing alone,
    // so that the open waits for its reader as a shell's redirection does.
    file.read_only_ = access == Access::read;
    file.same_as_ = found.exists ? connected_as(found.file.identity) : nullptr;
    if (!file.read_only_ && file.same_as_ == nullptr && found.exists && !stream) {
        const os::Tested writable = files_system_->file_writable(path);
        if (writable.error != SystemError::none) {
            return refuse_system("open", writable.error);
        }
        file.read_only_ = !writable.yes;
    }
    file.read_only_ = file.read_only_ || file.same_as_ != nullptr;
    const os::Opened opened = naming == Naming::standard_input    ? files_system_->open_standard_input()
                              : naming == Naming::standard_output ? files_system_->open_standard_output()
                              : file.read_only_                   ? files_system_->open_read_only(path)
                              : found.exists && found.file.kind == os::FileKind::fifo
                                  ? files_system_->open_write_only(path)
                                  : files_system_->open_read_write(path, disposition == Disposition::unknown);
    if (opened.error != SystemError::none) {
        return refuse_system("open", opened.error);
    }
    file.system_file_.handle = opened.handle;
    // The kind decides whether the file is ever cut and locked, so a probe
    // that fails ends the run before any byte is written. A directory to be
    // read, which opens for reading, is refused here; a protected one to be
    // written is a read-only file like any other.
    const os::Probed probed = files_system_->probe_kind(opened.handle);
    const SystemError refused = probed.error != SystemError::none ? probed.error
                                : probed.kind == os::FileKind::directory && access == Access::read
                                    ? SystemError::is_directory
                                    : SystemError::none;
    if (refused != SystemError::none) {
        return refuse_system("open", refused);
    }
    file.identity_ = probed.identity;
    if (access == Access::read) {
        // Bytes that cannot be read again are kept as they are read.
        const os::Tested rewindable = files_system_->can_rewind(opened.handle);
        if (rewindable.error != SystemError::none) {
            return refuse_system("open", rewindable.error);
        }
        if (!rewindable.yes) {
            file.system_file_.spool.emplace();
        }
    }
    if (file.same_as_ == nullptr) {
        // Where the name could not tell which file it is, the open can.
        file.same_as_ = connected_as(probed.identity);
        file.read_only_ = file.read_only_ || file.same_as_ != nullptr;
    }
    // Standard output is the caller's: what it is open on is never cut
    // or locked, and the console keeps out of it.
    file.regular_ = probed.kind == os::FileKind::regular && naming != Naming::standard_output;
    console_to_stderr_ = console_to_stderr_ || naming == Naming::standard_output;

    file.block_ = Buffer(FILE_BUFFER_SIZE);
    if (!file.block_.ok()) {
        file.block_ = Buffer(SMALL_FILE_BUFFER_SIZE);
    }
    if (!file.block_.ok()) {
        diagnostic_.start(resolved).put("open: no memory for the file's buffer");
        return refuse(Failure{FailureCode::system_file_error, OUT_OF_MEMORY_TEXT});
    }
    connect(file);
    return {&file, end_operation(Failure{}, resolved)};
}

RecordChannel::Connection RecordChannel::open_bytes(std::string_view name, std::span<const char> bytes)
{
    const std::size_t slot = file_count_;
    assert(slot < files_.size());
    RecordFile& file = files_[slot].emplace();
    file.system_file_.files = files_system_;
    file.block_ = Buffer(FILE_BUFFER_SIZE);
    if (!give_name(file, name) || !file.block_.ok()) {
        files_[slot].reset();
        diagnostic_.start(name).put("open: no memory for the file's buffers");
        return {nullptr, Failure{FailureCode::no_memory, {}}};
    }
    file.read_only_ = true;
    Spool& spool = file.system_file_.spool.emplace();
    if (const SystemError error = spool.keep(bytes); error != SystemError::none) {
        files_[slot].reset();
        return {nullptr, system_fault(name, 0, "open", error)};
    }
    spool.rewind();
    connect(file);
    return {&file, {}};
}

bool RecordChannel::give_name(RecordFile& file, std::string_view name)
{
    // The connection's own data: its name and its record buffer.
    file.name_ = Buffer(name.size() + 1);
    file.record_ = Buffer(RECORD_WITH_TERMINATOR);
    if (!file.name_.ok() || !file.record_.ok()) {
        diagnostic_.start(name).put("open: no memory for the file's name and record buffer");
        return false;
    }
    std::memcpy(file.name_.data(), name.data(), name.size());
    file.name_.data()[name.size()] = '\0';
    return true;
}

void RecordChannel::connect(RecordFile& file)
{
    file.read_ahead_.set_buffer(file.block_.span());
    connections_[connection_count_++] = &file;
    ++file_count_;
}

const RecordFile* RecordChannel::connected_as(const os::FileIdentity& identity) const
{
    for (std::size_t i = 0; i < file_count_; ++i) {
        if (files_[i] && files_[i]->identity_.same_file_as(identity)) {
            return &*files_[i];
        }
    }
    return nullptr;
}

// Ends a record operation on `file` at `record`: a keyboard interrupt that
// has arrived, while it ran or before, ends the run, unless the operation
// failed for another cause.
Failure RecordChannel::end_operation(Failure failure, std::string_view file, std::int32_t record)
{
    if (!failure && os::interrupt_arrived()) {
        failure = Failure{FailureCode::keyboard_interrupt, {}};
        tell_interrupt(file, record);
    }
    return failure;
}

Failure RecordChannel::system_fault(std::string_view file, std::int32_t record, std::string_view operation,
                                    SystemError error)
{
    const Failure failure = system_failure(error);
    if (failure.code == FailureCode::keyboard_interrupt) {
        tell_interrupt(file, record);
    } else {
        diagnostic_.start(file, record).put(operation).put(": ").put(os::system_text(error).view());
    }
    return failure;
}

Failure RecordChannel::keeping_fault(const RecordFile& file, SystemError error)
{
    const Failure failure = system_failure(error);
    if (failure.code == FailureCode::keyboard_interrupt) {
        tell_interrupt(file.name(), file.next_record_ - 1);
        return failure;
    }
    diagnostic_.start(file.name()).put("keeping it ");
    if (file.system_file_.spool->failed_in_file()) {
        diagnostic_.put("in a temporary file in ").name(os::temporary_folder().view());
    } else {
        diagnostic_.put("in memory");
    }
    diagnostic_.put(": ").put(os::system_text(error).view());
    return failure;
}

void RecordChannel::tell_interrupt(std::string_view file, std::int32_t record)
{
    const std::string_view signal = os::ending_signal();
    diagnostic_.start(file, record);
    if (signal.empty()) {
        diagnostic_.put("interrupted from the keyboard");
    } else {
        diagnostic_.put("stopped by ").put(signal);
    }
}

// ---- reading ---------------------------------------------------------------

Failure RecordChannel::rewind_record_file(RecordFile& file)
{
    if (file.next_record_ == 1) {
        return end_operation(Failure{}, file.name());
    }
    return put_back(file, 1, 0);
}

Failure RecordChannel::put_back(RecordFile& file, std::int32_t record, std::uint64_t offset)
{
    file.next_record_ = record;
    file.end_of_file_ = false;
    file.read_ahead_.reset(offset);
    if (file.system_file_.spool) {
        file.system_file_.spool->position(offset);
        return end_operation(Failure{}, file.name());
    }
    const SystemError error = files_system_->seek_to(file.system_file_.handle, offset);
    return end_operation(
        error == SystemError::none ? Failure{} : system_fault(file.name(), 0, "rewind", error), file.name());
}

[[gnu::always_inline]] inline ReadResult RecordChannel::take_record(RecordFile& file,
                                                                    std::string_view& record)
{
    const auto end_of_file = [&] {
        diagnostic_.start(file.name(), file.next_record_ - 1).put("end of file");
        return ReadResult{READ_END_OF_FILE, Failure{FailureCode::system_file_error, END_OF_FILE_TEXT}};
    };
    // The end-of-file check: once the end is known, the attempt that
    // reaches it meets end of file without touching the file, and a read
    // past it is IO-16.
    if (file.end_of_file_position_ != 0 && file.end_of_file_position_ <= file.next_record_) {
        if (file.end_of_file_position_ < file.next_record_) {
            diagnostic_.start(file.name(), file.next_record_).put("read past the end of the file");
            return {failure_number(FailureCode::past_end_of_file),
                    Failure{FailureCode::past_end_of_file, {}}};
        }
        ++file.next_record_;
        file.end_of_file_ = true;
        return end_of_file();
    }
    ++file.next_record_;
    const std::uint64_t start = file.read_ahead_.offset();
    const ReadAhead::Frame frame = file.read_ahead_.next_record(file.record_.span().first(RECORD_LENGTH));
    if (frame.outcome == ReadAhead::Outcome::end_of_file) {
        file.end_of_file_ = true;
        file.end_of_file_position_ = file.next_record_ - 1;
        return end_of_file();
    }
    if (frame.outcome == ReadAhead::Outcome::error) {
        if (file.system_file_.keeping_error != SystemError::none) {
            return {failure_number(FailureCode::system_file_error), keeping_fault(file, frame.error)};
        }
        return {failure_number(FailureCode::system_file_error),
                system_fault(file.name(), file.next_record_ - 1, "read", frame.error)};
    }
    file.last_record_offset_ = start;
    record = frame.record;
    return {READ_OK, Failure{}};
}

ReadResult RecordChannel::read_once(RecordFile& file, const FieldLayout& layout,
                                    std::span<const ReadTarget> targets, FieldsReader reader)
{
    std::string_view record;
    if (const ReadResult taken = take_record(file, record); taken.status != READ_OK) {
        return taken;
    }
    const FailureCode code = reader(record, layout, targets);
    if (code != FailureCode::none) {
        tell_field(file, record, layout, targets, code);
        return {failure_number(code), Failure{code, {}}};
    }
    return {READ_OK, Failure{}};
}

ReadResult RecordChannel::read_record(RecordFile& file, const FieldLayout& layout,
                                      std::span<const ReadTarget> targets, ReadFailures failures,
                                      FieldsReader reader)
{
    return end_read(file, read_once(file, layout, targets, reader), failures);
}

ReadResult RecordChannel::end_read(const RecordFile& file, ReadResult result, ReadFailures failures)
{
    // A source that could not be kept ends the run, whoever reads it.
    if (failures == ReadFailures::returned && file.system_file_.keeping_error == SystemError::none) {
        result.failure = Failure{};
    }
    result.failure = end_operation(result.failure, file.name(), file.next_record_ - 1);
    return result;
}

std::int32_t RecordChannel::pass_records_without(RecordFile& file, char byte)
{
    if (file.end_of_file_position_ != 0) {
        return 0; // a later pass: its reads know where the file ends
    }
    std::uint64_t last_start = 0;
    const auto lines = static_cast<std::int32_t>(file.read_ahead_.pass_lines_without(byte, last_start));
    if (lines > 0) {
        file.next_record_ += lines;
        file.last_record_offset_ = last_start;
    }
    return lines;
}

ReadResult RecordChannel::read_record_bytes(RecordFile& file, std::string_view& record, ReadFailures failures)
{
    return end_read(file, take_record(file, record), failures);
}

Failure RecordChannel::position_record_file(RecordFile& file, std::int32_t record, std::uint64_t offset)
{
    return record <= 1 ? rewind_record_file(file) : put_back(file, record, offset);
}

void RecordChannel::tell_field(const RecordFile& file, std::string_view record, const FieldLayout& layout,
                               std::span<const ReadTarget> targets, FailureCode code)
{
    const FieldPlace place = failing_field(record, layout, targets);
    diagnostic_.start(file.name(), file.next_record_ - 1)
        .columns(place.column + 1, place.column + place.width);
    if (code == FailureCode::past_end_of_record) {
        diagnostic_.put(": the field ends past column ").put(std::int64_t{RECORD_LENGTH});
        return;
    }
    field_reading::Scratch scratch;
    const std::string_view text = field_reading::field_at(record, place.column, place.width, scratch);
    diagnostic_.put(": ").quoted(trim_blanks(text));
    diagnostic_.put(code == FailureCode::range_exceeded     ? " is too large or too small for a double"
                    : code == FailureCode::integer_overflow ? " does not fit a 32-bit integer"
                                                            : " is not a number");
}

// ---- writing ---------------------------------------------------------------

Failure RecordChannel::write_out(RecordFile& file)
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
        const os::Transfer transfer = files_system_->write(file.system_file_.handle, bytes);
        // Records hold no line feed of their own: the line feeds that
        // reached the file count its whole records, and a failure names the
        // first record that did not reach it.
        const auto taken = bytes.first(transfer.count);
        file.records_out_ += static_cast<std::int32_t>(count_byte(taken.data(), taken.size(), '\n'));
        bytes = bytes.subspan(transfer.count);
        const std::int32_t missing = file.records_out_ + 1;
        if (transfer.error != SystemError::none) {
            return system_fault(file.name(), missing, "write", transfer.error);
        }
        if (bytes.empty()) {
            return {};
        }
        // A pipe's reader may take part of a block before an interrupt.
        if (os::interrupt_arrived()) {
            return system_fault(file.name(), missing, "write", SystemError::interrupted);
        }
        if (transfer.count == 0) {
            diagnostic_.start(file.name(), missing)
                .put("write: the system took no more of the block and gave no reason (disk full)");
            return Failure{FailureCode::system_file_error, DISK_FULL_TEXT};
        }
    }
}

Failure RecordChannel::write_record(RecordFile& file, const FieldLayout& layout,
                                    std::span<const WriteValue> values, RecordBuilder builder)
{
    ++file.records_written_;
    if (file.read_only_) {
        if (file.same_as_ != nullptr) {
            diagnostic_.start(file.name())
                .put("the file is the one read as ")
                .name(file.same_as_->name())
                .put(": nothing is written to it, and it stays as it was");
        } else {
            diagnostic_.start(file.name()).put("the file is read-only, and stays as it was");
        }
        return end_operation(Failure{FailureCode::inconsistent_attributes, {}});
    }
    // The record is built where it goes: in the write-behind buffer when a
    // whole record fits there, else in the record buffer, then appended.
    const std::size_t room = file.block_.size() - file.pending_;
    const bool in_place = room >= RECORD_WITH_TERMINATOR;
    const std::span<char> out = in_place ? file.block_.span().subspan(file.pending_) : file.record_.span();
    const BuiltRecord built = builder(layout, values, out);
    if (built.failure != FailureCode::none) {
        diagnostic_.start(file.name(), file.records_written_)
            .put("the record would end past column ")
            .put(static_cast<std::int64_t>(RECORD_LENGTH));
        return end_operation(Failure{built.failure, {}});
    }
    const bool first = file.cut_on_next_write_;
    if (first) {
        // The first record replaces the whole older file: a regular file is
        // locked, so that concurrent runs never mix their records, and cut
        // to length zero before any byte is written, so that a failure here
        // never leaves old bytes behind new ones. The lock lasts until the
        // close. Devices, pipes and terminals are never cut.
        file.cut_on_next_write_ = false;
        if (file.regular_) {
            if (const SystemError error = files_system_->lock_exclusive(file.system_file_.handle);
                error != SystemError::none) {
                return system_fault(file.name(), 0, "lock", error);
            }
            // An interrupt that has come by now leaves the older file whole.
            if (os::interrupt_arrived()) {
                return system_fault(file.name(), 0, "lock", SystemError::interrupted);
            }
            if (const SystemError error = files_system_->truncate_to_zero(file.system_file_.handle);
                error != SystemError::none) {
                return system_fault(file.name(), 0, "cut", error);
            }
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
    return end_operation(first || full ? write_out(file) : Failure{}, file.name(), file.records_written_);
}

void RecordChannel::to_stdout(std::span<const char> bytes)
{
    if (capture_ != nullptr) {
        capture_->console(bytes);
        return;
    }
    if (console_to_stderr_) {
        os::write_stderr(bytes);
        return;
    }
    if (stdout_closed_ && !console_failed_) {
        // Standard output was closed when the run started: its lines go to
        // the null device that took its place.
        console_failed_ = true;
        Diagnostic lost;
        lost.start(STANDARD_OUTPUT).put("closed when the run started; its lines are lost");
        os::write_stderr(lost.line());
    }
    const SystemError error = os::write_stdout(bytes);
    if (error == SystemError::none || console_failed_) {
        return;
    }
    // Standard output is the user's to lose (a closed pipe, a full disk):
    // the run goes on without it and its result file keeps every record.
    // The exit status still says that something was to be printed.
    console_failed_ = true;
    Diagnostic lost;
    lost.start(STANDARD_OUTPUT).put("write: ").put(os::system_text(error).view()).put("; its lines are lost");
    os::write_stderr(lost.line());
}

void RecordChannel::write_out_console()
{
    if (console_pending_ == 0) {
        return;
    }
    const std::size_t count = console_pending_;
    console_pending_ = 0;
    to_stdout({console_buffer_.data(), count});
}

Failure RecordChannel::write_console(std::span<const char> record)
{
    if (!console_created_) {
        // The console output exists from its first use on: unbuffered on a
        // terminal, a small buffer otherwise. A captured console is no
        // terminal: the process's own standard output is never asked.
        console_terminal_ = capture_ == nullptr && os::stdout_is_terminal();
        if (!console_terminal_) {
            console_buffer_ = Buffer(CONSOLE_BUFFER_SIZE);
            if (!console_buffer_.ok()) {
                diagnostic_.start(STANDARD_OUTPUT).put("no memory for the console's buffer");
                return end_operation(Failure{FailureCode::no_memory, {}});
            }
        }
        console_created_ = true;
        connections_[connection_count_++] = nullptr; // the console output
    }
    stdout_used_ = true;
    if (console_terminal_) {
        to_stdout(record);
        return end_operation(Failure{}, STANDARD_OUTPUT);
    }
    append_buffered(console_buffer_, console_pending_, record, [&] {
        write_out_console();
        return Failure{};
    });
    return end_operation(Failure{}, STANDARD_OUTPUT);
}

// ---- the end of the run ----------------------------------------------------

void RecordChannel::report_failure(const Failure& failure)
{
    if (reported_) {
        return;
    }
    reported_ = true;
    interrupted_ = failure.code == FailureCode::keyboard_interrupt;
    // Every earlier console record precedes the report.
    write_out_console();
    if (interrupted_ && !os::ending_signal().empty()) {
        // No report fits a signal that ends the run: standard error alone
        // tells it.
        write_diagnostic();
        return;
    }
    stdout_used_ = true;
    std::array<char, MAX_REPORT_LENGTH> line{};
    const std::size_t length = compose_report(failure, line);
    to_stdout({line.data(), length});
    write_diagnostic();
}

void RecordChannel::write_diagnostic()
{
    const std::string_view line = diagnostic_.line();
    if (line.empty()) {
        // nothing to tell
    } else if (capture_ != nullptr) {
        capture_->diagnostic(line);
    } else {
        os::write_stderr(line);
    }
    diagnostic_.clear();
}

Failure RecordChannel::close_file(RecordFile& file)
{
    Failure failure = write_out(file);
    if (!file.system_file_.handle.is_open()) {
        return failure; // bytes in memory
    }
    // Once its end was met a terminal would wait for another: only a source
    // read short of its end has a rest to drop.
    if (file.end_of_file_position_ == 0) {
        if (const SystemError error = file.system_file_.drop_rest(file.block_.span());
            !failure && error != SystemError::none) {
            failure = system_fault(file.name(), 0, "read", error);
        }
    }
    const SystemError error = files_system_->close(file.system_file_.handle);
    file.system_file_.handle = os::FileHandle{};
    if (!failure && error != SystemError::none) {
        failure = system_fault(file.name(), 0, "close", error);
    }
    return failure;
}

RunEnd RecordChannel::end_run()
{
    Failure first_failure;
    for (std::size_t i = connection_count_; i-- > 0;) {
        RecordFile* const file = connections_[i];
        Failure failure;
        if (file != nullptr) {
            failure = close_file(*file);
        } else {
            write_out_console();
        }
        if (!first_failure) {
            first_failure = failure;
        }
    }
    connection_count_ = 0;
    // A keyboard interrupt is never lost: one that came after the last
    // record operation is reported here, once everything is closed.
    if (!first_failure) {
        first_failure = end_operation(Failure{});
    }
    if (first_failure) {
        report_failure(first_failure);
    }
    return {stdout_used_ ? 1 : 0, interrupted_};
}

} // namespace crd2f01
