// The files a run or a tool works on, as an interface in the manner of a
// disk interface that tests can fake: files by name, open files, a
// temporary file for a source that cannot be rewound, and the calls that
// replace a file whole. HostFiles is the
// platform's own (os_posix.cpp, os_wasi.cpp or os_windows.cpp behind it);
// MemoryFiles (memory_file_system.hpp) holds them in memory; a test derives from
// either and fails any call it chooses.
#pragma once

#include "crd2f01/platform/os.hpp"

#include <cstdint>
#include <span>

namespace crd2f01::os {

class Files {
public:
    Files() = default;
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;
    virtual ~Files() = default;

    // Files by name, as os.hpp tells.
    virtual Found find_file(const char* name) = 0;
    virtual Tested file_writable(const char* name) = 0;
    virtual Opened open_read_only(const char* name) = 0;
    virtual Opened open_read_write(const char* name, bool create) = 0;
    virtual Opened open_write_only(const char* name) = 0;
    virtual Opened open_standard_input() = 0;
    virtual Opened open_standard_output() = 0;
    virtual Opened open_temporary() = 0;
    // Where open_temporary() makes its file, for the lines that tell why.
    virtual SystemText temporary_folder() = 0;

    // Open files.
    virtual Probed probe_kind(FileHandle file) = 0;
    virtual Probed probe_standard_output() = 0;
    virtual Tested can_rewind(FileHandle file) = 0;
    virtual Tested same_file(FileHandle file, const char* name) = 0;
    virtual SystemError lock_exclusive(FileHandle file) = 0;
    virtual Transfer read(FileHandle file, std::span<char> into) = 0;
    virtual Transfer write(FileHandle file, std::span<const char> bytes) = 0;
    virtual Transfer read_at(FileHandle file, std::uint64_t offset, std::span<char> into) = 0;
    virtual SystemError write_all_at(FileHandle file, std::uint64_t offset, std::span<const char> bytes) = 0;
    virtual SystemError seek_to(FileHandle file, std::uint64_t offset) = 0;
    virtual SystemError truncate_to_zero(FileHandle file) = 0;
    virtual SystemError sync_file(FileHandle file) = 0;
    virtual SystemError close(FileHandle file) = 0;

    // Replacing a file whole: a new file beside it takes its name.
    virtual Transfer resolve_symbolic_links(const char* name, std::span<char> into) = 0;
    virtual Opened create_new(const char* name, const char* like) = 0;
    virtual OwnerKept keep_owner(FileHandle file, const char* like) = 0;
    virtual SystemError rename_over(const char* from, const char* to) = 0;
    virtual SystemError remove_file(const char* name) = 0;
};

// The system's own files.
class HostFiles : public Files {
public:
    Found find_file(const char* name) override { return os::find_file(name); }
    Tested file_writable(const char* name) override { return os::file_writable(name); }
    Opened open_read_only(const char* name) override { return os::open_read_only(name); }
    Opened open_read_write(const char* name, bool create) override
    {
        return os::open_read_write(name, create);
    }
    Opened open_write_only(const char* name) override { return os::open_write_only(name); }
    Opened open_standard_input() override { return os::open_standard_input(); }
    Opened open_standard_output() override { return os::open_standard_output(); }
    Opened open_temporary() override { return os::open_temporary(); }
    SystemText temporary_folder() override { return os::temporary_folder(); }
    Probed probe_kind(FileHandle file) override { return os::probe_kind(file); }
    Probed probe_standard_output() override { return os::probe_standard_output(); }
    Tested can_rewind(FileHandle file) override { return os::can_rewind(file); }
    Tested same_file(FileHandle file, const char* name) override { return os::same_file(file, name); }
    SystemError lock_exclusive(FileHandle file) override { return os::lock_exclusive(file); }
    Transfer read(FileHandle file, std::span<char> into) override { return os::read(file, into); }
    Transfer write(FileHandle file, std::span<const char> bytes) override { return os::write(file, bytes); }
    Transfer read_at(FileHandle file, std::uint64_t offset, std::span<char> into) override
    {
        return os::read_at(file, offset, into);
    }
    SystemError write_all_at(FileHandle file, std::uint64_t offset, std::span<const char> bytes) override
    {
        return os::write_all_at(file, offset, bytes);
    }
    SystemError seek_to(FileHandle file, std::uint64_t offset) override { return os::seek_to(file, offset); }
    SystemError truncate_to_zero(FileHandle file) override { return os::truncate_to_zero(file); }
    SystemError sync_file(FileHandle file) override { return os::sync_file(file); }
    SystemError close(FileHandle file) override { return os::close(file); }
    Transfer resolve_symbolic_links(const char* name, std::span<char> into) override
    {
        return os::resolve_symbolic_links(name, into);
    }
    Opened create_new(const char* name, const char* like) override { return os::create_new(name, like); }
    OwnerKept keep_owner(FileHandle file, const char* like) override { return os::keep_owner(file, like); }
    SystemError rename_over(const char* from, const char* to) override { return os::rename_over(from, to); }
    SystemError remove_file(const char* name) override { return os::remove_file(name); }
};

} // namespace crd2f01::os
