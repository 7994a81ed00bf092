// The WASI implementation of the operating-system interface: the calls it
// shares with POSIX systems are in posix_calls.cpp. WASI has no signals (so
// no keyboard interrupt reaches a run), no advisory locks (so a run goes on
// without, as on a file system without them), no dup, no file modes or
// owners and nowhere to put a temporary file.
#include "crd2f01/platform/posix_calls.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace crd2f01::os {

using namespace posix;

Tested file_writable(const char* name)
{
    // WASI's access test cannot see permissions: an open for writing, which
    // changes nothing, answers instead (a FIFO without a reader is writable).
    const int fd = ::openat(AT_FDCWD, name, O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return {true, SystemError::none};
    }
    if (errno == ENXIO) {
        return {true, SystemError::none};
    }
    return refused_writing(errno);
}

Opened open_standard_input()
{
    return {FileHandle{STDIN_FILENO}, SystemError::none};
}

Opened open_standard_output()
{
    return {FileHandle{STDOUT_FILENO}, SystemError::none};
}

Opened open_temporary()
{
    return {FileHandle{}, SystemError::unknown_system_call};
}

SystemError lock_exclusive(FileHandle)
{
    return SystemError::none;
}

Opened create_new(const char* name, const char*)
{
    return open_with(name, O_WRONLY | O_CREAT | O_EXCL);
}

OwnerKept keep_owner(FileHandle, const char*)
{
    return {};
}

void install_signal_actions() {}

void ignore_write_signals() {}

bool interrupt_arrived()
{
    return false;
}

std::string_view ending_signal()
{
    return {};
}

void die_by_interrupt()
{
    std::_Exit(130);
}

} // namespace crd2f01::os
