// The POSIX implementation of the operating-system interface. It serves
// WASI too, whose C library offers the same calls but for three things
// WASI does not have: signals (so no keyboard interrupt reaches a run),
// advisory locks (so a run goes on without, as on a file system without
// them) and user ids.
#include "crd2f01/platform/os.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if !defined(__wasi__)
#include <csignal>
#include <sys/file.h>
#endif

extern char** environ;

namespace crd2f01::os {
namespace {

// The one piece of state a signal handler may touch: the number of the
// first signal that came to end the run, or 0.
#if defined(__wasi__)
volatile int interrupt_flag = 0; // never set: no signal reaches a WASI program
#else
volatile std::sig_atomic_t interrupt_flag = 0;

// The signals that end a run as the keyboard interrupt does.
constexpr std::array ENDING_SIGNALS = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
#endif

// Systems without block devices have no ENOTBLK; no error number is -1.
#ifdef ENOTBLK
#define CRD2F01_ENOTBLK ENOTBLK
#else
#define CRD2F01_ENOTBLK -1
#endif

// The list's POSIX column: the error numbers of each condition.
constexpr SystemErrorRow<int> ERRNO_TABLE[] = {
#define CRD2F01_ROW(name, text, posix, windows) {SystemError::name, {CRD2F01_SYSTEM_ERROR_CODES posix}},
    CRD2F01_SYSTEM_ERRORS(CRD2F01_ROW)
#undef CRD2F01_ROW
};

SystemError condition_of(int e)
{
    return condition_in(ERRNO_TABLE, e);
}

SystemError from_errno(int e)
{
    return condition_of(e).with_code(static_cast<std::uint32_t>(e));
}

int descriptor(FileHandle file)
{
    return static_cast<int>(file.value);
}

// A call interrupted by a signal is made again, unless the signal was the
// keyboard interrupt: then it returns at once, as interrupted.
bool call_again(int error)
{
    return error == EINTR && interrupt_flag == 0;
}

SystemError error_of(int error)
{
    return error == EINTR ? SystemError::interrupted : from_errno(error);
}

Opened open_with(const char* name, int flags)
{
    if (*name == '\0') {
        return {FileHandle{}, from_errno(ENOENT)};
    }
    int fd = -1;
    do {
        fd = ::openat(AT_FDCWD, name, flags | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && call_again(errno));
    if (fd < 0) {
        return {FileHandle{}, error_of(errno)};
    }
    return {FileHandle{fd}, SystemError::none};
}

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// One read or write call.
template <class Call> Transfer transfer(Call call)
{
    ssize_t n = 0;
    do {
        n = call();
    } while (n < 0 && call_again(errno));
    if (n < 0) {
        return {0, error_of(errno)};
    }
    return {static_cast<std::size_t>(n), SystemError::none};
}

Probed probed(const struct stat& status)
{
    const FileKind kind = S_ISREG(status.st_mode)    ? FileKind::regular
                          : S_ISDIR(status.st_mode)  ? FileKind::directory
                          : S_ISFIFO(status.st_mode) ? FileKind::fifo
                                                     : FileKind::other;
    return {kind,
            {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino), true},
            SystemError::none};
}

#if !defined(__wasi__)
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
#endif

} // namespace

ClosedStreams open_closed_standard_streams()
{
    ClosedStreams closed;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            closed.output = closed.output || fd == STDOUT_FILENO;
            // The lowest free number: this one, since those below are open.
            const int null = ::openat(AT_FDCWD, "/dev/null", O_RDWR | O_NOCTTY);
            if (null != fd && null >= 0) {
                ::close(null); // cannot happen; the stream then stays closed
            }
        }
    }
    return closed;
}

Found find_file(const char* name)
{
    // No file has the empty name (WASI would take it for the folder the
    // program may reach).
    if (*name == '\0') {
        return {false, {}, from_errno(ENOENT)};
    }
    struct stat status {};
    if (::stat(name, &status) == 0) {
        return {true, probed(status)};
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        return {false, {}, from_errno(errno)};
    }
    return {false, {FileKind::other, {}, from_errno(errno)}};
}

Tested file_writable(const char* name)
{
#if defined(__wasi__)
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
#else
    if (::faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) == 0) {
        return {true, SystemError::none};
    }
#endif
    // Refused (mode, immutable flag, read-only file system, a running
    // program): the file is protected; anything else is a failed test.
    const int e = errno;
    if (e == EACCES || e == EPERM || e == EROFS || e == ETXTBSY) {
        return {false, SystemError::none, from_errno(e)};
    }
    return {false, from_errno(e)};
}

Opened open_read_only(const char* name)
{
    return open_with(name, O_RDONLY);
}

Opened open_read_write(const char* name, bool create)
{
    return open_with(name, create ? O_RDWR | O_CREAT : O_RDWR);
}

Opened open_write_only(const char* name)
{
    return open_with(name, O_WRONLY);
}

Opened open_standard_input()
{
#if defined(__wasi__)
    return {FileHandle{STDIN_FILENO}, SystemError::none}; // WASI has no dup
#else
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    return fd < 0 ? Opened{FileHandle{}, from_errno(errno)} : Opened{FileHandle{fd}, SystemError::none};
#endif
}

namespace {

const char* folder_for_temporary_files()
{
    const char* folder = std::getenv("TMPDIR");
    return folder == nullptr || *folder == '\0' ? "/tmp" : folder;
}

} // namespace

SystemText temporary_folder()
{
    SystemText text;
    text.length = std::string_view(folder_for_temporary_files()).copy(text.bytes.data(), text.bytes.size());
    return text;
}

Opened open_standard_output()
{
#if defined(__wasi__)
    return {FileHandle{STDOUT_FILENO}, SystemError::none}; // WASI has no dup
#else
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    return fd < 0 ? Opened{FileHandle{}, from_errno(errno)} : Opened{FileHandle{fd}, SystemError::none};
#endif
}

Opened open_temporary()
{
#if defined(__wasi__)
    return {FileHandle{}, SystemError::unknown_system_call}; // nowhere to put one
#else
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
#endif
}

Tested can_rewind(FileHandle file)
{
    if (::lseek(descriptor(file), 0, SEEK_CUR) >= 0) {
        return {true, SystemError::none};
    }
    return errno == ESPIPE ? Tested{false, SystemError::none} : Tested{false, from_errno(errno)};
}

Probed probe_kind(FileHandle file)
{
    struct stat status {};
    if (::fstat(descriptor(file), &status) != 0) {
        return {FileKind::other, {}, from_errno(errno)};
    }
    return probed(status);
}

Probed probe_standard_output()
{
    return probe_kind(FileHandle{STDOUT_FILENO});
}

SystemError lock_exclusive(FileHandle file)
{
#if defined(__wasi__)
    (void)file;
    return SystemError::none; // no advisory locks: go on without
#else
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
#endif
}

Transfer read(FileHandle file, std::span<char> into)
{
    return transfer([&] { return ::read(descriptor(file), into.data(), into.size()); });
}

Transfer write(FileHandle file, std::span<const char> bytes)
{
    return transfer([&] { return ::write(descriptor(file), bytes.data(), bytes.size()); });
}

Transfer read_at(FileHandle file, std::uint64_t offset, std::span<char> into)
{
    return transfer(
        [&] { return ::pread(descriptor(file), into.data(), into.size(), static_cast<off_t>(offset)); });
}

SystemError write_all_at(FileHandle file, std::uint64_t offset, std::span<const char> bytes)
{
    while (!bytes.empty()) {
        const Transfer done = transfer([&] {
            return ::pwrite(descriptor(file), bytes.data(), bytes.size(), static_cast<off_t>(offset));
        });
        if (done.error != SystemError::none) {
            return done.error;
        }
        if (done.count == 0) {
            return from_errno(ENOSPC); // taken nothing, and said nothing
        }
        offset += done.count;
        bytes = bytes.subspan(done.count);
    }
    return SystemError::none;
}

SystemError seek_to(FileHandle file, std::uint64_t offset)
{
    const auto at = static_cast<off_t>(offset);
    return ::lseek(descriptor(file), at, SEEK_SET) == at ? SystemError::none : from_errno(errno);
}

SystemError truncate_to_zero(FileHandle file)
{
    int result = 0;
    do {
        result = ::ftruncate(descriptor(file), 0);
    } while (result != 0 && call_again(errno));
    return result == 0 ? SystemError::none : error_of(errno);
}

SystemError close(FileHandle file)
{
    // A close interrupted by a signal has still released the descriptor on
    // Linux; retrying could close another file.
    return ::close(descriptor(file)) == 0 ? SystemError::none : from_errno(errno);
}

Tested same_file(FileHandle file, const char* name)
{
    const Probed open = probe_kind(file);
    if (open.error != SystemError::none) {
        return {false, open.error};
    }
    const Found found = find_file(name);
    return {found.exists && open.identity.same_file_as(found.file.identity), found.file.error};
}

Transfer resolve_symbolic_links(const char* name, std::span<char> into)
{
    // As many links as Linux follows in one name before ELOOP.
    constexpr int MOST_LINKS = 40;
    std::size_t length = std::strlen(name);
    if (length >= into.size()) {
        return {0, from_errno(ENAMETOOLONG)};
    }
    std::memcpy(into.data(), name, length + 1);
    std::array<char, 4096> target;
    for (int links = 0;; ++links) {
        const ssize_t n = ::readlink(into.data(), target.data(), target.size());
        if (n < 0) {
            // No link (EINVAL), or nothing under the name yet: the name
            // stands, and what is made of it tells the rest.
            const int error = errno;
            return error == EINVAL || error == ENOENT || error == ENOTDIR
                       ? Transfer{length, SystemError::none}
                       : Transfer{0, from_errno(error)};
        }
        const auto size = static_cast<std::size_t>(n);
        if (size == target.size()) {
            return {0, from_errno(ENAMETOOLONG)};
        }
        if (links == MOST_LINKS) {
            return {0, from_errno(ELOOP)};
        }
        // Taken from the link's folder as given: the system resolves that
        // folder's own links when it reads the name.
        const std::size_t folder = size > 0 && target[0] == '/' ? 0 : folder_length({into.data(), length});
        if (folder + size >= into.size()) {
            return {0, from_errno(ENAMETOOLONG)};
        }
        std::memcpy(into.data() + folder, target.data(), size);
        length = folder + size;
        into[length] = '\0';
    }
}

std::size_t folder_length(std::string_view name)
{
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

Opened create_new(const char* name, const char* like)
{
    struct stat old {};
    const bool keep_mode = ::stat(like, &old) == 0 && S_ISREG(old.st_mode);
    const Opened made = open_with(name, O_WRONLY | O_CREAT | O_EXCL);
#if !defined(__wasi__)
    // Set afterwards: the file-creation mask applies to the open's mode only.
    if (made.error == SystemError::none && keep_mode &&
        ::fchmod(descriptor(made.handle), old.st_mode & 07777) != 0) {
        const int error = errno;
        ::close(descriptor(made.handle));
        ::unlink(name);
        return {FileHandle{}, from_errno(error)};
    }
#else
    (void)keep_mode;
#endif
    return made;
}

SystemError sync_file(FileHandle file)
{
    int result = 0;
    do {
        result = ::fsync(descriptor(file));
    } while (result != 0 && call_again(errno));
    return result == 0 ? SystemError::none : error_of(errno);
}

SystemError rename_over(const char* from, const char* to)
{
    return ::rename(from, to) == 0 ? SystemError::none : from_errno(errno);
}

SystemError remove_file(const char* name)
{
    return ::unlink(name) == 0 ? SystemError::none : from_errno(errno);
}

bool stdout_is_terminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

namespace {

SystemError write_all(int fd, std::span<const char> bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // Messages and reports go out whole, also after an interrupt.
            if (errno == EINTR) {
                continue;
            }
            return from_errno(errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return SystemError::none;
}

} // namespace

SystemError write_stdout(std::span<const char> bytes)
{
    return write_all(STDOUT_FILENO, bytes);
}

SystemError write_stderr(std::span<const char> bytes)
{
    return write_all(STDERR_FILENO, bytes);
}

EnvironmentValue find_environment(std::string_view name)
{
    // The process's own environment outlives the run: nothing is copied.
    std::string_view match_name;
    const char* match = nullptr;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        const std::size_t equals = variable.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view variable_name(variable.data(), equals);
        if (variable_name == name) {
            return EnvironmentValue{
                variable_name, std::string_view(variable.data() + equals + 1, variable.size() - equals - 1),
                nullptr};
        }
        if (match == nullptr && equal_ignoring_case(variable_name, name)) {
            match_name = variable_name;
            match = *entry + equals + 1;
        }
    }
    return match != nullptr ? EnvironmentValue{match_name, match, nullptr} : EnvironmentValue{};
}

void* allocate(std::size_t size)
{
    return std::malloc(size);
}

void release(void* memory)
{
    std::free(memory);
}

void install_signal_actions()
{
#if !defined(__wasi__)
    // The keyboard interrupt is always served (a job a shell starts in the
    // background has it ignored); the others stay ignored where the caller
    // chose so, as nohup does for SIGHUP.
    for (const int signal : ENDING_SIGNALS) {
        if (signal == SIGINT || !ignored_at_start(signal)) {
            handle_signal_with(signal, on_interrupt);
        }
    }
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool interrupt_arrived()
{
    return interrupt_flag != 0;
}

std::string_view ending_signal()
{
#if !defined(__wasi__)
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
#endif
    return {};
}

void exit_process(int status)
{
    std::_Exit(status);
}

void die_by_interrupt()
{
#if !defined(__wasi__)
    const int signal = interrupt_flag != 0 ? static_cast<int>(interrupt_flag) : SIGINT;
    handle_signal_with(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    std::_Exit(128 + signal);
#else
    std::_Exit(130);
#endif
}

SystemText system_text(SystemError error)
{
    SystemText text;
    const std::string_view words = error.code() != 0
                                       ? std::string_view(std::strerror(static_cast<int>(error.code())))
                                       : system_error_text(error);
    text.length = words.copy(text.bytes.data(), text.bytes.size());
    return text;
}

} // namespace crd2f01::os
