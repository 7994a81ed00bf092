// Failures that end a run, and the one-line report that names them:
// "*ERR*", a blank, the code (group, hyphen, two digits), a blank, the
// message with "%s1" replaced by the text argument, then CR LF.
#pragma once

#include "crd2f01/numbers/field_error.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace crd2f01 {

// The failures; FAILURES gives each its group, number and message.
enum class FailureCode : std::uint8_t {
    none,
    bad_character,
    system_file_error,
    past_end_of_file,
    no_such_file,
    past_end_of_record,
    inconsistent_attributes,
    integer_overflow,
    range_exceeded,
    keyboard_interrupt,
    no_memory,
};

struct FailureKind {
    FailureCode code;
    std::string_view group; // the code is the group, a hyphen and the number in two digits
    int number;
    std::string_view message; // "%s1" stands for the text argument
};

// The one table of the failures, in the order of FailureCode.
inline constexpr std::array<FailureKind, 10> FAILURES = {{
    {FailureCode::bad_character, "IO", 7, "bad character in input field"},
    {FailureCode::system_file_error, "IO", 9, "system file error - %s1"},
    {FailureCode::past_end_of_file, "IO", 16, "attempt to perform data transfer past end of file"},
    {FailureCode::no_such_file, "IO", 21, "invalid STATUS specifier for given file"},
    {FailureCode::past_end_of_record, "IO", 27, "attempt to perform data transfer past end of record"},
    {FailureCode::inconsistent_attributes, "IO", 30, "i/o operation not consistent with file attributes"},
    {FailureCode::integer_overflow, "IO", 37, "integer overflow converting character data to integer"},
    {FailureCode::range_exceeded, "IO", 38, "range exceeded converting character data to floating-point"},
    {FailureCode::keyboard_interrupt, "KO", 5, "program interrupted from keyboard"},
    {FailureCode::no_memory, "MO", 2, "out of memory"},
}};
static_assert([] {
    for (std::size_t i = 0; i < FAILURES.size(); ++i) {
        if (static_cast<std::size_t>(FAILURES[i].code) != i + 1) {
            return false;
        }
    }
    return true;
}());

// The failure's row of FAILURES; `code` is not none.
constexpr const FailureKind& failure_kind(FailureCode code)
{
    return FAILURES[static_cast<std::size_t>(code) - 1];
}

// Where in a file: the record's number counted from 1, or 0 for the whole
// file.
struct Place {
    std::string_view file;
    std::int64_t record = 0;
};

struct Failure {
    FailureCode code = FailureCode::none;
    std::string_view argument; // replaces "%s1"; always a static text
    // Where it happened, when an operation on a file failed; the name is
    // the file's own, which lasts as long as the run.
    Place place;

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
[[gnu::cold]] std::size_t compose_report(const Failure& failure, std::span<char> out);

} // namespace crd2f01
