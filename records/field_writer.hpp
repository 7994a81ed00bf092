// Building one record from a field list and values. The record buffer
// starts as RECORD_LENGTH blanks; a skip moves the column position but
// never lengthens the record, while a literal or a field lengthens it to
// where it ends. The record handed on is that many characters and CR LF.
// Nothing is read as carriage control: column 1 is data like the rest.
#pragma once

#include "records/failure.hpp"
#include "records/field_list.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace crd2f01 {

// A value of a write: a 32-bit integer or a double.
struct WriteValue {
    enum class Kind : std::uint8_t { integer, real };
    Kind kind;
    std::int32_t integer = 0;
    double real = 0.0;

    static WriteValue of(std::int32_t value) { return {Kind::integer, value, 0.0}; }
    static WriteValue of(double value) { return {Kind::real, 0, value}; }
};

// Room for the longest record and its terminator.
inline constexpr std::size_t RECORD_WITH_TERMINATOR = 1026;

struct BuiltRecord {
    FailureCode failure = FailureCode::none; // IO-27: beyond the record length
    std::size_t length = 0;                  // bytes, CR LF included
};

// Builds the record into `out` (RECORD_WITH_TERMINATOR bytes).
BuiltRecord build_record(const FieldLayout& layout, std::span<const WriteValue> values, std::span<char> out);

} // namespace crd2f01
