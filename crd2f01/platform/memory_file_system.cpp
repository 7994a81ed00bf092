/*
 * Keeps named files in memory and answers the file calls of a run from them, so that a conversion
 * can work without touching the disk. A name leads to a shared file record, and each open adds a
 * slot holding that record and its own offset; the handle encodes the slot's index. A file's bytes
 * are its own, lent by the caller until the first write, or served by a ByteSource that does the
 * reading itself. Temporary files are passed on to another set of files, when one is given, and
 * their handles are remembered so that later calls reach the same place.
 */
#include "crd2f01/platform/memory_file_system.hpp"

#include <algorithm>
#include <cstring>

namespace crd2f01::os {
namespace {

// The other parts of the identity are the same for each file in memory, so the number alone tells
// two of them apart.
Probed regular_file(std::uint64_t number)
{
    return {FileKind::regular, {1, number, true}, SystemError::none};
}

// The name a run opens: what precedes a NUL.
std::string_view as_opened(std::string_view name)
{
    // Without a NUL, find() gives npos and substr() keeps the whole name; "a\0b" becomes "a", the
    // name a lookup by C string would look for.
    return name.substr(0, name.find('\0'));
}

// The handles of files in memory count down from -2, so that they never
// meet the system's (or the closed handle, -1).
FileHandle handle_of(std::size_t index)
{
    // Index 0 gives -2 and index 3 gives -5; find_open() reverses this.
    return {-2 - static_cast<std::intptr_t>(index)};
}

} // namespace

// Copies lent bytes on the first change, so the caller's memory is never written to. Whoever
// changes contents in place has to get them through here.
std::string& MemoryFiles::File::writable()
{
    if (is_lent) {
        written.assign(lent);
        is_lent = false;
    }
    return written;
}

// Replaces a file already under that name with a fresh record and a new number. Handles open on
// the old record keep it alive and go on seeing its bytes.
MemoryFiles::File& MemoryFiles::add(std::string_view name)
{
    auto file = std::make_shared<File>();
    file->number = ++numbered_;
    return *files_.insert_or_assign(std::string(as_opened(name)), std::move(file)).first->second;
}

MemoryFiles::File* MemoryFiles::named(const char* name)
{
    const auto file = files_.find(std::string_view(name));
    return file == files_.end() ? nullptr : file->second.get();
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

// Gives nothing for an unknown name or a served file, whose bytes are not held here. Lent bytes
// are copied first. The name stays listed but its contents are moved out, so this is the last use
// of a file's bytes.
std::optional<std::string> MemoryFiles::take(std::string_view name)
{
    const auto file = files_.find(name);
    if (file == files_.end() || file->second->served != nullptr) {
        return std::nullopt;
    }
    return std::move(file->second->writable());
}

Found MemoryFiles::find_file(const char* name)
{
    const File* file = named(name);
    return file == nullptr ? Found{false, {}, SystemError::no_such_file}
                           : Found{true, regular_file(file->number)};
}

// A name that does not exist yet counts as writable; only a served file does not.
Tested MemoryFiles::file_writable(const char* name)
{
    const File* file = named(name);
    return {file == nullptr || file->served == nullptr, SystemError::none};
}

// The slot shares ownership of the file, so the handle outlives a removal or a replacement of its
// name.
Opened MemoryFiles::open_file(std::shared_ptr<File> file)
{
    opened_.push_back({std::move(file), 0});
    return {handle_of(opened_.size() - 1), SystemError::none};
}

Opened MemoryFiles::open(const char* name, bool create)
{
    const auto file = files_.find(std::string_view(name));
    if (file != files_.end()) {
        return open_file(file->second);
    }
    if (!create) {
        return {{}, SystemError::no_such_file};
    }
    add(name);
    // Looked up again because add() returns a plain reference, while the slot needs the shared
    // pointer.
    return open_file(files_.find(std::string_view(name))->second);
}

Opened MemoryFiles::open_read_only(const char* name)
{
    return open(name, false);
}

Opened MemoryFiles::open_read_write(const char* name, bool create)
{
    return open(name, create);
}

// Neither creates the file nor cuts it: the old contents stay until truncate_to_zero().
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
        // Only a handle that was really opened is recorded; read_at(), write_all_at() and close()
        // pass on just the recorded ones.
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

// Null for a handle above -2, an index never handed out, or a slot that close() has emptied. A
// result that is not null therefore always has a file.
MemoryFiles::Open* MemoryFiles::find_open(FileHandle file)
{
    if (file.value > -2) {
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(-2 - file.value);
    return index < opened_.size() && opened_[index].file ? &opened_[index] : nullptr;
}

Probed MemoryFiles::probe_kind(FileHandle file)
{
    const Open* open = find_open(file);
    return open == nullptr ? Probed{FileKind::other, {}, SystemError::bad_file_number}
                           : regular_file(open->file->number);
}

Probed MemoryFiles::probe_standard_output()
{
    return {FileKind::other, {}, SystemError::bad_file_number};
}

Tested MemoryFiles::can_rewind(FileHandle file)
{
    const Open* open = find_open(file);
    if (open == nullptr) {
        return {false, SystemError::bad_file_number};
    }
    ByteSource* served = open->file->served;
    return {served == nullptr || served->can_rewind(), SystemError::none};
}

Tested MemoryFiles::same_file(FileHandle file, const char* name)
{
    const Open* open = find_open(file);
    if (open == nullptr) {
        return {false, SystemError::bad_file_number};
    }
    // Compares records, not names: after a rename the handle matches the new name. An unknown name
    // gives null, which never equals an open file.
    return {named(name) == open->file.get(), SystemError::none};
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
    // A served file keeps its position in the source, so all handles on it share one position and
    // the slot's offset is not used.
    if (ByteSource* served = open->file->served) {
        return served->read(into);
    }
    const std::string_view bytes = open->file->bytes();
    // An offset at or past the end reads 0 bytes, and the test keeps the subtraction from
    // wrapping. With 10 bytes, offset 8 and room for 4, the count is 2.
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
    if (open == nullptr || open->file->served != nullptr) {
        return {0, SystemError::bad_file_number};
    }
    std::string& contents = open->file->writable();
    // Grows the file only when the write ends past it: 5 bytes, offset 4 and 3 new bytes give 7.
    // After a seek past the end, resize() fills the gap with zero bytes.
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
    if (ByteSource* served = open->file->served) {
        return served->seek_to(offset);
    }
    // Any offset is accepted, even past the end; read() and write() deal with it.
    open->offset = static_cast<std::size_t>(offset);
    return SystemError::none;
}

SystemError MemoryFiles::truncate_to_zero(FileHandle file)
{
    Open* open = find_open(file);
    if (open == nullptr || open->file->served != nullptr) {
        return SystemError::bad_file_number;
    }
    // Drops lent bytes without the copy that writable() would make. Offsets of open handles stay
    // where they are, so a caller starting over also seeks to 0.
    File& cut = *open->file;
    cut.written.clear();
    cut.is_lent = false; // nothing of the caller's is kept
    return SystemError::none;
}

SystemError MemoryFiles::sync_file(FileHandle file)
{
    return find_open(file) == nullptr ? SystemError::bad_file_number : SystemError::none;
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
    // The slot is emptied, not erased, because handles are indexes and erasing would shift the
    // later ones. A second close finds no file and fails.
    open->file.reset();
    return SystemError::none;
}

Transfer MemoryFiles::resolve_symbolic_links(const char* name, std::span<char> into)
{
    // No name is a link: it stands for itself.
    const std::string_view whole(name);
    // The name must be shorter than the buffer: 7 bytes need room for 8. No NUL is written, so the
    // count tells where the name ends.
    if (whole.size() >= into.size()) {
        return {0, SystemError::name_too_long};
    }
    std::memcpy(into.data(), whole.data(), whole.size());
    return {whole.size(), SystemError::none};
}

Opened MemoryFiles::create_new(const char* name, const char*)
{
    if (named(name) != nullptr) {
        return {{}, SystemError::file_exists};
    }
    return open(name, true);
}

OwnerKept MemoryFiles::keep_owner(FileHandle file, const char*)
{
    // Files in memory have no owners.
    return find_open(file) == nullptr ? OwnerKept{false, {}, {}, SystemError::bad_file_number} : OwnerKept{};
}

SystemError MemoryFiles::rename_over(const char* from, const char* to)
{
    const auto file = files_.find(std::string_view(from));
    if (file == files_.end()) {
        return SystemError::no_such_file;
    }
    // Taken out before the erase, so that the file survives even when both names are equal. A file
    // already under the new name loses it, but handles open on it keep its bytes.
    std::shared_ptr<File> moved = std::move(file->second);
    files_.erase(file);
    files_.insert_or_assign(std::string(to), std::move(moved));
    return SystemError::none;
}

SystemError MemoryFiles::remove_file(const char* name)
{
    const auto file = files_.find(std::string_view(name));
    if (file == files_.end()) {
        return SystemError::no_such_file;
    }
    files_.erase(file);
    return SystemError::none;
}

} // namespace crd2f01::os
