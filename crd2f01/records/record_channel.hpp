// The record channel: the run's table of connections (its two files and
// the console output), reading and writing whole records, rewinding, the
// failure report and the end of the run.
//
// Operations report failures as values. A read whose failures are reported
// hands a failure on until the run reports it once with report_failure()
// and ends with end_run(); nothing is ever thrown.
#pragma once

#include "crd2f01/platform/buffer.hpp"
#include "crd2f01/platform/file_system.hpp"
#include "crd2f01/platform/os.hpp"
#include "crd2f01/records/diagnostic.hpp"
#include "crd2f01/records/failure.hpp"
#include "crd2f01/records/field_list.hpp"
#include "crd2f01/records/field_reader.hpp"
#include "crd2f01/records/field_writer.hpp"
#include "crd2f01/records/record_framing.hpp"
#include "crd2f01/records/spool.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace crd2f01 {

// Each file's buffer: read-ahead on a source file, write-behind on a result
// file; the small size is the fallback when memory is short.
inline constexpr std::size_t FILE_BUFFER_SIZE = 16384;
inline constexpr std::size_t SMALL_FILE_BUFFER_SIZE = 128;
inline constexpr std::size_t CONSOLE_BUFFER_SIZE = 128;

enum class Disposition : std::uint8_t {
    old,     // the file must exist
    unknown, // an existing file is used, a missing one created
};

enum class Access : std::uint8_t {
    read,  // only read: opened for reading alone
    write, // written: opened for reading and writing, unless it is protected
};

// Where a file's name comes from.
enum class Naming : std::uint8_t {
    environment,    // the program's own name: a variable of the environment may replace it
    as_given,       // the user's: used as it stands
    standard_input, // not a name: standard input, shown as "standard input"
    // Not a name: standard output, shown as "standard output", written as
    // a pipe is (never cut or locked); the console lines then go to
    // standard error.
    standard_output,
};

// What becomes of end of file and the failures of a read: returned to the
// caller as the read status, or reported, which ends the run.
enum class ReadFailures : std::uint8_t { reported, returned };

// Read status: 0 ok, -1 end of file, n > 0 failure IO-nn.
inline constexpr int READ_OK = 0;
inline constexpr int READ_END_OF_FILE = -1;

struct ReadResult {
    int status = READ_OK;
    // What ends the run: only the keyboard interrupt when the read's
    // failures are returned; every status other than ok when they are
    // reported, end of file as IO-09.
    Failure failure;
};

// One connected text file with its buffer and reading state.
class RecordFile final {
public:
    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();

    // Reading state. The next record number rises by 1 before each attempt
    // to read a record. The end-of-file position is 0 until end of file is
    // first met, then the number of the attempt that met it; a rewind keeps
    // it, so later passes meet end of file at the same record without
    // reading the file.
    std::int32_t next_record() const { return next_record_; }
    bool end_of_file() const { return end_of_file_; }
    std::int32_t end_of_file_position() const { return end_of_file_position_; }
    // The name as opened, after the environment lookup.
    // Where the last record read starts in the file, in bytes.
    std::uint64_t last_record_offset() const { return last_record_offset_; }
    std::string_view name() const
    {
        return name_.ok() ? std::string_view(name_.data(), name_.size() - 1) : "";
    }

private:
    friend class RecordChannel;

    // The file as the system holds it open; also the read-ahead's source
    // of blocks.
    class SystemFile final : public BlockSource {
    public:
        Block read_block(std::span<char> into) override;
        os::FileSystem* files = nullptr;
        os::FileHandle handle;
        // For a source that cannot be rewound: what was read, to read again.
        std::optional<Spool> spool;
        // The spool's failure, which ends the run: every later block gives
        // it again, so that no pass reads on past bytes that were lost.
        SystemError keeping_error = SystemError::none;
        // Reads the rest of the source, which no pass needs, and drops it,
        // so that its writer is never cut off.
        SystemError drop_rest(std::span<char> into);
    };

    Buffer name_;
    Buffer record_; // RECORD_WITH_TERMINATOR bytes, shared by reading and writing
    Buffer block_;
    SystemFile system_file_;
    bool read_only_ = false;
    bool regular_ = false;
    os::FileIdentity identity_;
    // The connected file that this one is, by another name or the same.
    const RecordFile* same_as_ = nullptr;
    std::int32_t next_record_ = 1;
    bool end_of_file_ = false;
    std::int32_t end_of_file_position_ = 0;
    std::uint64_t last_record_offset_ = 0;
    // Set at the open: the first record written cuts the file first.
    bool cut_on_next_write_ = true;
    ReadAhead read_ahead_{system_file_, {}};
    std::size_t pending_ = 0;          // written bytes waiting in block_
    std::int32_t records_written_ = 0; // the records handed to write_record
    std::int32_t records_out_ = 0;     // the records that reached the file whole
};

struct RunEnd {
    int exit_status = 0; // 0 only when nothing reached standard output
    bool interrupted = false;
};

class RecordChannel {
public:
    // On the system's own files, or on a file system of a test's.
    explicit RecordChannel(os::FileSystem& files = os::system_file_system()) : files_system_(&files) {}
    RecordChannel(const RecordChannel&) = delete;
    RecordChannel& operator=(const RecordChannel&) = delete;
    ~RecordChannel() = default; // files still open are closed by their own destructors

    struct Connection {
        RecordFile* file = nullptr;
        Failure failure;
    };
    // Resolves the name (for Naming::environment: blanks trimmed, then an
    // environment variable of that name, in any letter case, replaces it)
    // and connects the file.
    Connection open_record_file(std::string_view name, Disposition disposition, Access access,
                                Naming naming = Naming::environment);

    // Connects bytes in memory as a file to read, shown as `name`.
    Connection open_bytes(std::string_view name, std::span<const char> bytes);

    // What a program that converts inside itself gets instead of standard
    // output and standard error: the console records and failure reports,
    // and the lines that tell where and why.
    class OutputSink {
    public:
        virtual void console(std::span<const char> bytes) = 0;
        virtual void diagnostic(std::string_view line) = 0;

    protected:
        ~OutputSink() = default;
    };
    void capture_output(OutputSink* sink) { capture_ = sink; }
    // Standard output was closed at start and put on the null device: the
    // first line written there is told on standard error as lost.
    void standard_output_closed() { stdout_closed_ = true; }

    // The next read delivers record 1 again.
    Failure rewind_record_file(RecordFile& file);
    // The next read delivers record `record`, which a read has found to
    // start at byte `offset`: as if the records before it were read again.
    Failure position_record_file(RecordFile& file, std::int32_t record, std::uint64_t offset);

    // Reads one record and works the field list over it.
    ReadResult read_record(RecordFile& file, const FieldLayout& layout, std::span<const ReadTarget> targets,
                           ReadFailures failures, FieldsReader reader = read_fields);
    // Passes over the records ahead that hold no `byte`, as if each were
    // read: for a search that only a record holding `byte` can end. Returns
    // how many; 0 where none can be passed so (the next read then tells).
    std::int32_t pass_records_without(RecordFile& file, char byte);
    // Reads one record as its bytes (at most RECORD_LENGTH; a column past
    // them is a blank), valid until the next read of the file.
    ReadResult read_record_bytes(RecordFile& file, std::string_view& record, ReadFailures failures);
    // The same with the reader compiled for a constant layout.
    template <const FieldLayout& LAYOUT>
    ReadResult read_record(RecordFile& file, std::span<const ReadTarget> targets, ReadFailures failures)
    {
        return read_record(file, LAYOUT, targets, failures, &read_fields_of<LAYOUT>);
    }

    // Builds one record from the field list and values and writes it: the
    // first record after the open cuts the file and goes out at once, the
    // rest wait in the write-behind buffer until it is full.
    Failure write_record(RecordFile& file, const FieldLayout& layout, std::span<const WriteValue> values,
                         RecordBuilder builder = build_record);
    // The same with the builder compiled for a constant layout.
    template <const FieldLayout& LAYOUT>
    Failure write_record(RecordFile& file, std::span<const WriteValue> values)
    {
        return write_record(file, LAYOUT, values, &build_record_of<LAYOUT>);
    }
    // Writes one record, terminator included, to the console output.
    Failure write_console(std::span<const char> record);

    // Writes the failure report straight to standard output, after what the
    // console output holds, then tells on standard error where and why. A
    // run makes one report at most.
    void report_failure(const Failure& failure);

    // Where and why the last failed operation failed, as a line for standard
    // error; a caller may add to it, or start a line of its own.
    Diagnostic& diagnostic() { return diagnostic_; }
    // Writes that line to standard error, if there is one.
    void write_diagnostic();

    // Writes out every buffer and closes the files, most recently connected
    // first; a failure there is reported unless a report was made already.
    RunEnd end_run();

private:
    Failure end_operation(Failure failure, std::string_view file = {}, std::int32_t record = 0);
    Failure system_fault(std::string_view file, std::int32_t record, std::string_view operation,
                         SystemError error);
    // The failure of keeping a source that cannot be rewound.
    Failure keeping_fault(const RecordFile& file, SystemError error);
    // "interrupted from the keyboard", or the signal that stopped the run.
    void tell_interrupt(std::string_view file, std::int32_t record);
    void tell_field(const RecordFile& file, std::string_view record, const FieldLayout& layout,
                    std::span<const ReadTarget> targets, FailureCode code);
    bool give_name(RecordFile& file, std::string_view name);
    void connect(RecordFile& file);
    Failure put_back(RecordFile& file, std::int32_t record, std::uint64_t offset);
    ReadResult take_record(RecordFile& file, std::string_view& record);
    ReadResult end_read(const RecordFile& file, ReadResult result, ReadFailures failures);
    ReadResult read_once(RecordFile& file, const FieldLayout& layout, std::span<const ReadTarget> targets,
                         FieldsReader reader);
    const RecordFile* connected_as(const os::FileIdentity& identity) const;
    Failure write_out(RecordFile& file);
    // Standard output's own failures never end the run: the first is told
    // on standard error.
    void to_stdout(std::span<const char> bytes);
    void write_out_console();
    Failure close_file(RecordFile& file);

    // The connected files, and the table of connections in the order they
    // were made: each a file, or nullptr for the console output.
    std::array<std::optional<RecordFile>, 2> files_;
    std::size_t file_count_ = 0;
    std::array<RecordFile*, 3> connections_{};
    std::size_t connection_count_ = 0;

    bool console_created_ = false;
    bool console_terminal_ = false;
    Buffer console_buffer_;
    std::size_t console_pending_ = 0;
    bool console_failed_ = false;
    bool stdout_closed_ = false;
    bool console_to_stderr_ = false; // standard output carries the result

    Diagnostic diagnostic_;
    OutputSink* capture_ = nullptr;
    os::FileSystem* files_system_;

    bool stdout_used_ = false;
    bool reported_ = false;
    bool interrupted_ = false;
};

} // namespace crd2f01
