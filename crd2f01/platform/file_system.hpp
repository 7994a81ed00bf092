// What the record layer asks of the system, as an interface in the manner
// of a disk interface that tests can fake: its files, a temporary file for
// a source that cannot be rewound, the console (standard output and error)
// and the keyboard interrupt. HostFileSystem is the platform's own
// (os_posix.cpp, os_wasi.cpp or os_windows.cpp behind it); a test or a
// program that converts in memory derives from it, or from FileSystem, and
// answers any call it chooses.
#pragma once

#include "crd2f01/platform/os.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace crd2f01::os {

class FileSystem {
public:
    FileSystem() = default;
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;
    virtual ~FileSystem() = default;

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
    virtual Tested can_rewind(FileHandle file) = 0;
    virtual SystemError lock_exclusive(FileHandle file) = 0;
    virtual Transfer read(FileHandle file, std::span<char> into) = 0;
    virtual Transfer write(FileHandle file, std::span<const char> bytes) = 0;
    virtual Transfer read_at(FileHandle file, std::uint64_t offset, std::span<char> into) = 0;
    virtual SystemError write_all_at(FileHandle file, std::uint64_t offset, std::span<const char> bytes) = 0;
    virtual SystemError seek_to(FileHandle file, std::uint64_t offset) = 0;
    virtual SystemError truncate_to_zero(FileHandle file) = 0;
    virtual SystemError close(FileHandle file) = 0;

    // The console: standard output, which may be a terminal, and standard
    // error; every byte written, without newline translation.
    virtual bool output_is_terminal() = 0;
    virtual SystemError write_output(std::span<const char> bytes) = 0;
    virtual SystemError write_error(std::span<const char> bytes) = 0;

    // Whether the keyboard interrupt, or a signal that ends a run as it
    // does, has arrived; once it has, it stays. ending_signal() names such
    // a signal ("SIGTERM", "SIGHUP", "SIGQUIT"), empty for the keyboard's.
    virtual bool interrupt_arrived() = 0;
    virtual std::string_view ending_signal() = 0;
};

// The system's own files, console and interrupt.
class HostFileSystem : public FileSystem {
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
    Tested can_rewind(FileHandle file) override { return os::can_rewind(file); }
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
    SystemError close(FileHandle file) override { return os::close(file); }
    bool output_is_terminal() override { return os::stdout_is_terminal(); }
    SystemError write_output(std::span<const char> bytes) override { return os::write_stdout(bytes); }
    SystemError write_error(std::span<const char> bytes) override { return os::write_stderr(bytes); }
    bool interrupt_arrived() override { return os::interrupt_arrived(); }
    std::string_view ending_signal() override { return os::ending_signal(); }
};

// One HostFileSystem for the program.
FileSystem& host_file_system();

} // namespace crd2f01::os
