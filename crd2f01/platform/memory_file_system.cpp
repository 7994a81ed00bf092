#include "crd2f01/platform/memory_file_system.hpp"

#include <algorithm>
#include <cstring>

namespace crd2f01::os {
namespace {

Probed regular_file(std::uint64_t number)
{
    return {FileKind::regular, {1, number, true}, SystemError::none};
}

} // namespace

std::string& MemoryFiles::File::writable()
{
    if (is_lent) {
        written.assign(lent);
        is_lent = false;
    }
    return written;
}

void MemoryFiles::lend(std::string_view name, std::string_view bytes)
{
    File file;
    file.lent = bytes;
    file.is_lent = true;
    file.number = ++numbered_;
    files_.insert_or_assign(std::string(name), std::move(file));
}

std::optional<std::string> MemoryFiles::take(std::string_view name)
{
    const auto file = files_.find(name);
    if (file == files_.end()) {
        return std::nullopt;
    }
    return std::move(file->second.writable());
}

Found MemoryFiles::find_file(const char* name)
{
    const auto file = files_.find(std::string_view(name));
    return file == files_.end() ? Found{} : Found{true, regular_file(file->second.number)};
}

Tested MemoryFiles::file_writable(const char*)
{
    return {true, SystemError::none};
}

Opened MemoryFiles::open(const char* name, bool create)
{
    auto file = files_.find(std::string_view(name));
    if (file == files_.end()) {
        if (!create) {
            return {{}, SystemError::no_such_file};
        }
        File created;
        created.number = ++numbered_;
        file = files_.emplace(name, std::move(created)).first;
    }
    opened_.push_back({file, 0, true});
    return {{static_cast<std::intptr_t>(opened_.size() - 1)}, SystemError::none};
}

Opened MemoryFiles::open_read_only(const char* name)
{
    return open(name, false);
}

Opened MemoryFiles::open_read_write(const char* name, bool create)
{
    return open(name, create);
}

Opened MemoryFiles::open_write_only(const char* name)
{
    return open(name, false);
}

Opened MemoryFiles::open_standard_input()
{
    return {{}, SystemError::bad_file_number}; // a run in memory has no standard input
}

Opened MemoryFiles::open_standard_output()
{
    return {{}, SystemError::bad_file_number}; // nor standard output
}

Opened MemoryFiles::open_temporary()
{
    // Every file can be rewound, so none is kept: no temporary file is needed.
    return {{}, SystemError::unknown_system_call};
}

SystemText MemoryFiles::temporary_folder()
{
    return {};
}

MemoryFiles::Open* MemoryFiles::find_open(FileHandle file)
{
    const auto index = static_cast<std::size_t>(file.value);
    return file.value >= 0 && index < opened_.size() && opened_[index].open ? &opened_[index] : nullptr;
}

Probed MemoryFiles::probe_kind(FileHandle file)
{
    const Open* open = find_open(file);
    return open == nullptr ? Probed{FileKind::other, {}, SystemError::bad_file_number}
                           : regular_file(open->file->second.number);
}

Tested MemoryFiles::can_rewind(FileHandle file)
{
    return find_open(file) == nullptr ? Tested{false, SystemError::bad_file_number}
                                      : Tested{true, SystemError::none};
}

SystemError MemoryFiles::lock_exclusive(FileHandle file)
{
    // No other run ever sees these files.
    return find_open(file) == nullptr ? SystemError::bad_file_number : SystemError::none;
}

Transfer MemoryFiles::read(FileHandle file, std::span<char> into)
{
    Open* open = find_open(file);
    if (open == nullptr) {
        return {0, SystemError::bad_file_number};
    }
    const std::string_view bytes = open->file->second.bytes();
    const std::size_t count =
        open->offset < bytes.size() ? std::min(into.size(), bytes.size() - open->offset) : 0;
    if (count != 0) { // an empty view may have no bytes at all
        std::memcpy(into.data(), bytes.data() + open->offset, count);
    }
    open->offset += count;
    return {count, SystemError::none};
}

Transfer MemoryFiles::write(FileHandle file, std::span<const char> bytes)
{
    Open* open = find_open(file);
    if (open == nullptr) {
        return {0, SystemError::bad_file_number};
    }
    std::string& contents = open->file->second.writable();
    if (contents.size() < open->offset + bytes.size()) {
        contents.resize(open->offset + bytes.size());
    }
    std::memcpy(contents.data() + open->offset, bytes.data(), bytes.size());
    open->offset += bytes.size();
    return {bytes.size(), SystemError::none};
}

Transfer MemoryFiles::read_at(FileHandle, std::uint64_t, std::span<char>)
{
    return {0, SystemError::bad_file_number}; // only ever on a temporary file
}

SystemError MemoryFiles::write_all_at(FileHandle, std::uint64_t, std::span<const char>)
{
    return SystemError::bad_file_number;
}

SystemError MemoryFiles::seek_to(FileHandle file, std::uint64_t offset)
{
    Open* open = find_open(file);
    if (open == nullptr) {
        return SystemError::bad_file_number;
    }
    open->offset = static_cast<std::size_t>(offset);
    return SystemError::none;
}

SystemError MemoryFiles::truncate_to_zero(FileHandle file)
{
    Open* open = find_open(file);
    if (open == nullptr) {
        return SystemError::bad_file_number;
    }
    File& cut = open->file->second;
    cut.written.clear();
    cut.is_lent = false; // nothing of the caller's is kept
    return SystemError::none;
}

SystemError MemoryFiles::close(FileHandle file)
{
    Open* open = find_open(file);
    if (open == nullptr) {
        return SystemError::bad_file_number;
    }
    open->open = false;
    return SystemError::none;
}

} // namespace crd2f01::os
