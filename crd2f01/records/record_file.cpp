/*
 * Takes over an opened file, feeds its bytes to the read-ahead block by block, and closes it once.
 * A block comes from the handle or, when a source that cannot be rewound is read again, from the
 * spool that kept a copy of each block. close() reports the first failure, while the destructor
 * closes a file still open and drops the error.
 */
#include "crd2f01/records/record_file.hpp"

#include <utility>

namespace crd2f01 {

RecordFile::Opening::~Opening()
{
    if (handle.is_open()) {
        files->close(handle);
    }
}

RecordFile::RecordFile(Opening&& opening)
    : name_(std::move(opening.name)), record_(std::move(opening.record)), block_(std::move(opening.block)),
      read_only_(opening.read_only), read_only_reason_(opening.read_only_reason), regular_(opening.regular),
      identity_(opening.identity), same_as_(opening.same_as), lost_(opening.lost)
{
    blocks_.files = opening.files;
    blocks_.signals = opening.signals;
    // Leaves an empty handle behind, so that the destructor of `opening` does not close the file
    // now held here.
    blocks_.handle = std::exchange(opening.handle, os::FileHandle{});
    if (opening.keep_what_is_read) {
        blocks_.spool.emplace(*opening.files);
    }
    // The read-ahead began with an empty span; it gets its buffer only once block_ owns the
    // memory.
    read_ahead_.set_buffer(block_.span());
}

RecordFile::~RecordFile()
{
    if (blocks_.handle.is_open()) {
        blocks_.files->close(blocks_.handle);
    }
}

RecordFile::Closed RecordFile::close()
{
    if (!blocks_.handle.is_open()) {
        return {};
    }
    Closed closed;
    // Position 0 means that no attempt has met end of file. The rest is read into block_,
    // overwriting what the read-ahead held.
    if (end_of_file_position_ == 0) {
        closed = {blocks_.drop_rest(block_.span()), "read"};
    }
    const SystemError error = blocks_.files->close(blocks_.handle);
    // With the handle cleared, a second close() and the destructor find nothing to close.
    blocks_.handle = os::FileHandle{};
    // A failed read outranks the close, which is still made.
    if (closed.error == SystemError::none) {
        closed = {error, "close"};
    }
    return closed;
}

os::Transfer RecordFile::Blocks::read(std::span<char> into)
{
    // A line may never end (a device of zeros, a FIFO fed without line
    // ends): the interrupt is looked at before every block, not only when
    // the record is complete.
    if (signals->interrupt_arrived()) {
        return {0, SystemError::interrupted};
    }
    if (keeping_error != SystemError::none) {
        return {0, keeping_error};
    }
    if (spool && spool->reading_kept()) {
        const os::Transfer kept = spool->read_kept(into);
        keeping_error = kept.error;
        return kept;
    }
    if (!handle.is_open()) {
        return {0, SystemError::none}; // bytes in memory: all kept
    }
    const os::Transfer transfer = files->read(handle, into);
    if (spool && transfer.count > 0) {
        // Kept before it is handed on: if keeping fails, the count is 0, so no record is made of
        // bytes a later pass could not read again.
        if (const SystemError error = spool->keep(into.first(transfer.count)); error != SystemError::none) {
            keeping_error = error;
            return {0, error};
        }
    }
    return {transfer.count, transfer.error};
}

SystemError RecordFile::Blocks::seek_to(std::uint64_t offset)
{
    if (spool) {
        // The handle stays where it is; only the place in the kept bytes moves.
        spool->position(offset);
        return SystemError::none;
    }
    return files->seek_to(handle, offset);
}

SystemError RecordFile::Blocks::drop_rest(std::span<char> into)
{
    if (!spool || !handle.is_open() || keeping_error != SystemError::none) {
        return SystemError::none;
    }
    for (;;) {
        if (signals->interrupt_arrived()) {
            return SystemError::none; // the run ends by it
        }
        const os::Transfer transfer = files->read(handle, into);
        if (transfer.error != SystemError::none || transfer.count == 0) {
            // A count of 0 without an error is the end of the source; an interrupted read is no
            // failure of the file.
            return transfer.error == SystemError::interrupted ? SystemError::none : transfer.error;
        }
    }
}

} // namespace crd2f01
