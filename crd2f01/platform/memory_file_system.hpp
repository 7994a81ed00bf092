// A run's system held in memory: files behind the files' interface, which
// a run made inside a program (or a test's) reads and writes instead of the
// system's, and a console kept in strings. Every file is a regular file
// that can be locked, in one folder without symbolic links, and an open
// file stays what it was when its name is renamed over or removed, as on
// POSIX; one instance is one run's own, used by one thread at a time. A file lent by the caller is read where
// it lies, never copied, and a file served from a byte source is read from it as it is asked for: a run reads
// only the bytes it needs.
#pragma once

#include "crd2f01/platform/byte_source.hpp"
#include "crd2f01/platform/files.hpp"
#include "crd2f01/platform/standard_streams.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crd2f01::os {

class MemoryFiles final : public Files {
public:
    // A run opens a name as a C string: the files below are named by what
    // precedes a NUL in `name`.
    //
    // A file of these bytes, which stay the caller's: they are read in place
    // and must outlive every read of the run. Writing to it would first copy
    // them (a run writes nothing to its source).
    void lend(std::string_view name, std::string_view bytes);
    // A file read from `source`, which stays the caller's: read, rewound
    // (when it can be) and sought as the file is, never written.
    void serve(std::string_view name, ByteSource& source);
    // Temporary files, which a served source that cannot be rewound needs
    // once the run keeps more of it than memory should, are made among
    // `files` (the system's). Without, there are none, and such a source is
    // kept in memory whole.
    void keep_temporaries_in(Files& files) { temporaries_ = &files; }
    // The bytes of a file the run wrote, taken out; nullopt when there is no
    // file of that name (or it is served).
    std::optional<std::string> take(std::string_view name);

    Found find_file(const char* name) override;
    Tested file_writable(const char* name) override;
    Opened open_read_only(const char* name) override;
    Opened open_read_write(const char* name, bool create) override;
    Opened open_write_only(const char* name) override;
    Opened open_standard_input() override;
    Opened open_standard_output() override;
    Opened open_temporary() override;
    SystemText temporary_folder() override;
    Probed probe_kind(FileHandle file) override;
    Probed probe_standard_output() override;
    Tested can_rewind(FileHandle file) override;
    Tested same_file(FileHandle file, const char* name) override;
    SystemError lock_exclusive(FileHandle file) override;
    Transfer read(FileHandle file, std::span<char> into) override;
    Transfer write(FileHandle file, std::span<const char> bytes) override;
    Transfer read_at(FileHandle file, std::uint64_t offset, std::span<char> into) override;
    SystemError write_all_at(FileHandle file, std::uint64_t offset, std::span<const char> bytes) override;
    SystemError seek_to(FileHandle file, std::uint64_t offset) override;
    SystemError truncate_to_zero(FileHandle file) override;
    SystemError sync_file(FileHandle file) override;
    SystemError close(FileHandle file) override;
    Transfer resolve_symbolic_links(const char* name, std::span<char> into) override;
    Opened create_new(const char* name, const char* like) override;
    OwnerKept keep_owner(FileHandle file, const char* like) override;
    SystemError rename_over(const char* from, const char* to) override;
    SystemError remove_file(const char* name) override;

private:
    struct File {
        std::string written;   // the bytes written to it, once it is written to
        std::string_view lent; // the caller's bytes, until then
        bool is_lent = false;
        ByteSource* served = nullptr; // the source it is read from, if any
        std::uint64_t number = 0;     // its identity on the one device
        std::string_view bytes() const { return is_lent ? lent : std::string_view(written); }
        std::string& writable(); // its bytes as its own
    };
    // An open file holds its own, which outlives its name.
    using Table = std::map<std::string, std::shared_ptr<File>, std::less<>>;
    struct Open {
        std::shared_ptr<File> file;
        std::size_t offset = 0;
    };
    File& add(std::string_view name);
    File* named(const char* name);
    Opened open_file(std::shared_ptr<File> file);
    Opened open(const char* name, bool create);
    Open* find_open(FileHandle file);
    // Whether `file` is a temporary file of temporaries_'.
    bool is_temporary(FileHandle file) const;

    Table files_;
    std::uint64_t numbered_ = 0;
    std::vector<Open> opened_;
    Files* temporaries_ = nullptr;
    std::vector<FileHandle> temporary_files_; // open among temporaries_
};

// A console that keeps what a run writes: its standard output (messages
// and reports) and its standard error (the lines that tell where and why).
// It is no terminal.
class CapturedStreams final : public StandardStreams {
public:
    const std::string& output() const { return output_; }
    const std::string& error() const { return error_; }

    bool output_is_terminal() override { return false; }
    SystemError write_output(std::span<const char> bytes) override
    {
        output_.append(bytes.data(), bytes.size());
        return SystemError::none;
    }
    SystemError write_error(std::span<const char> bytes) override
    {
        error_.append(bytes.data(), bytes.size());
        return SystemError::none;
    }
    Transfer write_output_part(std::span<const char> bytes) override
    {
        output_.append(bytes.data(), bytes.size());
        return {bytes.size(), SystemError::none};
    }

private:
    std::string output_;
    std::string error_;
};

} // namespace crd2f01::os
