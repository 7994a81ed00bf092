// The calls POSIX systems and WASI share (posix_calls.hpp); each system's
// own file holds the rest.
#include "crd2f01/platform/posix_calls.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Turns POSIX calls on files, standard streams, the environment and memory into functions whose
// failures come back as values, so callers of the file and stream functions need not look at
// errno. Opens, single transfers, truncation and syncing repeat a call while call_again allows it,
// then translate the last errno with error_of; calls without that loop translate it with
// from_errno. Since errno is shared by the whole thread, it has to be read right after the failing
// call, before another call can overwrite it. Functions taking a FileHandle unwrap it with
// descriptor, and results from stat and fstat both pass through probed.
extern char** environ;

namespace crd2f01::os {

using namespace posix;

namespace {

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

// Folds only A to Z, independent of locale: "Path" equals "PATH", while other bytes, such as those
// of accented letters, must match exactly.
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
    // A negative count here is either a real failure or a keyboard interrupt, and error_of tells
    // them apart. A count of zero is no error: for a read it is the end of the file.
    if (n < 0) {
        return {0, error_of(errno)};
    }
    return {static_cast<std::size_t>(n), SystemError::none};
}

// Device and inode numbers together identify a file, so two names of one file give equal
// identities. Sockets and devices fall under other; symbolic links do not show up as such, since
// stat follows them.
Probed probed(const struct stat& status)
{
    const FileKind kind = S_ISREG(status.st_mode)    ? FileKind::regular
                          : S_ISDIR(status.st_mode)  ? FileKind::directory
                          : S_ISFIFO(status.st_mode) ? FileKind::fifo
                                                     : FileKind::other;
    return {kind,
            {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino), true},
            SystemError::none,
            static_cast<std::uint64_t>(status.st_nlink)};
}

SystemError write_all(int fd, std::span<const char> bytes)
{
    // A pipe or terminal may take only part: if 4 of 10 bytes go out, the next round starts at the
    // fifth with 6 left. Empty input makes no call at all.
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

namespace posix {

// Keeps both views of a failure: the condition for code to compare, and the raw number from which
// system_text later gets the system's own words.
SystemError from_errno(int e)
{
    return condition_of(e).with_code(static_cast<std::uint32_t>(e));
}

int descriptor(FileHandle file)
{
    return static_cast<int>(file.value);
}

bool call_again(int error)
{
    return error == EINTR && !interrupt_arrived();
}

// After the retry loops, EINTR can only mean that the keyboard interrupt arrived, because
// call_again would have repeated the call for another signal.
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
        // O_CLOEXEC keeps the descriptor from programs started by exec, and O_NOCTTY keeps an
        // opened terminal from becoming the controlling one. The mode counts only when O_CREAT
        // makes a file, and the umask narrows it: 022 leaves 0644.
        fd = ::openat(AT_FDCWD, name, flags | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && call_again(errno));
    if (fd < 0) {
        return {FileHandle{}, error_of(errno)};
    }
    return {FileHandle{fd}, SystemError::none};
}

// The first four errors are an answer, not a failure: the error stays none and the reason goes in
// the third field. Other numbers go in the error field, since the test then settled nothing.
Tested refused_writing(int error)
{
    if (error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY) {
        return {false, SystemError::none, from_errno(error)};
    }
    return {false, from_errno(error)};
}

const char* folder_for_temporary_files()
{
    const char* folder = std::getenv("TMPDIR");
    return folder == nullptr || *folder == '\0' ? "/tmp" : folder;
}

} // namespace posix

// Fills gaps among descriptors 0 to 2, since a file opened later would otherwise take the free
// number and receive what is meant for a standard stream. It therefore has to run before other
// files are opened. The result remembers that output was closed, which can't be seen from the
// descriptor afterwards.
ClosedStreams open_closed_standard_streams()
{
    ClosedStreams closed;
    // Going upwards matters: with 0 and 2 closed, the first open yields 0, and the second yields 2
    // because 0 and 1 are then taken.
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

// Three outcomes: the file exists; it is absent, with the reason in the third field; or the lookup
// itself failed, with the error inside the probe. A link whose target is missing counts as absent.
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

Opened open_read_only(const char* name)
{
    return open_with(name, O_RDONLY);
}

// Creating neither truncates nor insists on a new file, so existing contents survive until
// truncate_to_zero is called.
Opened open_read_write(const char* name, bool create)
{
    return open_with(name, create ? O_RDWR | O_CREAT : O_RDWR);
}

Opened open_write_only(const char* name)
{
    return open_with(name, O_WRONLY);
}

SystemText temporary_folder()
{
    SystemText text;
    text.length = std::string_view(folder_for_temporary_files()).copy(text.bytes.data(), text.bytes.size());
    return text;
}

Tested can_rewind(FileHandle file)
{
    // Moving by zero from the current position only asks for it, so the test changes nothing.
    // ESPIPE, as from a pipe, is a plain no rather than an error.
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

// One successful call may bring fewer bytes than the span holds; the caller has to go by the
// count.
Transfer read(FileHandle file, std::span<char> into)
{
    return transfer([&] { return ::read(descriptor(file), into.data(), into.size()); });
}

Transfer write(FileHandle file, std::span<const char> bytes)
{
    return transfer([&] { return ::write(descriptor(file), bytes.data(), bytes.size()); });
}

// pread leaves the file position alone, so this can be mixed with read and seek_to without
// disturbing them.
Transfer read_at(FileHandle file, std::uint64_t offset, std::span<char> into)
{
    return transfer(
        [&] { return ::pread(descriptor(file), into.data(), into.size(), static_cast<off_t>(offset)); });
}

// Advances offset and span together: if 60 of 100 bytes at offset 1000 are taken, the next call
// writes 40 at 1060. On an error the earlier parts stay written, and the result does not say how
// many.
SystemError write_all_at(FileHandle file, std::uint64_t offset, std::span<const char> bytes)
{
    while (!bytes.empty()) {
        const Transfer done = transfer([&] {
            return ::pwrite(descriptor(file), bytes.data(), bytes.size(), static_cast<off_t>(offset));
        });
        if (done.error != SystemError::none) {
            return done.error;
        }
        // Without this check a call that makes no progress would be repeated forever.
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

// The file position is not moved, so a caller that has already read or written must seek back
// before writing from the start.
SystemError truncate_to_zero(FileHandle file)
{
    // A file already empty (one the open created) is left as it is: on
    // ext4 a cut to length zero also makes the close write the new blocks
    // out at once, which a file that held nothing does not need.
    struct stat status {};
    if (::fstat(descriptor(file), &status) != 0) {
        return from_errno(errno);
    }
    if (status.st_size == 0) {
        return SystemError::none;
    }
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

// Compares identities, not spellings, so "a", "./a" and a link to it all match. A missing name is
// a plain false without error; a failed lookup also gives false, but carries its error.
Tested same_file(FileHandle file, const char* name)
{
    const Probed open = probe_kind(file);
    if (open.error != SystemError::none) {
        return {false, open.error};
    }
    const Found found = find_file(name);
    return {found.exists && open.identity.same_file_as(found.file.identity), found.file.error};
}

// Rewrites the name in place until its last part is no longer a link, and returns the length
// without the closing null. With "out/log" linking to "data/x", the 4 bytes of "out/" stay and the
// result is "out/data/x", length 10; a target of "/tmp/x" replaces everything.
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
        // readlink cuts a long target silently and adds no null, so a completely filled buffer
        // can't be told from a cut one. The longest target accepted is 4095 bytes.
        if (size == target.size()) {
            return {0, from_errno(ENAMETOOLONG)};
        }
        // Checked after readlink has found another link: a chain of exactly 40 still resolves,
        // while the 41st link, or a link to itself, ends here.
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
        // The new name may be shorter than the old one, whose tail would otherwise be read as part
        // of it in the next round.
        into[length] = '\0';
    }
}

// Counts the slash, so a file name can be put directly behind the folder: "out/log" gives 4, "/x"
// gives 1 and "log" gives 0.
std::size_t folder_length(std::string_view name)
{
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

SystemError sync_file(FileHandle file)
{
    int result = 0;
    do {
        result = ::fsync(descriptor(file));
    } while (result != 0 && call_again(errno));
    return result == 0 ? SystemError::none : error_of(errno);
}

// An existing target is replaced in one step, so its name never goes missing in between. Both
// names must lie on the same file system.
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

SystemError write_stdout(std::span<const char> bytes)
{
    return write_all(STDOUT_FILENO, bytes);
}

// Unlike write_stdout, this makes a single transfer: it may take only part of the bytes, and a
// keyboard interrupt can end it.
Transfer write_stdout_part(std::span<const char> bytes)
{
    return write(FileHandle{STDOUT_FILENO}, bytes);
}

SystemError write_stderr(std::span<const char> bytes)
{
    return write_all(STDERR_FILENO, bytes);
}

// An exact name wins wherever it stands; otherwise the first match ignoring case is used. For
// "PATH", the entries "Path=a" and "PATH=b" give b, but "Path=a" and "path=c" give a. The result
// carries the name as the environment spells it.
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
        // The search goes on after a loose match, because an exact one may still follow.
        if (match == nullptr && equal_ignoring_case(variable_name, name)) {
            match_name = variable_name;
            match = *entry + equals + 1;
        }
    }
    // Testing the pointer rather than the text keeps a variable set to nothing, such as "X=",
    // apart from one that is not set.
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

// Skips exit handlers and static destructors and need not flush stdio buffers, so pending output
// has to be written before this call.
void exit_process(int status)
{
    std::_Exit(status);
}

// Successful calls generally leave errno as it was. Clear it here before the work in question, so
// that last_error does not report an older failure.
void forget_last_error()
{
    errno = 0;
}

SystemError last_error()
{
    const int error = errno;
    return error == 0 ? SystemError::none : from_errno(error);
}

// The text is copied at once because a later strerror call may overwrite its buffer. copy adds no
// closing null, so length marks the end.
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
