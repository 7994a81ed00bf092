/*
 * Keeps bytes appended by keep() and reads them back from a movable position with read_kept().
 * They start in a memory buffer; when that must grow past MEMORY_LIMIT, to_file() moves them to a
 * temporary file, and from then on the open file_ selects the store. position_ never exceeds
 * size_, which the subtraction in read_kept() depends on.
 */
#include "crd2f01/records/spool.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace crd2f01 {

Spool::~Spool()
{
    if (file_.is_open()) {
        files_->close(file_);
    }
}

SystemError Spool::to_file()
{
    const os::Opened opened = files_->open_temporary();
    // file_ stays closed, which keep() tests again before it grows the memory instead.
    if (opened.error == SystemError::unknown_system_call) {
        return SystemError::none; // no temporary files here: memory it is
    }
    failed_in_file_ = true;
    if (opened.error != SystemError::none) {
        return opened.error;
    }
    // The bytes in memory are let go only once the file holds them all.
    if (const SystemError error =
            files_->write_all_at(opened.handle, 0, {memory_.data(), static_cast<std::size_t>(size_)});
        error != SystemError::none) {
        // memory_ and size_ are unchanged, so the bytes kept earlier can still be read.
        files_->close(opened.handle);
        return error;
    }
    failed_in_file_ = false;
    file_ = opened.handle;
    memory_ = Buffer();
    return SystemError::none;
}

SystemError Spool::keep(std::span<const char> bytes)
{
    failed_in_file_ = false;
    const std::uint64_t needed = size_ + bytes.size();
    if (!file_.is_open() && needed > memory_.size()) {
        // A first block above the limit stays in memory, as there is no buffer to move yet. A full
        // 3 MiB buffer that needs a little more doubles to 6 MiB, and moves to a file only when 6
        // MiB is exceeded.
        if (needed > MEMORY_LIMIT && memory_.allocated()) {
            if (const SystemError error = to_file(); error != SystemError::none) {
                return error;
            }
        }
        if (!file_.is_open()) {
            // Also keeps the doubling below from wrapping, since memory_.size() is less than
            // needed here.
            if (needed > SIZE_MAX / 2) {
                return SystemError::not_enough_memory; // more than this address space holds
            }
            // Twice the room, so that keeping n bytes copies fewer than 2n.
            Buffer larger(std::max(2 * memory_.size(), static_cast<std::size_t>(needed)));
            if (!larger.allocated()) {
                return SystemError::not_enough_memory;
            }
            if (size_ > 0) {
                std::memcpy(larger.data(), memory_.data(), static_cast<std::size_t>(size_));
            }
            memory_ = std::move(larger);
        }
    }
    if (file_.is_open()) {
        // Written at size_, which advances only on success, so a failed write leaves the count of
        // kept bytes right.
        if (const SystemError error = files_->write_all_at(file_, size_, bytes); error != SystemError::none) {
            failed_in_file_ = true;
            return error;
        }
    } else if (!bytes.empty()) { // nothing kept yet may mean no memory at all
        std::memcpy(memory_.data() + static_cast<std::size_t>(size_), bytes.data(), bytes.size());
    }
    size_ += bytes.size();
    position_ = size_;
    return SystemError::none;
}

os::Transfer Spool::read_kept(std::span<char> into)
{
    // With 10 bytes kept, position 7 and room for 8, count is 3; at the end it is 0, which is no
    // error.
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), size_ - position_));
    if (file_.is_open()) {
        const os::Transfer transfer = files_->read_at(file_, position_, into.first(count));
        position_ += transfer.count;
        failed_in_file_ = true;
        if (transfer.error != SystemError::none) {
            return {0, transfer.error};
        }
        if (transfer.count == 0 && count > 0) {
            return {0, SystemError::io_error}; // the file holds less than was kept in it
        }
        failed_in_file_ = false;
        return {transfer.count, SystemError::none};
    }
    if (count > 0) {
        std::memcpy(into.data(), memory_.data() + static_cast<std::size_t>(position_), count);
    }
    position_ += count;
    return {count, SystemError::none};
}

} // namespace crd2f01
