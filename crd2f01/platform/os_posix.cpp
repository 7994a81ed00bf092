// The POSIX implementation of the operating-system interface: the calls
// WASI shares are in posix_calls.cpp; here signals, advisory locks, file
// modes and owners, and the temporary file.
#include "crd2f01/platform/posix_calls.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace crd2f01::os {

using namespace posix;

namespace {

// The one piece of state a signal handler may touch: the number of the
// first signal that came to end the run, or 0.
volatile std::sig_atomic_t interrupt_flag = 0;

// The signals that end a run as the keyboard interrupt does.
constexpr std::array ENDING_SIGNALS = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void on_interrupt(int signal)
{
    // The handlers block each other's signals: the first one stays.
    if (interrupt_flag == 0) {
        interrupt_flag = signal;
    }
}

// What `signal` does from now on. No SA_RESTART: a call waiting for input
// returns at once.
void handle_signal_with(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int ending : ENDING_SIGNALS) {
        sigaddset(&action.sa_mask, ending);
    }
    action.sa_flags = 0;
    ::sigaction(signal, &action, nullptr);
}

bool ignored_at_start(int signal)
{
    struct sigaction action {};
    return ::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

// "owner:group" as the numbers the system keeps, and the mode if asked.
SystemText owner_text(const struct stat& status, bool with_mode)
{
    SystemText text;
    const auto owner = static_cast<std::uintmax_t>(status.st_uid);
    const auto group = static_cast<std::uintmax_t>(status.st_gid);
    const auto mode = static_cast<std::uintmax_t>(status.st_mode & 07777);
    const int length =
        with_mode
            ? std::snprintf(text.bytes.data(), text.bytes.size(), "%ju:%ju (mode %jo)", owner, group, mode)
            : std::snprintf(text.bytes.data(), text.bytes.size(), "%ju:%ju", owner, group);
    text.length = length > 0 ? static_cast<std::size_t>(length) : 0;
    return text;
}

} // namespace

Tested file_writable(const char* name)
{
    if (::faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) == 0) {
        return {true, SystemError::none};
    }
    return refused_writing(errno);
}

Opened open_standard_input()
{
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    return fd < 0 ? Opened{FileHandle{}, from_errno(errno)} : Opened{FileHandle{fd}, SystemError::none};
}

Opened open_standard_output()
{
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    return fd < 0 ? Opened{FileHandle{}, from_errno(errno)} : Opened{FileHandle{fd}, SystemError::none};
}

Opened open_temporary()
{
    const char* folder = folder_for_temporary_files();
#if defined(O_TMPFILE)
    const int fd = ::openat(AT_FDCWD, folder, O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return {FileHandle{fd}, SystemError::none};
    }
#endif
    // A file system without unnamed files: a named one, unlinked at once.
    char path[4096];
    const int length = std::snprintf(path, sizeof path, "%s/crd2f01-XXXXXX", folder);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) {
        return {FileHandle{}, from_errno(ENAMETOOLONG)};
    }
    const int named = ::mkstemp(path);
    if (named < 0) {
        return {FileHandle{}, from_errno(errno)};
    }
    ::unlink(path);
    ::fcntl(named, F_SETFD, FD_CLOEXEC);
    return {FileHandle{named}, SystemError::none};
}

SystemError lock_exclusive(FileHandle file)
{
    int result = 0;
    do {
        result = ::flock(descriptor(file), LOCK_EX);
    } while (result != 0 && call_again(errno));
    if (result == 0) {
        return SystemError::none;
    }
    const int error = errno;
    if (error == ENOLCK || error == EINVAL || error == EOPNOTSUPP) {
        return SystemError::none; // no advisory locks on this file system: go on without
    }
    return error_of(error);
}

Opened create_new(const char* name, const char* like)
{
    struct stat old {};
    const bool keep_mode = ::stat(like, &old) == 0 && S_ISREG(old.st_mode);
    const Opened made = open_with(name, O_WRONLY | O_CREAT | O_EXCL);
    // Set afterwards: the file-creation mask applies to the open's mode only.
    if (made.error == SystemError::none && keep_mode &&
        ::fchmod(descriptor(made.handle), old.st_mode & 07777) != 0) {
        const int error = errno;
        ::close(descriptor(made.handle));
        ::unlink(name);
        return {FileHandle{}, from_errno(error)};
    }
    return made;
}

OwnerKept keep_owner(FileHandle file, const char* like)
{
    const int fd = descriptor(file);
    struct stat older {};
    struct stat made {};
    if (::stat(like, &older) != 0 || ::fstat(fd, &made) != 0) {
        return {false, {}, {}, from_errno(errno)};
    }
    if (made.st_uid == older.st_uid && made.st_gid == older.st_gid) {
        return {}; // the common case: nothing to change
    }
    int error = 0;
    if (::fchown(fd, older.st_uid, older.st_gid) != 0) {
        error = errno;
        // Only the privileged give a file away; its owner may still give it
        // a group of its own.
        if (made.st_gid != older.st_gid && ::fchown(fd, static_cast<uid_t>(-1), older.st_gid) == 0) {
            made.st_gid = older.st_gid;
        }
    }
    // A change of owner or group clears the set-ID bits: the mode again.
    if ((older.st_mode & (S_ISUID | S_ISGID)) != 0 && ::fchmod(fd, older.st_mode & 07777) != 0 &&
        error == 0) {
        error = errno;
    }
    if (error == 0) {
        return {};
    }
    // What the file has now, as far as the system still tells.
    struct stat after {};
    if (::fstat(fd, &after) == 0) {
        made = after;
    }
    OwnerKept lost{false, {}, {}, from_errno(error)};
    lost.now = owner_text(made, true);
    lost.older = owner_text(older, false);
    return lost;
}

void install_signal_actions()
{
    // The keyboard interrupt is always served (a job a shell starts in the
    // background has it ignored); the others stay ignored where the caller
    // chose so, as nohup does for SIGHUP.
    for (const int signal : ENDING_SIGNALS) {
        if (signal == SIGINT || !ignored_at_start(signal)) {
            handle_signal_with(signal, on_interrupt);
        }
    }
    ignore_write_signals();
}

void ignore_write_signals()
{
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

bool interrupt_arrived()
{
    return interrupt_flag != 0;
}

std::string_view ending_signal()
{
    switch (interrupt_flag) {
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGQUIT:
        return "SIGQUIT";
    default:
        break;
    }
    return {};
}

void die_by_interrupt()
{
    const int signal = interrupt_flag != 0 ? static_cast<int>(interrupt_flag) : SIGINT;
    handle_signal_with(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    std::_Exit(128 + signal);
}

} // namespace crd2f01::os
