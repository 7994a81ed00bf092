// Every operating-system call of the program goes through this interface;
// os_posix.cpp implements it for POSIX systems, os_wasi.cpp for WASI (the
// two sharing posix_calls.cpp) and os_windows.cpp for Windows, one of them
// per build.
#pragma once

#include "crd2f01/platform/system_error.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace crd2f01::os {

// An open file; -1 when closed. The value is the platform's descriptor or
// handle.
struct FileHandle {
    std::intptr_t value = -1;
    constexpr bool is_open() const { return value != -1; }
};

struct Opened {
    FileHandle handle;
    SystemError error = SystemError::none;
};

struct Transfer {
    std::size_t count = 0; // bytes moved
    SystemError error = SystemError::none;
};

// A text the system gives: its words for an error, a folder, an owner.
struct SystemText {
    std::array<char, 264> bytes{};
    std::size_t length = 0;
    std::string_view view() const { return {bytes.data(), length}; }
};

// The answer of a test by name: yes or no, or the error that kept the
// system from telling. A no that the system gave with a reason of its own
// (EACCES, EROFS ...) keeps it, for the line that tells why.
struct Tested {
    bool yes = false;
    SystemError error = SystemError::none;
    SystemError why_not = SystemError::none;
};

enum class FileKind : std::uint8_t { regular, directory, fifo, other };

// Which file an open file or a name is: two names or handles with the same
// identity are one file (hard links, symbolic links, the same name twice).
// Not known() where the system cannot tell (a pipe, a device on Windows).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    bool known = false;
    constexpr bool operator==(const FileIdentity&) const = default;
    constexpr bool same_file_as(const FileIdentity& other) const { return known && *this == other; }
};

struct Probed {
    FileKind kind = FileKind::other;
    FileIdentity identity;
    SystemError error = SystemError::none;
    // The names (hard links) the file has; 0 where the system does not tell.
    std::uint64_t links = 0;
};

// The answer of the existence test by name: whether the file exists and,
// when it does, its kind and identity, or the error that kept the system
// from telling. A missing file keeps the system's reason (ENOENT, or
// ENOTDIR where a folder of the name is a file).
struct Found {
    bool exists = false;
    Probed file;
    SystemError why_absent = SystemError::none;
};

// Standard input, output and error that are closed at start are opened on
// the null device, so that no file of the run takes their numbers and no
// message lands in a file of the run. Tells which were closed.
struct ClosedStreams {
    bool output = false;
};
ClosedStreams open_closed_standard_streams();

// `name` is NUL-terminated. A symbolic link is followed.
Found find_file(const char* name);
// No when the file is protected against writing (for this process).
Tested file_writable(const char* name);
Opened open_read_only(const char* name);
// With `create`, a missing file is created with read and write permission
// for everyone as far as the file-creation mask allows. An existing file is
// never shortened.
Opened open_read_write(const char* name, bool create);
// For writing alone: how a FIFO is opened, which then waits for a reader.
Opened open_write_only(const char* name);
// Standard input, or output, as a file of its own, closed independently of
// it.
Opened open_standard_input();
Opened open_standard_output();
// The calls marked cold serve only a run that fails, is interrupted or
// keeps a source that cannot be rewound, and the other programs: the
// compiler puts them apart from the code every run executes (see
// cmake/run_first.ld).
//
// An unlinked temporary file for reading and writing, gone when closed;
// SystemError::unknown_system_call where the system has none.
[[gnu::cold]] Opened open_temporary();
// No for a pipe, a FIFO, a terminal or a socket: what was read cannot be
// read again.
Tested can_rewind(FileHandle file);
// What kind of file is open, and which: only a regular file is ever cut or
// locked.
Probed probe_kind(FileHandle file);
// The same of the process's standard output, without a handle of its own.
Probed probe_standard_output();
// Waits for an exclusive advisory lock on the whole file, held until it is
// closed. A file system without such locks gives none and no error.
SystemError lock_exclusive(FileHandle file);
// One read call; count 0 at end of file.
Transfer read(FileHandle file, std::span<char> into);
// One write call; count may be less than asked.
Transfer write(FileHandle file, std::span<const char> bytes);
// One read and all of one write at an offset, for the temporary file.
[[gnu::cold]] Transfer read_at(FileHandle file, std::uint64_t offset, std::span<char> into);
[[gnu::cold]] SystemError write_all_at(FileHandle file, std::uint64_t offset, std::span<const char> bytes);
SystemError seek_to(FileHandle file, std::uint64_t offset);
SystemError truncate_to_zero(FileHandle file);
SystemError close(FileHandle file);

// Whether the open file and the file `name` stands for (a symbolic link
// followed) are one file: hard links, symbolic links and other spellings
// of one name are. No when `name` does not exist.
Tested same_file(FileHandle file, const char* name);

// The name of the file that `name` finally stands for, written into
// `into` (its length returned in count): while the name is a symbolic
// link, its target, a relative one taken from the link's own folder; the
// name itself when it is no link or nothing exists under it. A file
// replaced under this name takes the target's place and leaves the links
// as they were. name_too_long when `into` cannot hold it.
[[gnu::cold]] Transfer resolve_symbolic_links(const char* name, std::span<char> into);

// Replacing a file whole: the new bytes go to a file of their own in the
// same folder, which takes the old one's place in one rename once complete,
// so that a failure at any point leaves the old file as it was.
// The length of the folder part of `name`, with its separator (0 for a
// name in the working directory).
std::size_t folder_length(std::string_view name);
// A new file for writing alone; file_exists when `name` is taken. It gets
// the permissions of `like` when that is a regular file, else those a new
// file gets.
[[gnu::cold]] Opened create_new(const char* name, const char* like);
// The owner and group of `like`, a regular file, given to `file`, its
// replacement made by create_new, where the system allows it: both, else
// the group alone (as for an owner who is a member of it), else neither;
// the mode stays as create_new set it. Extended attributes are not carried
// over.
struct OwnerKept {
    bool kept = true; // or there are no owners to keep
    // When not kept, the new file's and the older one's "owner:group", as
    // numbers, where they could be read, and the system's reason.
    SystemText now;
    SystemText older;
    SystemError error = SystemError::none;
};
[[gnu::cold]] OwnerKept keep_owner(FileHandle file, const char* like);
// Waits until the file's bytes are on the disk.
[[gnu::cold]] SystemError sync_file(FileHandle file);
// `from` takes the name `to` in one step, replacing the file of that name.
[[gnu::cold]] SystemError rename_over(const char* from, const char* to);
[[gnu::cold]] SystemError remove_file(const char* name);

bool stdout_is_terminal();
// Writes all of `bytes` to standard output, without newline translation.
SystemError write_stdout(std::span<const char> bytes);
// One write call to standard output, as write() makes it: count may be
// less than asked, and a call that waits returns at once after an
// interrupt.
Transfer write_stdout_part(std::span<const char> bytes);
// The same on standard error.
SystemError write_stderr(std::span<const char> bytes);

// The system's own words for an error, as strerror or FormatMessage gives
// them for its code; the condition's text for an error the program found
// itself (code 0).
SystemText system_text(SystemError error);
// The error the C library's last failing call left, for a failure that an
// interface over it (a C++ stream) reports without its reason: none when
// no call failed since forget_last_error().
void forget_last_error();
SystemError last_error();
// The folder open_temporary() makes its file in: TMPDIR, else /tmp (on
// Windows the system's own).
SystemText temporary_folder();

// Memory for buffers: nullptr when it cannot be had.
void* allocate(std::size_t size);
void release(void* memory);

// The value of an environment variable, valid as long as this object.
class EnvironmentValue {
public:
    EnvironmentValue() = default;
    EnvironmentValue(std::string_view name, std::string_view value, void* owned)
        : name_(name), value_(value), owned_(owned), found_(true)
    {
    }
    EnvironmentValue(EnvironmentValue&& other) noexcept
        : name_(other.name_), value_(other.value_), owned_(other.owned_), found_(other.found_)
    {
        other.owned_ = nullptr;
    }
    EnvironmentValue& operator=(EnvironmentValue&&) = delete;
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;
    ~EnvironmentValue() { release(owned_); }

    bool found() const { return found_; }
    // The variable's name as it is set, in its own letter case.
    std::string_view name() const { return name_; }
    std::string_view value() const { return value_; }

private:
    std::string_view name_;
    std::string_view value_;
    void* owned_ = nullptr; // memory the value lives in, when the platform copied it
    bool found_ = false;
};

// The variable whose name equals `name` ignoring the case of ASCII
// letters (an exact match first); not found() when there is none.
EnvironmentValue find_environment(std::string_view name);

// The keyboard interrupt, and SIGTERM, SIGHUP and SIGQUIT, which end a run
// as it does: the handler only sets a flag, which stays set and names the
// first of them that came. A call that waits (an open, a read, a write, a
// lock) and is interrupted returns at once with SystemError::interrupted;
// any other interruption of a call makes it again. The signals of a broken
// pipe and of a file-size limit are ignored, so that such a write fails
// with its own error and is reported instead of ending the process unsaid.
void install_signal_actions();
// Those two ignored alone: for a program that only prints an answer, which
// the signals that end a run then end by their default action.
void ignore_write_signals();
bool interrupt_arrived();
// The signal that came, when it was not the keyboard's: "SIGTERM",
// "SIGHUP" or "SIGQUIT"; empty otherwise.
std::string_view ending_signal();

[[noreturn]] void exit_process(int status);
// Ends the process as the default action of the signal that came does
// (the keyboard interrupt's when none came).
[[noreturn, gnu::cold]] void die_by_interrupt();

} // namespace crd2f01::os
