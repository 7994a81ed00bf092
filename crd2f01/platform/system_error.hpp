// The operating-system error conditions that failure reports name, in a
// form that does not depend on the platform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

// The one list of them: the name, the text a failure report gives, the
// POSIX error numbers and the Win32 error codes that mean it. The enum and
// the texts are made from it here, each platform's map in its own file of
// platform/, where only its own column is expanded.
#define CRD2F01_SYSTEM_ERRORS(X)                                                                             \
    X(none, "No error", (0), (ERROR_SUCCESS))                                                                \
    X(no_such_file, "No such file or directory", (ENOENT),                                                   \
      (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_INVALID_DRIVE, ERROR_BAD_NETPATH))                  \
    X(permission_denied, "Permission denied", (EACCES),                                                      \
      (ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION))                                  \
    X(too_many_open_files, "Too many open files", (EMFILE), (ERROR_TOO_MANY_OPEN_FILES))                     \
    X(file_table_overflow, "File table overflow", (ENFILE), ())                                              \
    X(no_space, "No space left on device", (ENOSPC), (ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL))              \
    X(io_error, "I/O error", (EIO),                                                                          \
      (ERROR_CRC, ERROR_READ_FAULT, ERROR_WRITE_FAULT, ERROR_GEN_FAILURE, ERROR_IO_DEVICE))                  \
    X(is_directory, "Is a directory", (EISDIR), ())                                                          \
    X(not_directory, "Not a directory", (ENOTDIR), (ERROR_DIRECTORY))                                        \
    X(read_only_file_system, "Read-only file system", (EROFS), (ERROR_WRITE_PROTECT))                        \
    X(name_too_long, "Filename too long", (ENAMETOOLONG),                                                    \
      (ERROR_FILENAME_EXCED_RANGE, ERROR_BUFFER_OVERFLOW))                                                   \
    X(file_too_large, "File too large", (EFBIG), (ERROR_FILE_TOO_LARGE))                                     \
    X(bad_file_number, "Bad file number", (EBADF), (ERROR_INVALID_HANDLE))                                   \
    X(invalid_argument, "Invalid argument", (EINVAL),                                                        \
      (ERROR_INVALID_PARAMETER, ERROR_INVALID_NAME, ERROR_NEGATIVE_SEEK))                                    \
    X(not_enough_memory, "Not enough memory", (ENOMEM), (ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY))        \
    X(file_exists, "File exists", (EEXIST), (ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS))                       \
    X(busy, "Device or resource busy", (EBUSY), (ERROR_BUSY))                                                \
    X(illegal_seek, "Illegal seek", (ESPIPE), (ERROR_SEEK_ON_DEVICE))                                        \
    X(no_such_device, "No such device", (ENODEV), (ERROR_BAD_UNIT, ERROR_DEV_NOT_EXIST))                     \
    X(no_such_device_or_address, "No such device or address", (ENXIO), ())                                   \
    X(broken_pipe, "Broken pipe", (EPIPE), (ERROR_BROKEN_PIPE, ERROR_NO_DATA))                               \
    X(interrupted, "System call interrupted", (EINTR), (ERROR_OPERATION_ABORTED))                            \
    X(try_again, "Resource unavailable, try again", (EAGAIN), (ERROR_NOT_READY))                             \
    X(not_owner, "Not owner", (EPERM), (ERROR_PRIVILEGE_NOT_HELD))                                           \
    X(no_locks, "No locks available in system", (ENOLCK), ())                                                \
    X(text_file_busy, "Text file busy", (ETXTBSY), ())                                                       \
    X(bad_address, "Bad address", (EFAULT), ())                                                              \
    X(too_many_links, "Too many links", (EMLINK), ())                                                        \
    X(block_device_required, "Block device required", (CRD2F01_ENOTBLK), ())                                 \
    X(not_a_terminal, "Not a character device", (ENOTTY), ())                                                \
    X(cross_device_link, "Cross-device link", (EXDEV), (ERROR_NOT_SAME_DEVICE))                              \
    X(directory_not_empty, "Directory not empty", (ENOTEMPTY), (ERROR_DIR_NOT_EMPTY))                        \
    X(deadlock, "Resource deadlock would occur", (EDEADLK), (ERROR_POSSIBLE_DEADLOCK))                       \
    X(unknown_system_call, "Unknown system call", (ENOSYS), (ERROR_CALL_NOT_IMPLEMENTED))                    \
    X(argument_too_large, "Argument too large", (EDOM), ())                                                  \
    X(result_too_large, "Result too large", (ERANGE), ())                                                    \
    X(argument_list_too_big, "Arg list too big", (E2BIG), ())                                                \
    X(exec_format_error, "Exec format error", (ENOEXEC), (ERROR_BAD_EXE_FORMAT))                             \
    X(no_child, "Child does not exist", (ECHILD), (ERROR_WAIT_NO_CHILDREN))                                  \
    X(no_such_process, "No such process", (ESRCH), ())                                                       \
    X(illegal_multibyte_sequence, "Illegal multibyte sequence", (EILSEQ), (ERROR_NO_UNICODE_TRANSLATION))    \
    X(unknown, "unknown error", (), ())

// The codes of a column, "(A, B)", as the items of a braced list.
#define CRD2F01_SYSTEM_ERROR_CODES(...) __VA_ARGS__

namespace crd2f01 {

// A condition of the list, with the platform's own code of the error
// (errno, a Win32 error code) when a call gave it, so that the system's
// own words can tell it; code 0 for an error the program found itself.
// Errors are equal when their conditions are.
class SystemError {
public:
    enum class Condition : std::uint8_t {
#define CRD2F01_ENUMERATOR(name, text, posix, windows) name,
        CRD2F01_SYSTEM_ERRORS(CRD2F01_ENUMERATOR)
#undef CRD2F01_ENUMERATOR
    };

    constexpr SystemError() = default;
    constexpr explicit SystemError(Condition condition, std::uint32_t code = 0)
        : condition_(condition), code_(code)
    {
    }
    // The same condition, as the call that failed with `code` gave it.
    constexpr SystemError with_code(std::uint32_t code) const
    {
        return SystemError(condition_, code);
    }

    constexpr Condition condition() const
    {
        return condition_;
    }
    constexpr std::uint32_t code() const
    {
        return code_;
    }
    friend constexpr bool operator==(SystemError a, SystemError b)
    {
        return a.condition_ == b.condition_;
    }

#define CRD2F01_CONSTANT(name, text, posix, windows) static const SystemError name;
    CRD2F01_SYSTEM_ERRORS(CRD2F01_CONSTANT)
#undef CRD2F01_CONSTANT

private:
    Condition condition_ = Condition::none;
    std::uint32_t code_ = 0;
};

#define CRD2F01_CONSTANT(name, text, posix, windows)                                                         \
    inline constexpr SystemError SystemError::name{SystemError::Condition::name};
CRD2F01_SYSTEM_ERRORS(CRD2F01_CONSTANT)
#undef CRD2F01_CONSTANT

// The text a failure report gives for the condition.
std::string_view system_error_text(SystemError error);

// One row of a platform's map from its own error codes to the conditions:
// the condition and the codes that mean it. Each platform builds its table
// of rows from its column of the list, e.g.
//   row(SystemError::no_such_file, {CRD2F01_SYSTEM_ERROR_CODES posix})
template <typename Code> struct SystemErrorRow {
    static constexpr std::size_t MOST_CODES = 6;
    SystemError condition;
    std::array<Code, MOST_CODES> codes{};
    std::size_t count = 0;

    constexpr SystemErrorRow(SystemError error, std::initializer_list<Code> list) : condition(error)
    {
        for (const Code code : list) {
            if (count == MOST_CODES) {
                too_many_codes(); // not a constant expression: a compile error for constants
            }
            codes[count++] = code;
        }
    }
    static void too_many_codes() { std::abort(); }
};

// The condition of `code` in `table`; unknown when no row holds it.
template <typename Code, std::size_t N>
constexpr SystemError condition_in(const SystemErrorRow<Code> (&table)[N], Code code)
{
    for (const SystemErrorRow<Code>& row : table) {
        for (std::size_t i = 0; i < row.count; ++i) {
            if (row.codes[i] == code) {
                return row.condition;
            }
        }
    }
    return SystemError::unknown;
}

} // namespace crd2f01
