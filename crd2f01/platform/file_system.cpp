#include "crd2f01/platform/file_system.hpp"

namespace crd2f01::os {
namespace {

class SystemFileSystem final : public FileSystem {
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
    Probed probe_kind(FileHandle file) override { return os::probe_kind(file); }
    Tested can_rewind(FileHandle file) override { return os::can_rewind(file); }
    SystemError lock_exclusive(FileHandle file) override { return os::lock_exclusive(file); }
    Transfer read(FileHandle file, std::span<char> into) override { return os::read(file, into); }
    Transfer write(FileHandle file, std::span<const char> bytes) override { return os::write(file, bytes); }
    SystemError seek_to(FileHandle file, std::uint64_t offset) override { return os::seek_to(file, offset); }
    SystemError truncate_to_zero(FileHandle file) override { return os::truncate_to_zero(file); }
    SystemError close(FileHandle file) override { return os::close(file); }
};

} // namespace

FileSystem& system_file_system()
{
    static SystemFileSystem files;
    return files;
}

} // namespace crd2f01::os
