#include "records/record_framing.hpp"

#include <algorithm>
#include <cstring>

namespace crd2f01 {
namespace {

constexpr char LF = '\n';
constexpr char CR = '\r';
constexpr char CTRL_Z = '\x1A';

} // namespace

ReadAhead::Frame ReadAhead::next_record(std::span<char> record)
{
    // `line` counts every character of the line, also those past the
    // record length; `last_cr` tells whether the byte just taken was a CR.
    std::size_t line = 0;
    bool last_cr = false;
    for (;;) {
        if (begin_ == end_) {
            const BlockSource::Block block = source_->read_block(buffer_);
            if (block.error != SystemError::none) {
                return {Outcome::error, 0, block.error};
            }
            if (block.count == 0) {
                if (last_cr) {
                    --line; // a CR at the very end is dropped
                }
                if (line == 0) {
                    return {Outcome::end_of_file, 0, SystemError::none};
                }
                return {Outcome::record, std::min(line, RECORD_LENGTH), SystemError::none};
            }
            begin_ = 0;
            end_ = block.count;
        }
        const char* start = buffer_.data() + begin_;
        const std::size_t available = end_ - begin_;
        const auto* lf = static_cast<const char*>(std::memchr(start, LF, available));
        const std::size_t until_lf = lf ? static_cast<std::size_t>(lf - start) : available;
        const auto* ctrl_z = static_cast<const char*>(std::memchr(start, CTRL_Z, until_lf));
        const std::size_t taken = ctrl_z ? static_cast<std::size_t>(ctrl_z - start) : until_lf;

        if (line < RECORD_LENGTH) {
            const std::size_t stored = std::min(taken, RECORD_LENGTH - line);
            std::memcpy(record.data() + line, start, stored);
        }
        line += taken;
        if (taken > 0) {
            last_cr = start[taken - 1] == CR;
        }
        if (ctrl_z) {
            begin_ += taken; // the Ctrl-Z stays unread
            if (line == 0) {
                return {Outcome::end_of_file, 0, SystemError::none};
            }
            return {Outcome::record, std::min(line, RECORD_LENGTH), SystemError::none};
        }
        if (lf) {
            begin_ += taken + 1;
            if (last_cr) {
                --line; // CR LF: the CR belongs to the terminator
            }
            return {Outcome::record, std::min(line, RECORD_LENGTH), SystemError::none};
        }
        begin_ = end_;
    }
}

} // namespace crd2f01
