// A byte buffer that owns its memory and reports, instead of throwing, when
// the memory cannot be had.
#pragma once

#include "crd2f01/platform/os.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <utility>

namespace crd2f01 {

class Buffer {
public:
    Buffer() = default;
    // An empty buffer when the memory cannot be had; check with allocated().
    explicit Buffer(std::size_t size) : data_(static_cast<char*>(os::allocate(size))), size_(data_ ? size : 0)
    {
    }
    Buffer(Buffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
    {
    }
    Buffer& operator=(Buffer&& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        return *this;
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() { os::release(data_); }

    bool allocated() const { return data_ != nullptr; }
    std::size_t size() const { return size_; }
    char* data() { return data_; }
    const char* data() const { return data_; }
    std::span<char> span() { return {data_, size_}; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

// Appends `bytes` to a buffer whose first `pending` bytes are taken, calling
// flush() each time it is full, which empties it; returns flush()'s first
// failure, or a value that is none.
template <class Flush>
auto append_buffered(Buffer& buffer, std::size_t& pending, std::span<const char> bytes, Flush flush)
    -> decltype(flush())
{
    while (!bytes.empty()) {
        const std::size_t count = std::min(buffer.size() - pending, bytes.size());
        std::memcpy(buffer.data() + pending, bytes.data(), count);
        pending += count;
        bytes = bytes.subspan(count);
        if (pending == buffer.size()) {
            if (auto failure = flush()) {
                return failure;
            }
        }
    }
    return {};
}

} // namespace crd2f01
