// The result file F01.F05, line by line; every line ends with
// RECORD_TERMINATOR (CR LF):
//
//   | Z ||NEQ||   X    ||   Y    ||   Z    |          table header, 40 columns
//     6    1   0.52918  -1.32294   5.29177          one row per atom, 40 columns:
//                                                   cols 3-5 atomic number (I3),
//                                                   7-10 NEQ (I4), then x, y, z in
//                                                   angstrom, each 10 wide with 5
//                                                   decimals
//   ---------------------------------------------   separator, 45 hyphens
//   |NEQ||  CHG   ||U/D||   RD   ||   VD   |    1   NEQ header, 45 columns
//   ---------------------------------------------   separator
//       0     Unit     (0:angstrom  1:atomic)       four option lines
//       0     Spin     (0:non-spin  1:spin  )
//       0     M.P.     (0:No        1:Yes   )
//       0     Sample Point ( <100000, =0 autoset )
//
// A value that does not fit its field is written as asterisks.
#pragma once

#include "crd2f01/records/field_list.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace crd2f01 {

// The name of the result when none is given.
inline constexpr std::string_view RESULT_FILE_NAME = "F01.F05";

// The table's first line, where its atom rows start.
inline constexpr std::string_view TABLE_HEADER = "| Z ||NEQ||   X    ||   Y    ||   Z    |";
// Whether a record is the table's line `line` as crd2f01 writes it; blanks
// after it are allowed, as an editor may leave them. Every reader of a
// table asks this, so that all take the same files.
constexpr bool is_table_line(std::string_view record, std::string_view line)
{
    return record.substr(0, record.find_last_not_of(' ') + 1) == line;
}
// Whether a file whose first record this is holds a table, not an F05.
constexpr bool is_table_header(std::string_view first_record)
{
    return is_table_line(first_record, TABLE_HEADER);
}
// The line that follows the last row.
inline constexpr std::string_view SEPARATOR = "---------------------------------------------";
// The line between the two separators.
inline constexpr std::string_view NEQ_HEADER = "|NEQ||  CHG   ||U/D||   RD   ||   VD   |    1";
// The lines after the rows: the last of them ends a complete result.
inline constexpr std::array<std::string_view, 7> CLOSING_LINES = {
    SEPARATOR,
    NEQ_HEADER,
    SEPARATOR,
    "    0     Unit     (0:angstrom  1:atomic)",
    "    0     Spin     (0:non-spin  1:spin  )",
    "    0     M.P.     (0:No        1:Yes   )",
    "    0     Sample Point ( <100000, =0 autoset )",
};

// An atom row: skip 2, atomic number in 3 columns, skip 1, NEQ in 4, then
// x, y and z, each a coordinate: written as fixed-point fields, read back
// (by a program that takes the table in) as number fields of that width.
inline constexpr int ROW_ATOMIC_NUMBER_WIDTH = 3;
inline constexpr int ROW_NEQ_WIDTH = 4;
// A coordinate in angstrom: 10 columns with 5 decimals.
inline constexpr int COORDINATE_WIDTH = 10;
inline constexpr int COORDINATE_DECIMALS = 5;
constexpr std::array<FieldItem, 6> atom_row(FieldItem coordinate)
{
    return {fields::skip(2),     fields::integer(ROW_ATOMIC_NUMBER_WIDTH),
            fields::skip(1),     fields::integer(ROW_NEQ_WIDTH),
            fields::group(3, 1), coordinate};
}
inline constexpr FieldLayout ATOM_ROW_FIELDS{
    atom_row(fields::fixed_point(COORDINATE_WIDTH, COORDINATE_DECIMALS))};
inline constexpr FieldLayout ATOM_ROW_READ_FIELDS{
    atom_row(fields::exponent(COORDINATE_WIDTH, COORDINATE_DECIMALS))};

// What a row's fields hold without asterisks: an integer field of w
// columns holds -(10^(w-1) - 1) to 10^w - 1, a minus sign taking a column.
struct IntegerRange {
    std::int32_t lowest;
    std::int32_t highest;
    constexpr bool holds(std::int64_t n) const { return n >= lowest && n <= highest; }
    std::string text() const; // "-99 to 999"
};
constexpr IntegerRange integer_range(int width)
{
    std::int32_t power = 1; // 10^(width - 1)
    for (int i = 1; i < width; ++i) {
        power *= 10;
    }
    return {-(power - 1), power * 10 - 1};
}
inline constexpr IntegerRange ROW_NEQ_RANGE = integer_range(ROW_NEQ_WIDTH);
static_assert(ROW_NEQ_RANGE.lowest == -999 && ROW_NEQ_RANGE.highest == 9999);
// The coordinates' range as the table writes it, from the field's width
// and decimals: "-999.99999 to 9999.99999".
std::string coordinate_range_text();

} // namespace crd2f01
