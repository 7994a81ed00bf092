// Records in a byte stream. A record is one line without its terminator:
//  - LF ends a record; CR LF ends it too, the CR being part of the
//    terminator. A CR followed by any other byte is a character.
//  - A CR that is the last byte of the stream is dropped.
//  - Ctrl-Z (0x1A) ends the record and stays unread, so every later attempt
//    meets it again; an attempt that meets it before any character meets end
//    of file.
//  - The end of the stream ends a record that has at least one character; a
//    last line without terminator is a record like any other, which the
//    frame marks as ended by the end of the stream.
//  - Every other byte (NUL, tab, bytes above 0x7F ...) is a character.
//  - A record keeps at most RECORD_LENGTH characters; the rest of a longer
//    line is read and dropped.
#pragma once

#include "crd2f01/platform/byte_source.hpp"
#include "crd2f01/platform/system_error.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace crd2f01 {

inline constexpr std::size_t RECORD_LENGTH = 1024;

// The bytes that frame records: every record written ends with
// RECORD_TERMINATOR (CR LF), and Ctrl-Z ends what is read. A record's own
// characters hold none of FRAMING_BYTES when it is to be read back as one.
inline constexpr std::string_view RECORD_TERMINATOR = "\r\n";
inline constexpr char END_OF_FILE_BYTE = '\x1A';
inline constexpr std::string_view FRAMING_BYTES = "\r\n\x1A";

// A record's text and its terminator, made at compile time: `text` is a
// string literal.
template <std::size_t N> struct TerminatedRecord {
    std::array<char, N - 1 + RECORD_TERMINATOR.size()> bytes{};
    explicit constexpr TerminatedRecord(const char (&text)[N])
    {
        std::copy_n(text, N - 1, bytes.begin());
        std::copy(RECORD_TERMINATOR.begin(), RECORD_TERMINATOR.end(), bytes.begin() + (N - 1));
    }
    constexpr operator std::string_view() const { return {bytes.data(), bytes.size()}; }
};

// The first `byte` among the n bytes at p, or nullptr.
inline const char* find_byte(const char* p, std::size_t n, char byte)
{
    return static_cast<const char*>(std::memchr(p, byte, n));
}

// How many of the n bytes at p are `byte`. Where SSE2 is, 16 at a time
// first, the matches summed in bytes for up to 255 steps before they are
// added up: over 100 MB of blank or text records before the marker record
// the search then takes 23 ms, against 30 to 33 ms with the loop alone as
// the compiler vectorises it (bench/README.md).
inline std::size_t count_byte(const char* p, std::size_t n, char byte)
{
    std::size_t count = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(byte);
    while (i + 16 <= n) {
        __m128i counts = _mm_setzero_si128(); // each byte counts to 255 at most
        for (int step = 0; step < 255 && i + 16 <= n; ++step, i += 16) {
            counts = _mm_sub_epi8(
                counts, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), wanted));
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
    }
#endif
    for (; i < n; ++i) {
        count += p[i] == byte ? 1 : 0;
    }
    return count;
}

// The last `byte` among the n bytes at p, or nullptr.
inline const char* find_last_byte(const char* p, std::size_t n, char byte)
{
    while (n > 0) {
        if (p[--n] == byte) {
            return p + n;
        }
    }
    return nullptr;
}

// The record of a line that lies whole in memory, `lf` its line feed: CR LF
// ends it too, and it keeps at most RECORD_LENGTH characters.
inline std::string_view record_of_line(const char* line, const char* lf)
{
    std::size_t length = static_cast<std::size_t>(lf - line);
    length -= length > 0 && line[length - 1] == '\r' ? 1 : 0; // the CR belongs to the terminator
    return {line, std::min(length, RECORD_LENGTH)};
}

// A test of a record's characters.
using RecordTest = bool (*)(std::string_view record);

// What ends a pass over records: a record holding `bytes[i]` in column
// `columns[i]` (counted from 1, within RECORD_LENGTH) for every i, that
// passes `ends`; `ends` is false for every other record, which the pass
// may leave untested. A column may be given twice.
struct RecordSearch {
    std::array<std::size_t, 4> columns;
    std::array<char, 4> bytes;
    RecordTest ends;
};

// The read-ahead buffer over a source: refilled a block at a time, one
// read of the source each.
class ReadAhead {
public:
    ReadAhead(os::ByteSource& source, std::span<char> buffer) : source_(&source), buffer_(buffer) {}

    void set_buffer(std::span<char> buffer)
    {
        buffer_ = buffer;
        reset();
    }

    // Forgets the buffered bytes, after the source was put back to byte `at`.
    void reset(std::uint64_t at = 0)
    {
        begin_ = end_ = ctrl_z_ = 0;
        block_start_ = at;
    }
    // Takes the next record from byte `at` of the source on, when the
    // read-ahead holds that byte or ends just before it: true then, and the
    // source, which stands after the bytes held, is left where it is.
    bool move_to(std::uint64_t at)
    {
        if (at < block_start_ || at - block_start_ > end_) {
            return false;
        }
        begin_ = static_cast<std::size_t>(at - block_start_);
        return true;
    }
    // Where the next byte taken stands in the source.
    std::uint64_t offset() const { return block_start_ + begin_; }

    // Passes over the whole lines that the read-ahead holds before any
    // Ctrl-Z, as next_record() would take them one by one, up to the first
    // whose record ends the search: the number of lines passed, 0 when
    // there is none; `last_start` becomes where the last of them starts.
    // Only a line holding the search's bytes at their columns is tested.
    std::size_t pass_lines_until(const RecordSearch& search, std::uint64_t& last_start);

    enum class Outcome : std::uint8_t { record, end_of_file, error };
    struct Frame {
        Outcome outcome = Outcome::record;
        // The record's characters, at most RECORD_LENGTH: a view into the
        // read-ahead, or into `spill` when the line spans two blocks. Valid
        // until the next call.
        std::string_view record;
        SystemError error = SystemError::none;
        // The end of the stream ended the record: no line feed and no
        // Ctrl-Z after it, so the line may have been cut short.
        bool at_end_of_stream = false;
    };

    // Takes the next record. `spill` (RECORD_LENGTH bytes) collects a line
    // that the read-ahead holds only in parts.
    Frame next_record(std::span<char> spill)
    {
        std::string_view record;
        if (take_whole_line(record)) {
            return {Outcome::record, record, SystemError::none};
        }
        return next_record_across_blocks(spill);
    }

    // Nearly every record: its whole line, LF included, lies in the
    // read-ahead before any Ctrl-Z, and the record is a view into it, taken
    // as next_record() takes it. False, and nothing taken, for every other.
    bool take_whole_line(std::string_view& record)
    {
        if (begin_ < ctrl_z_) {
            const char* const start = buffer_.data() + begin_;
            const char* const lf = find_byte(start, ctrl_z_ - begin_, '\n');
            if (lf != nullptr) {
                begin_ += static_cast<std::size_t>(lf - start) + 1;
                record = record_of_line(start, lf);
                return true;
            }
        }
        return false;
    }

private:
    // Every other case: a line that spans blocks, a Ctrl-Z, the end of the
    // stream, a failing read.
    Frame next_record_across_blocks(std::span<char> spill);
    bool refill(SystemError& error);

    os::ByteSource* source_;
    std::span<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t ctrl_z_ = 0;        // the first Ctrl-Z of the buffered block, or end_
    std::uint64_t block_start_ = 0; // where the buffered block starts in the source
};

} // namespace crd2f01
