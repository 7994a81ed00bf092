// The POSIX implementation of the operating-system interface.
#include "platform/os.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It stands outside the namespaces so that it names
// the C library's own variable, which find_environment walks.
extern char** environ;

namespace crd2f01::os {
namespace {

// The one piece of state a signal handler may touch.
volatile std::sig_atomic_t interrupt_flag = 0;

// Takes the error number as an argument, so callers read errno straight after the failing call,
// before another call can change it. A number without a case becomes unknown. Labels must differ
// in value: on Linux EWOULDBLOCK equals EAGAIN, so adding it would not compile.
SystemError from_errno(int e)
{
    switch (e) {
    case 0:
        return SystemError::none;
    case ENOENT:
        return SystemError::no_such_file;
    case EACCES:
        return SystemError::permission_denied;
    case EMFILE:
        return SystemError::too_many_open_files;
    case ENFILE:
        return SystemError::file_table_overflow;
    case ENOSPC:
        return SystemError::no_space;
    case EIO:
        return SystemError::io_error;
    case EISDIR:
        return SystemError::is_directory;
    case ENOTDIR:
        return SystemError::not_directory;
    case EROFS:
        return SystemError::read_only_file_system;
    case ENAMETOOLONG:
        return SystemError::name_too_long;
    case EFBIG:
        return SystemError::file_too_large;
    case EBADF:
        return SystemError::bad_file_number;
    case EINVAL:
        return SystemError::invalid_argument;
    case ENOMEM:
        return SystemError::not_enough_memory;
    case EEXIST:
        return SystemError::file_exists;
    case EBUSY:
        return SystemError::busy;
    case ESPIPE:
        return SystemError::illegal_seek;
    case ENODEV:
        return SystemError::no_such_device;
    case ENXIO:
        return SystemError::no_such_device_or_address;
    case EPIPE:
        return SystemError::broken_pipe;
    case EINTR:
        return SystemError::interrupted;
    case EAGAIN:
        return SystemError::try_again;
    case EPERM:
        return SystemError::not_owner;
    case ENOLCK:
        return SystemError::no_locks;
    case ETXTBSY:
        return SystemError::text_file_busy;
    case EFAULT:
        return SystemError::bad_address;
    case EMLINK:
        return SystemError::too_many_links;
    case ENOTBLK:
        return SystemError::block_device_required;
    case ENOTTY:
        return SystemError::not_a_terminal;
    case EXDEV:
        return SystemError::cross_device_link;
    case ENOTEMPTY:
        return SystemError::directory_not_empty;
    case EDEADLK:
        return SystemError::deadlock;
    case ENOSYS:
        return SystemError::unknown_system_call;
    case EDOM:
        return SystemError::argument_too_large;
    case ERANGE:
        return SystemError::result_too_large;
    case E2BIG:
        return SystemError::argument_list_too_big;
    case ENOEXEC:
        return SystemError::exec_format_error;
    case ECHILD:
        return SystemError::no_child;
    case ESRCH:
        return SystemError::no_such_process;
    case EILSEQ:
        return SystemError::illegal_multibyte_sequence;
    default:
        return SystemError::unknown;
    }
}

int descriptor(FileHandle file)
{
    return static_cast<int>(file.value);
}

// Every open goes through here; the flags choose the access and whether a missing file is made. On
// failure the handle is only a default one, so the error decides whether it may be used.
Opened open_with(const char* name, int flags)
{
    int fd = -1;
    do {
        // O_CLOEXEC keeps the descriptor out of programs started by exec, and O_NOCTTY keeps an
        // opened terminal from becoming the controlling one. The mode counts only with O_CREAT and
        // is cut by the umask: 0666 under umask 022 gives 0644.
        fd = ::openat(AT_FDCWD, name, flags | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return {FileHandle{}, from_errno(errno)};
    }
    return {FileHandle{fd}, SystemError::none};
}

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, whatever the locale: 'Q' is 81, and 81 - 65 + 97 = 113 is 'q'.
        // Other bytes must match exactly.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// One read or write call, made again when a signal interrupted it before
// it moved anything.
template <class Call> Transfer transfer(Call call)
{
    // Signed, so that the -1 of a failure is seen before the count is cast to std::size_t.
    ssize_t n = 0;
    do {
        n = call();
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return {0, from_errno(errno)};
    }
    // The count may be smaller than asked for, and a read gives 0 at the end of the file. Nothing
    // here loops to complete it; that is left to the caller.
    return {static_cast<std::size_t>(n), SystemError::none};
}

// Only sets the flag, since little else is allowed inside a signal handler. The program learns of
// the interrupt by asking interrupt_arrived.
extern "C" void on_interrupt(int)
{
    interrupt_flag = 1;
}

} // namespace

Existence file_exists(const char* name)
{
    if (::access(name, F_OK) == 0) {
        return Existence::exists;
    }
    // A name whose path cannot be searched may still name a file; let the
    // open tell what is wrong.
    return errno == ENOENT || errno == ENOTDIR ? Existence::absent : Existence::unknown;
}

bool file_writable(const char* name)
{
    // AT_EACCESS checks with the effective user and group, the ones an open uses; plain access
    // would take the real ones. A missing file also gives false.
    return ::faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) == 0;
}

Opened open_read_only(const char* name)
{
    return open_with(name, O_RDONLY);
}

Opened open_read_write(const char* name, bool create)
{
    // There is no O_TRUNC: an existing file keeps its contents until truncate_to_zero is called.
    return open_with(name, create ? O_RDWR | O_CREAT : O_RDWR);
}

bool is_regular_file(FileHandle file)
{
    // Asks about the open descriptor, not a name, so the answer holds for the very file opened
    // even if its name has since been given to another. A failed fstat counts as not regular.
    struct stat status {};
    return ::fstat(descriptor(file), &status) == 0 && S_ISREG(status.st_mode);
}

Transfer read(FileHandle file, std::span<char> into)
{
    return transfer([&] { return ::read(descriptor(file), into.data(), into.size()); });
}

Transfer write(FileHandle file, std::span<const char> bytes)
{
    return transfer([&] { return ::write(descriptor(file), bytes.data(), bytes.size()); });
}

SystemError seek_to_start(FileHandle file)
{
    // Success is offset 0 itself. A pipe cannot seek and gives illegal_seek through ESPIPE.
    return ::lseek(descriptor(file), 0, SEEK_SET) == 0 ? SystemError::none : from_errno(errno);
}

// The file offset stays where it was. After 500 bytes were read, a write following the truncation
// would start at 500 and leave zeros before it, unless seek_to_start is called too.
SystemError truncate_to_zero(FileHandle file)
{
    int result = 0;
    do {
        result = ::ftruncate(descriptor(file), 0);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? SystemError::none : from_errno(errno);
}

SystemError close(FileHandle file)
{
    // A close interrupted by a signal has still released the descriptor on
    // Linux; retrying could close another file.
    return ::close(descriptor(file)) == 0 ? SystemError::none : from_errno(errno);
}

bool stdout_is_terminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

SystemError write_stdout(std::span<const char> bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return from_errno(errno);
        }
        // A short write drops what went out and goes round again: 4 of 10 bytes written leaves 6.
        // If a later write fails, the earlier bytes are already out.
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return SystemError::none;
}

// An exact match wins wherever it stands; otherwise the first match ignoring case is taken. With
// PATH=a before path=b, asking for Path gives a, but a later Path=c would give c.
EnvironmentValue find_environment(std::string_view name)
{
    // The process's own environment outlives the run: nothing is copied.
    const char* match = nullptr;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        // The first '=' ends the name, so A=b=c is A with the value b=c. Entries without one are
        // skipped.
        const std::size_t equals = variable.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view variable_name(variable.data(), equals);
        if (variable_name == name) {
            return EnvironmentValue{
                std::string_view(variable.data() + equals + 1, variable.size() - equals - 1), nullptr};
        }
        if (match == nullptr && equal_ignoring_case(variable_name, name)) {
            match = *entry + equals + 1;
        }
    }
    return match != nullptr ? EnvironmentValue{match, nullptr} : EnvironmentValue{};
}

void* allocate(std::size_t size)
{
    // Gives null when memory runs out instead of throwing. Blocks go back through release, which
    // accepts null.
    return std::malloc(size);
}

void release(void* memory)
{
    std::free(memory);
}

void install_interrupt_handler()
{
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets the kernel resume many interrupted calls by itself, so a blocked read may
    // not return on an interrupt; the EINTR loops cover calls that still do. The handler stays
    // installed after each signal.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
}

void clear_interrupt()
{
    interrupt_flag = 0;
}

bool interrupt_arrived()
{
    return interrupt_flag != 0;
}

void exit_process(int status)
{
    // Ends at once: no destructors or atexit functions run and no stdio buffers are flushed.
    std::_Exit(status);
}

// Ends the process by SIGINT itself, so that a waiting shell sees a death by signal, not an
// ordinary exit. The default action is restored before the signal is unblocked; otherwise a
// pending SIGINT would go to on_interrupt.
void die_by_interrupt()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGINT);
    // Reached only if the signal did not end the process: 128 + 2, the status shells show for
    // SIGINT.
    std::_Exit(130);
}

} // namespace crd2f01::os
