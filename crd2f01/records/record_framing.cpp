#include "crd2f01/records/record_framing.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace crd2f01 {
namespace {

constexpr char LF = '\n';
constexpr char CR = '\r';

#if !defined(__SSE2__)
// 0x80 in each zero byte of x, 0 in every other: exact, as no carry
// crosses a byte.
std::uint64_t zero_bytes(std::uint64_t x)
{
    constexpr std::uint64_t LOW7 = 0x7F7F7F7F7F7F7F7FULL;
    return ~(((x & LOW7) + LOW7) | x | LOW7);
}

std::uint64_t word_at(const char* p)
{
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}
#endif

// The first p in [from, limit) with p[at[i]] == bytes[i] for every i, or
// `limit`: where a line may start whose record ends a search. Reads no
// byte at or past limit - 1 + the largest of `at`.
const char* next_candidate(const char* from, const char* limit, const std::array<std::size_t, 4>& at,
                           const std::array<char, 4>& bytes)
{
    if (from >= limit) {
        return limit;
    }
    // No position before the first byte's first match can be one: memchr
    // skips records without it (text, blank) faster than the loops below.
    const char* const first = find_byte(from + at[0], static_cast<std::size_t>(limit - from), bytes[0]);
    if (first == nullptr) {
        return limit;
    }
    const char* p = first - at[0];
    // Then sixteen or eight positions at a time: over lines that hold the
    // marker's letter alone, a scan for the letter and a test of each line
    // holding it cost the pass three times a copy of the file.
#if defined(__SSE2__)
    // The first and the last byte sixteen at a time; the two between are
    // looked at where both stand.
    const auto equal = [&](std::size_t i) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at[i])),
                              _mm_set1_epi8(bytes[i]));
    };
    for (; limit - p >= 16; p += 16) {
        for (auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(equal(0), equal(3))));
             found != 0; found &= found - 1) {
            const char* const q = p + std::countr_zero(found);
            if (q[at[1]] == bytes[1] && q[at[2]] == bytes[2]) {
                return q;
            }
        }
    }
#else
    const auto equal = [&](std::size_t i) {
        return zero_bytes(word_at(p + at[i]) ^
                          (0x0101010101010101ULL * static_cast<unsigned char>(bytes[i])));
    };
    for (; limit - p >= 8; p += 8) {
        if ((equal(0) & equal(1) & equal(2) & equal(3)) != 0) {
            break; // among these eight: the loop below tells which
        }
    }
#endif
    for (; p < limit; ++p) {
        if (p[at[0]] == bytes[0] && p[at[1]] == bytes[1] && p[at[2]] == bytes[2] && p[at[3]] == bytes[3]) {
            return p;
        }
    }
    return limit;
}

} // namespace

bool ReadAhead::refill(SystemError& error)
{
    block_start_ += end_; // every byte of the block before was taken
    const os::Transfer block = source_->read(buffer_);
    error = block.error;
    if (block.error != SystemError::none || block.count == 0) {
        begin_ = end_ = ctrl_z_ = 0;
        return false;
    }
    begin_ = 0;
    end_ = block.count;
    // Ctrl-Z is rare: find it once per block rather than once per record.
    const char* z = find_byte(buffer_.data(), end_, END_OF_FILE_BYTE);
    ctrl_z_ = z ? static_cast<std::size_t>(z - buffer_.data()) : end_;
    return true;
}

std::size_t ReadAhead::pass_lines_until(const RecordSearch& search, std::uint64_t& last_start)
{
    if (begin_ >= ctrl_z_) {
        return 0;
    }
    const char* const start = buffer_.data() + begin_;
    const char* const held_end = buffer_.data() + ctrl_z_;
    // A line whose record ends the search has at least `reach` bytes before
    // its line feed: none starting at `limit` or later lies whole here.
    // (WASI's C++ library has no ranges algorithms.)
    std::array<std::size_t, 4> at{};
    std::size_t reach = 0;
    for (std::size_t i = 0; i < at.size(); ++i) {
        at[i] = search.columns[i] - 1;
        reach = std::max(reach, search.columns[i]);
    }
    const char* const limit = static_cast<std::size_t>(held_end - start) > reach ? held_end - reach : start;
    const char* passed = start; // where the lines passed end
    for (const char* from = start;;) {
        const char* const line = next_candidate(from, limit, at, search.bytes);
        if (line == limit) {
            // No line left can end the pass: every whole one is passed.
            const char* const last_lf =
                find_last_byte(passed, static_cast<std::size_t>(held_end - passed), LF);
            passed = last_lf != nullptr ? last_lf + 1 : passed;
            break;
        }
        if (line != start && line[-1] != LF) {
            from = line + 1; // the bytes stand there, but no line starts there
            continue;
        }
        const char* const lf = find_byte(line, static_cast<std::size_t>(held_end - line), LF);
        if (lf == nullptr ||
            (static_cast<std::size_t>(lf - line) >= reach && search.ends(record_of_line(line, lf)))) {
            passed = line; // the next read takes it
            break;
        }
        passed = from = lf + 1;
    }
    if (passed == start) {
        return 0;
    }
    // The records passed are counted by their line feeds, and the last of
    // them starts after the line feed before its own.
    const char* const lf_before = find_last_byte(start, static_cast<std::size_t>(passed - 1 - start), LF);
    last_start =
        offset() + static_cast<std::uint64_t>((lf_before != nullptr ? lf_before + 1 : start) - start);
    begin_ += static_cast<std::size_t>(passed - start);
    return count_byte(start, static_cast<std::size_t>(passed - start), LF);
}

ReadAhead::Frame ReadAhead::next_record_across_blocks(std::span<char> spill)
{
    // `line` counts every character of the line, also those past the
    // record length; `spilled` tells that the first part of the line went
    // to `spill`; `last_cr` whether the byte just taken was a CR.
    std::size_t line = 0;
    bool spilled = false;
    bool last_cr = false;
    auto record = [&](const char* chars) {
        return Frame{Outcome::record, std::string_view(chars, std::min(line, RECORD_LENGTH)),
                     SystemError::none};
    };
    for (;;) {
        if (begin_ == end_) {
            SystemError error = SystemError::none;
            if (!refill(error)) {
                if (error != SystemError::none) {
                    return {Outcome::error, {}, error};
                }
                if (last_cr) {
                    --line; // a CR at the very end is dropped
                }
                if (line == 0) {
                    return {Outcome::end_of_file, {}, SystemError::none};
                }
                Frame last = record(spill.data());
                last.at_end_of_stream = true;
                return last;
            }
        }
        const char* start = buffer_.data() + begin_;
        const std::size_t before_z = (ctrl_z_ > begin_ ? ctrl_z_ : begin_) - begin_;
        const char* lf = find_byte(start, before_z, LF);
        const bool at_z = lf == nullptr && ctrl_z_ < end_;
        const std::size_t taken = lf ? static_cast<std::size_t>(lf - start) : before_z;
        const bool ends = lf != nullptr || at_z;

        if (taken > 0) {
            last_cr = start[taken - 1] == CR;
        }
        const char* chars = start; // the whole line lies in the read-ahead: no copy
        if (!ends || spilled) {
            if (line < RECORD_LENGTH) {
                std::memcpy(spill.data() + line, start, std::min(taken, RECORD_LENGTH - line));
            }
            spilled = true;
            chars = spill.data();
        }
        line += taken;
        if (!ends) {
            begin_ = end_;
            continue;
        }
        begin_ += taken + (lf ? 1 : 0); // a Ctrl-Z stays unread
        if (lf && last_cr) {
            --line; // CR LF: the CR belongs to the terminator
        }
        if (at_z && line == 0) {
            return {Outcome::end_of_file, {}, SystemError::none};
        }
        return record(chars);
    }
}

} // namespace crd2f01
