// How a single field conversion can fail. The record layer turns these into
// the failure codes of its reports.
#pragma once

#include <cstdint>

namespace crd2f01 {

enum class FieldError : std::uint8_t {
    none,
    bad_character,    // IO-07: not a valid number
    integer_overflow, // IO-37: integer outside the 32-bit range
    range_exceeded,   // IO-38: value not a normal double
};

} // namespace crd2f01
