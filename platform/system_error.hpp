// The operating-system error conditions that failure reports name, in a
// form that does not depend on the platform. Each platform's file of
// platform/ maps its own error numbers onto these.
#pragma once

#include <cstdint>
#include <string_view>

namespace crd2f01 {

enum class SystemError : std::uint8_t {
    none,
    no_such_file,
    permission_denied,
    too_many_open_files,
    file_table_overflow,
    no_space,
    io_error,
    is_directory,
    not_directory,
    read_only_file_system,
    name_too_long,
    file_too_large,
    bad_file_number,
    invalid_argument,
    not_enough_memory,
    file_exists,
    busy,
    illegal_seek,
    no_such_device,
    no_such_device_or_address,
    broken_pipe,
    interrupted,
    try_again,
    not_owner,
    no_locks,
    text_file_busy,
    bad_address,
    too_many_links,
    block_device_required,
    not_a_terminal,
    cross_device_link,
    directory_not_empty,
    deadlock,
    unknown_system_call,
    argument_too_large,
    result_too_large,
    argument_list_too_big,
    exec_format_error,
    no_child,
    no_such_process,
    illegal_multibyte_sequence,
    unknown,
};

// The text a failure report gives for the condition.
std::string_view system_error_text(SystemError error);

} // namespace crd2f01
