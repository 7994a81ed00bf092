// Failures that end a run, and the one-line report that names them:
// "*ERR*", a blank, the code (group, hyphen, two digits), a blank, the
// message with "%s1" replaced by the text argument, then CR LF.
#pragma once

#include "numbers/field_error.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace crd2f01 {

enum class FailureCode : std::uint8_t {
    none,
    io07_bad_character,
    io09_system_file_error,
    io16_past_end_of_file,
    io21_invalid_status,
    io27_past_end_of_record,
    io30_inconsistent_attributes,
    io37_integer_overflow,
    io38_range_exceeded,
    ko05_keyboard_interrupt,
    mo02_out_of_memory,
};

// The failure number: the read status of a read whose failures are returned.
int failure_number(FailureCode code);

struct Failure {
    FailureCode code = FailureCode::none;
    std::string_view argument; // replaces "%s1"; always a static text

    constexpr explicit operator bool() const { return code != FailureCode::none; }
};

// The layer's own IO-09 texts besides the system error texts.
inline constexpr std::string_view END_OF_FILE_TEXT = "end of file";
inline constexpr std::string_view DISK_FULL_TEXT = "disk full";
inline constexpr std::string_view OUT_OF_MEMORY_TEXT = "out of memory";

FailureCode failure_code_of(FieldError error);

// Composes the report line, CR LF included, into `out` (at least
// MAX_REPORT_LENGTH bytes); returns its length.
inline constexpr std::size_t MAX_REPORT_LENGTH = 160;
std::size_t compose_report(const Failure& failure, std::span<char> out);

} // namespace crd2f01
