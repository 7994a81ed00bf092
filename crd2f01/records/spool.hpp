// The bytes of a source that cannot be rewound (standard input, a pipe, a
// FIFO, a terminal), kept as they are first read so that every later pass
// reads the very same bytes: in memory while they are few, then in an
// unlinked temporary file.
#pragma once

#include "crd2f01/platform/buffer.hpp"
#include "crd2f01/platform/files.hpp"
#include "crd2f01/records/record_framing.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace crd2f01 {

class Spool {
public:
    // More than this goes to a temporary file, where the system has one.
    static constexpr std::size_t MEMORY_LIMIT = std::size_t{4} << 20;

    // The temporary file is one of `files`.
    explicit Spool(os::Files& files) : files_(&files) {}
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;
    ~Spool();

    // Whether a pass reads kept bytes, rather than new ones from the source.
    bool reading_kept() const { return position_ < size_; }
    // Keeps bytes just read from the source, at the end; the position
    // follows them.
    SystemError keep(std::span<const char> bytes);
    // Reads kept bytes from the position on.
    os::Transfer read_kept(std::span<char> into);
    // Whether the last failure of keep() or read_kept() was the temporary
    // file's (to make, write or read it), rather than memory's.
    bool failed_in_file() const { return failed_in_file_; }
    void rewind() { position_ = 0; }
    // At a byte already kept.
    void position(std::uint64_t at) { position_ = at < size_ ? at : size_; }

private:
    SystemError to_file();

    os::Files* files_;
    Buffer memory_;
    os::FileHandle file_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    bool failed_in_file_ = false;
};

} // namespace crd2f01
