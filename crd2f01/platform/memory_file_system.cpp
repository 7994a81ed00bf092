#include "crd2f01/platform/memory_file_system.hpp"

#include <algorithm>
#include <cstring>

namespace crd2f01::os {
namespace {

Probed regular_file(std::uint64_t number)
{
    return {FileKind::regular, {1, number, true}, SystemError::none};
}

// The name a run opens: what precedes a NUL.
std::string_view as_opened(std::string_view name)
{
    return name.substr(0, name.find('\0'));
}

// The handles of files in memory count down from -2, so that they never
// meet the system's (or the closed handle, -1).
FileHandle handle_of(std::size_t index)
{
    return {-2 - static_cast<std::intptr_t>(index)};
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

MemoryFiles::File& MemoryFiles::add(std::string_view name)
{
    File file;
    file.number = ++numbered_;
    return files_.insert_or_assign(std::string(as_opened(name)), std::move(file)).first->second;
}

void MemoryFiles::lend(std::string_view name, std::string_view bytes)
{
    File& file = add(name);
    file.lent = bytes;
    file.is_lent = true;
}

void MemoryFiles::serve(std::string_view name, ByteSource& source)
{
    add(name).served = &source;
}

std::optional<std::string> MemoryFiles::take(std::string_view name)
{
    const auto file = files_.find(name);
    if (file == files_.end() || file->second.served != nullptr) {
        return std::nullopt;
    }
    return std::move(file->second.writable());
}

Found MemoryFiles::find_file(const char* name)
{
    const auto file = files_.find(std::string_view(name));
    return file == files_.end() ? Found{} : Found{true, regular_file(file->second.number)};
}

Tested MemoryFiles::file_writable(const char* name)
{
    const auto file = files_.find(std::string_view(name));
    return {file == files_.end() || file->second.served == nullptr, SystemError::none};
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
    return {handle_of(opened_.size() - 1), SystemError::none};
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
    if (temporaries_ == nullptr) {
        // Only a source that cannot be rewound is kept: without a place for
        // temporary files, memory holds it.
        return {{}, SystemError::unknown_system_call};
    }
    const Opened opened = temporaries_->open_temporary();
    if (opened.error == SystemError::none) {
        temporary_files_.push_back(opened.handle);
    }
    return opened;
}

SystemText MemoryFiles::temporary_folder()
{
    return temporaries_ == nullptr ? SystemText{} : temporaries_->temporary_folder();
}

bool MemoryFiles::is_temporary(FileHandle file) const
{
    return std::any_of(temporary_files_.begin(), temporary_files_.end(),
                       [&](FileHandle open) { return open.value == file.value; });
}

MemoryFiles::Open* MemoryFiles::find_open(FileHandle file)
{
    if (file.value > -2) {
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(-2 - file.value);
    return index < opened_.size() && opened_[index].open ? &opened_[index] : nullptr;
}

Probed MemoryFiles::probe_kind(FileHandle file)
{
    const Open* open = find_open(file);
    return open == nullptr ? Probed{FileKind::other, {}, SystemError::bad_file_number}
                           : regular_file(open->file->second.number);
}

Tested MemoryFiles::can_rewind(FileHandle file)
{
    const Open* open = find_open(file);
    if (open == nullptr) {
        return {false, SystemError::bad_file_number};
    }
    ByteSource* served = open->file->second.served;
    return {served == nullptr || served->can_rewind(), SystemError::none};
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
    if (ByteSource* served = open->file->second.served) {
        return served->read(into);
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
    if (open == nullptr || open->file->second.served != nullptr) {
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

Transfer MemoryFiles::read_at(FileHandle file, std::uint64_t offset, std::span<char> into)
{
    // Only ever on a temporary file.
    return is_temporary(file) ? temporaries_->read_at(file, offset, into)
                              : Transfer{0, SystemError::bad_file_number};
}

SystemError MemoryFiles::write_all_at(FileHandle file, std::uint64_t offset, std::span<const char> bytes)
{
    return is_temporary(file) ? temporaries_->write_all_at(file, offset, bytes)
                              : SystemError::bad_file_number;
}

SystemError MemoryFiles::seek_to(FileHandle file, std::uint64_t offset)
{
    Open* open = find_open(file);
    if (open == nullptr) {
        return SystemError::bad_file_number;
    }
    if (ByteSource* served = open->file->second.served) {
        return served->seek_to(offset);
    }
    open->offset = static_cast<std::size_t>(offset);
    return SystemError::none;
}

SystemError MemoryFiles::truncate_to_zero(FileHandle file)
{
    Open* open = find_open(file);
    if (open == nullptr || open->file->second.served != nullptr) {
        return SystemError::bad_file_number;
    }
    File& cut = open->file->second;
    cut.written.clear();
    cut.is_lent = false; // nothing of the caller's is kept
    return SystemError::none;
}

SystemError MemoryFiles::close(FileHandle file)
{
    if (is_temporary(file)) {
        std::erase_if(temporary_files_, [&](FileHandle open) { return open.value == file.value; });
        return temporaries_->close(file);
    }
    Open* open = find_open(file);
    if (open == nullptr) {
        return SystemError::bad_file_number;
    }
    open->open = false;
    return SystemError::none;
}

} // namespace crd2f01::os
