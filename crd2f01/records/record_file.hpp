// One connected text file: its name, its buffers, what the open found
// about it, and its reading and writing state. The file table makes it of
// what its open found and closes it; the record reader and the record
// writer work its reading and writing state.
#pragma once

#include "crd2f01/platform/buffer.hpp"
#include "crd2f01/platform/files.hpp"
#include "crd2f01/platform/signals.hpp"
#include "crd2f01/records/record_framing.hpp"
#include "crd2f01/records/spool.hpp"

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

// A name or a field's text without its leading and trailing blanks.
inline std::string_view trim_blanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Where a record starts: its number and its first byte in the file.
struct RecordMark {
    std::int64_t record = 1;
    std::uint64_t offset = 0;
};

class RecordFile final {
public:
    // What the file table found and made at the open, which the file takes
    // over whole: its name and buffers, the open file and the system it is
    // open on, and what the open found about it. A handle that no file
    // took is closed again.
    struct Opening {
        Opening() = default;
        Opening(const Opening&) = delete;
        Opening& operator=(const Opening&) = delete;
        ~Opening();

        Buffer name;   // the name as opened, NUL-terminated
        Buffer record; // RECORD_WITH_TERMINATOR bytes
        Buffer block;  // the read-ahead or the write-behind
        os::Files* files = nullptr;
        os::Signals* signals = nullptr; // read until they tell an interrupt
        os::FileHandle handle;
        bool keep_what_is_read = false; // a source that cannot be rewound
        bool read_only = false;
        // The system's reason for a protected file, when it gave one.
        SystemError read_only_reason = SystemError::none;
        bool regular = false; // only a regular file is cut and locked
        os::FileIdentity identity;
        // The connected file that this one is, by another name or the same.
        const RecordFile* same_as = nullptr;
        // Standard output closed at start: the null device in its place
        // takes every record, and the result is lost.
        bool lost = false;
    };
    explicit RecordFile(Opening&& opening);
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();

    // The name as opened, after the environment lookup.
    std::string_view name() const
    {
        return name_.allocated() ? std::string_view(name_.data(), name_.size() - 1) : "";
    }
    // Reading state. The next record number rises by 1 before each attempt
    // to read a record. The end-of-file position is 0 until end of file is
    // first met, then the number of the attempt that met it; a rewind keeps
    // it, so later passes meet end of file at the same record without
    // reading the file.
    std::int64_t next_record() const { return next_record_; }
    std::int64_t end_of_file_position() const { return end_of_file_position_; }
    // Which file it is, when the system could tell.
    const os::FileIdentity& identity() const { return identity_; }

    // Closes the file, whose buffer the writer has written out. A source
    // that cannot be rewound, read short of its end, is read to the end
    // first, so that its writer is never cut off; a terminal is not, since
    // once its end was met it would wait for another. The first failure,
    // and the call that failed ("read" or "close").
    struct Closed {
        SystemError error = SystemError::none;
        std::string_view call;
    };
    Closed close();

private:
    // The reading and the writing state are the reader's and the writer's,
    // record by record.
    friend class RecordReader;
    friend class RecordWriter;

    // The file as the system holds it open, or the bytes kept of it, as
    // the read-ahead's source of blocks: always rewound, from the file
    // itself or from what was kept.
    class Blocks final : public os::ByteSource {
    public:
        os::Transfer read(std::span<char> into) override;
        bool can_rewind() override { return true; }
        SystemError seek_to(std::uint64_t offset) override;
        os::Files* files = nullptr;
        os::Signals* signals = nullptr;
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
    Blocks blocks_;
    bool read_only_ = false;
    // The system's reason for a protected file, when it gave one.
    SystemError read_only_reason_ = SystemError::none;
    bool regular_ = false;
    os::FileIdentity identity_;
    // The connected file that this one is, by another name or the same.
    const RecordFile* same_as_ = nullptr;
    bool lost_ = false;

    std::int64_t next_record_ = 1;
    std::int64_t end_of_file_position_ = 0;
    ReadAhead read_ahead_{blocks_, {}};

    // Set at the open: the first record written cuts the file first.
    bool cut_on_next_write_ = true;
    std::size_t pending_ = 0;          // written bytes waiting in block_
    std::int64_t records_written_ = 0; // the records handed to the writer
    std::int64_t records_out_ = 0;     // the records that reached the file whole
};

} // namespace crd2f01
