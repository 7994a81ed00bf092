// The calls the record channel makes on its files, as an interface, in the
// manner of a disk interface that tests can fake: system_file_system() is
// the platform's own (os_posix.cpp or os_windows.cpp behind it), and a test
// may put one of its own in front of it that fails any call it chooses.
#pragma once

#include "crd2f01/platform/os.hpp"

#include <cstdint>
#include <span>

namespace crd2f01::os {

class FileSystem {
public:
    virtual Found find_file(const char* name) = 0;
    virtual Tested file_writable(const char* name) = 0;
    virtual Opened open_read_only(const char* name) = 0;
    virtual Opened open_read_write(const char* name, bool create) = 0;
    virtual Opened open_write_only(const char* name) = 0;
    virtual Opened open_standard_input() = 0;
    virtual Opened open_standard_output() = 0;
    virtual Probed probe_kind(FileHandle file) = 0;
    virtual Tested can_rewind(FileHandle file) = 0;
    virtual SystemError lock_exclusive(FileHandle file) = 0;
    virtual Transfer read(FileHandle file, std::span<char> into) = 0;
    virtual Transfer write(FileHandle file, std::span<const char> bytes) = 0;
    virtual SystemError seek_to(FileHandle file, std::uint64_t offset) = 0;
    virtual SystemError truncate_to_zero(FileHandle file) = 0;
    virtual SystemError close(FileHandle file) = 0;

protected:
    ~FileSystem() = default;
};

// The system's own files.
FileSystem& system_file_system();

} // namespace crd2f01::os
