// Bytes read in order from their first, a block a read: an open file as
// the record framing reads it, a stream that another program holds open,
// or bytes in memory. A source that can be rewound is read again from any
// offset; one that cannot is read once, and whoever reads it again keeps
// what it read.
#pragma once

#include "crd2f01/platform/os.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace crd2f01::os {

class ByteSource {
public:
    ByteSource() = default;
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;
    virtual ~ByteSource() = default;

    // One read into `into`: count 0 at the end.
    virtual Transfer read(std::span<char> into) = 0;
    virtual bool can_rewind() = 0;
    // Reads on from `offset` bytes after the first.
    virtual SystemError seek_to(std::uint64_t offset) = 0;
};

// Bytes in memory as a source, read where they lie (they stay the
// caller's), at most `most` bytes a read: a test's or a fuzz target's
// blocks of any size.
class ByteView final : public ByteSource {
public:
    explicit ByteView(std::string_view bytes, std::size_t most = SIZE_MAX) : bytes_(bytes), most_(most) {}

    Transfer read(std::span<char> into) override
    {
        const std::size_t count = std::min({into.size(), most_, bytes_.size() - at_});
        if (count > 0) { // an empty view may point nowhere
            std::memcpy(into.data(), bytes_.data() + at_, count);
        }
        at_ += count;
        ++reads_;
        return {count, SystemError::none};
    }
    bool can_rewind() override { return true; }
    SystemError seek_to(std::uint64_t offset) override
    {
        at_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, bytes_.size()));
        return SystemError::none;
    }
    // The reads made so far.
    int reads() const { return reads_; }

private:
    std::string_view bytes_;
    std::size_t most_;
    std::size_t at_ = 0;
    int reads_ = 0;
};

} // namespace crd2f01::os
