/*
 * Turns a platform-neutral error condition into the fixed English words that a failure report
 * shows. The value comes from a platform's mapping of its own error numbers, so the words stay the
 * same whatever the system or locale. Nothing is stored or allocated: one switch picks a string
 * literal.
 */
#include "platform/system_error.hpp"

namespace crd2f01 {

// The view refers to a literal, which lasts for the whole run, so callers may keep it without
// copying.
std::string_view system_error_text(SystemError error)
{
    switch (error) {
    // Success has words too, so a caller need not test for none before asking.
    case SystemError::none:
        return "No error";
    case SystemError::no_such_file:
        return "No such file or directory";
    case SystemError::permission_denied:
        return "Permission denied";
    case SystemError::too_many_open_files:
        return "Too many open files";
    case SystemError::file_table_overflow:
        return "File table overflow";
    case SystemError::no_space:
        return "No space left on device";
    case SystemError::io_error:
        return "I/O error";
    case SystemError::is_directory:
        return "Is a directory";
    case SystemError::not_directory:
        return "Not a directory";
    case SystemError::read_only_file_system:
        return "Read-only file system";
    case SystemError::name_too_long:
        return "Filename too long";
    case SystemError::file_too_large:
        return "File too large";
    case SystemError::bad_file_number:
        return "Bad file number";
    case SystemError::invalid_argument:
        return "Invalid argument";
    case SystemError::not_enough_memory:
        return "Not enough memory";
    case SystemError::file_exists:
        return "File exists";
    case SystemError::busy:
        return "Device or resource busy";
    case SystemError::illegal_seek:
        return "Illegal seek";
    case SystemError::no_such_device:
        return "No such device";
    case SystemError::no_such_device_or_address:
        return "No such device or address";
    case SystemError::broken_pipe:
        return "Broken pipe";
    case SystemError::interrupted:
        return "System call interrupted";
    case SystemError::try_again:
        return "Resource unavailable, try again";
    // The POSIX side sends EPERM here and EACCES to permission_denied, so the two refusals stay
    // apart in a report. These words are not those of strerror on Linux, which says "Operation not
    // permitted" for EPERM; calling it instead would change the reports.
    case SystemError::not_owner:
        return "Not owner";
    case SystemError::no_locks:
        return "No locks available in system";
    case SystemError::text_file_busy:
        return "Text file busy";
    case SystemError::bad_address:
        return "Bad address";
    case SystemError::too_many_links:
        return "Too many links";
    case SystemError::block_device_required:
        return "Block device required";
    case SystemError::not_a_terminal:
        return "Not a character device";
    case SystemError::cross_device_link:
        return "Cross-device link";
    case SystemError::directory_not_empty:
        return "Directory not empty";
    case SystemError::deadlock:
        return "Resource deadlock would occur";
    case SystemError::unknown_system_call:
        return "Unknown system call";
    // Meant for EDOM, a value outside a function's domain. Too long an argument list for a new
    // program, E2BIG, has its own text below.
    case SystemError::argument_too_large:
        return "Argument too large";
    case SystemError::result_too_large:
        return "Result too large";
    case SystemError::argument_list_too_big:
        return "Arg list too big";
    case SystemError::exec_format_error:
        return "Exec format error";
    case SystemError::no_child:
        return "Child does not exist";
    case SystemError::no_such_process:
        return "No such process";
    case SystemError::illegal_multibyte_sequence:
        return "Illegal multibyte sequence";
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a new condition without a text. unknown therefore has its own case and leaves the
    // switch.
    case SystemError::unknown:
        break;
    }
    // Also reached by a value outside the enumerators, such as one cast from an integer, so the
    // function returns a text for every input.
    return "unknown error";
}

} // namespace crd2f01
