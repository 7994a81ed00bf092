// The result file F01.F05, line by line; every line ends with CR LF:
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

#include "crd2f01/conversion/atom_table.hpp"
#include "crd2f01/records/record_channel.hpp"

#include <array>
#include <string_view>

namespace crd2f01 {

// A coordinate in angstrom: 10 columns with 5 decimals.
inline constexpr int COORDINATE_WIDTH = 10;
inline constexpr int COORDINATE_DECIMALS = 5;
// The table's first columns, where its atom rows start; the line that
// follows the last row, and the one after it.
inline constexpr std::string_view TABLE_HEADER = "| Z ||NEQ||   X    ||   Y    ||   Z    |";
inline constexpr std::string_view SEPARATOR = "---------------------------------------------";
inline constexpr std::string_view NEQ_HEADER = "|NEQ||  CHG   ||U/D||   RD   ||   VD   |    1";
// The lines that end the file: the last of them ends a complete result.
inline constexpr std::array<std::string_view, 4> OPTION_LINES = {
    "    0     Unit     (0:angstrom  1:atomic)",
    "    0     Spin     (0:non-spin  1:spin  )",
    "    0     M.P.     (0:No        1:Yes   )",
    "    0     Sample Point ( <100000, =0 autoset )",
};

// An atom row: skip 2, atomic number in 3 columns, skip 1, NEQ in 4, then
// x, y and z, each a coordinate: written as fixed-point fields, read back
// (by a program that takes the table in) as number fields of that width.
constexpr std::array<FieldItem, 6> atom_row(FieldItem coordinate)
{
    return {fields::skip(2),    fields::integer(3),  fields::skip(1),
            fields::integer(4), fields::group(3, 1), coordinate};
}
inline constexpr FieldLayout ATOM_ROW_FIELDS{
    atom_row(fields::fixed_point(COORDINATE_WIDTH, COORDINATE_DECIMALS))};
inline constexpr FieldLayout ATOM_ROW_READ_FIELDS{
    atom_row(fields::exponent(COORDINATE_WIDTH, COORDINATE_DECIMALS))};

// Writes the whole result file; the first failure ends the writing.
Failure write_result_file(RecordChannel& channel, RecordFile& result, const AtomTable& table);

} // namespace crd2f01
