#include "crd2f01/records/record_framing.hpp"

#include <algorithm>
#include <cstring>

namespace crd2f01 {
namespace {

constexpr char LF = '\n';
constexpr char CR = '\r';
// Below this length a line holding the byte searched for costs less looked
// at byte by byte than found with two scans.
constexpr std::size_t SHORT_LINE = 16;

} // namespace

bool ReadAhead::refill(SystemError& error)
{
    block_start_ += end_; // every byte of the block before was taken
    const BlockSource::Block block = source_->read_block(buffer_);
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
    const char* passed = start;       // where the lines passed so far end
    const char* tested = nullptr;     // the last line tested and passed
    const char* tested_end = nullptr; // and where it ends
    std::size_t lines = 0;
    // Passes the lines from `passed` up to `to`, where a line starts.
    const auto pass_to = [&](const char* to) {
        lines += count_byte(passed, static_cast<std::size_t>(to - passed), LF);
        passed = to;
    };
    // Whether the line from `line` to `lf` ends the search: the line is at
    // least as long as its record.
    const auto ends = [&](const char* line, const char* lf) {
        return static_cast<std::size_t>(lf - line) >= search.shortest &&
               search.ends(record_of_line(line, lf));
    };
    bool short_lines = false; // the last line tested was short
    for (;;) {
        if (short_lines) {
            // Where short lines hold the byte one after another, two scans
            // a line cost more than looking at each of its bytes.
            const char* lf = passed;
            bool holds = false;
            for (; lf != held_end && *lf != LF; ++lf) {
                holds |= *lf == search.byte;
            }
            if (lf == held_end || (holds && ends(passed, lf))) {
                break;
            }
            ++lines;
            short_lines = holds && static_cast<std::size_t>(lf - passed) < SHORT_LINE;
            tested = passed;
            passed = tested_end = lf + 1;
            continue;
        }
        const auto rest = static_cast<std::size_t>(held_end - passed);
        const char* const found = find_byte(passed, rest, search.byte);
        if (found == nullptr) {
            // No line left can end the pass: every whole one is passed.
            const char* const last_lf = find_last_byte(passed, rest, LF);
            pass_to(last_lf != nullptr ? last_lf + 1 : passed);
            break;
        }
        // The lines before the one holding `found` cannot end the pass; that
        // one is tested when it lies whole in the read-ahead. Mostly it is
        // the next line, whose line feed is the first.
        const char* line = passed;
        const char* lf = find_byte(passed, rest, LF);
        if (lf != nullptr && lf < found) {
            const char* const lf_before =
                find_last_byte(lf + 1, static_cast<std::size_t>(found - lf - 1), LF);
            line = (lf_before != nullptr ? lf_before : lf) + 1;
            lf = find_byte(found, static_cast<std::size_t>(held_end - found), LF);
        }
        pass_to(line);
        if (lf == nullptr || ends(line, lf)) {
            break;
        }
        ++lines;
        short_lines = static_cast<std::size_t>(lf - line) < SHORT_LINE;
        tested = line;
        passed = tested_end = lf + 1;
    }
    if (lines == 0) {
        return 0;
    }
    // Where the last line passed starts: the one tested last, or after it.
    const char* last = tested;
    if (tested_end != passed) {
        const char* const from = tested_end != nullptr ? tested_end : start;
        const char* const lf = find_last_byte(from, static_cast<std::size_t>(passed - 1 - from), LF);
        last = lf != nullptr ? lf + 1 : from;
    }
    last_start = offset() + static_cast<std::uint64_t>(last - start);
    begin_ += static_cast<std::size_t>(passed - start);
    return lines;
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
