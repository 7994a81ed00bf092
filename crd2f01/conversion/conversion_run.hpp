// The conversion run: reads the source file F05, converts the coordinates
// from bohr to angstrom and writes the result file F01.F05.
//
// F05, a record being one line and columns counted from 1:
//   records 1-4    header records, any content, read and ignored
//   records 5 ...  atomic-number records: eight integers of 3 columns in
//                  columns 6-8, 16-18, 26-28, ..., 76-78; record j holds
//                  atoms 8j-7 to 8j
//   ...            other records, never read for their content
//   marker record  the first record with "D" in columns 17, 37 and 57 and
//                  "1" in column 65: the first coordinate record
//   coordinate records, from the marker record down to the first whose NEQ
//                  is zero: x, y, z in bohr in columns 1-20, 21-40, 41-60
//                  (exponent fields with 10 implied decimals), NEQ in
//                  columns 61-65
//   ...            any records after the block
//
// The source is read three times: from its start to find the marker
// record, from the marker record (put back where the search found it) to
// read the coordinate block, and from its start to read the atomic numbers.
// The result file is written only after all reading is done.
#pragma once

#include "crd2f01/conversion/atom_table.hpp"
#include "crd2f01/conversion/command_line.hpp"
#include "crd2f01/records/record_channel.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace crd2f01 {

inline constexpr std::string_view SOURCE_FILE_NAME = "F05";
inline constexpr std::string_view RESULT_FILE_NAME = "F01.F05";

// The conversion's own console messages, each one record.
inline constexpr std::string_view READ_ERROR_MESSAGE = "*** Read Error ***\r\n";
inline constexpr std::string_view DATA_NOT_FOUND_MESSAGE = "*** Data Not Found ***\r\n";
inline constexpr std::string_view TOO_MANY_ATOMS_MESSAGE = "*** Too Many Atoms ***\r\n";

// The field lists of the source's records, and the marker test.
// A coordinate in bohr: 20 columns, 10 implied decimals.
inline constexpr int BOHR_WIDTH = 20;
inline constexpr int BOHR_DECIMALS = 10;
// NEQ: 5 columns after the coordinates.
inline constexpr int NEQ_WIDTH = 5;
// x, y, z in bohr and NEQ.
inline constexpr FieldLayout COORDINATE_LIST{std::array{
    fields::group(3, 1),
    fields::exponent(BOHR_WIDTH, BOHR_DECIMALS),
    fields::integer(NEQ_WIDTH),
}};
// Five text fields as wide as their variables; the one variable of 5
// characters ends the read at the second field.
inline constexpr FieldLayout HEADER_LIST{std::array{
    fields::text(),
    fields::text(),
    fields::text(),
    fields::text(),
    fields::text(),
}};
// NEQ's columns, after the three coordinates.
inline constexpr std::size_t NEQ_FIRST_COLUMN = 3 * BOHR_WIDTH + 1;
inline constexpr std::size_t NEQ_LAST_COLUMN = 3 * BOHR_WIDTH + NEQ_WIDTH;

// Whether a record is the marker record: "D" in columns 17, 37 and 57 and
// "1" in column 65, compared byte for byte (a record that does not reach a
// column has a blank there).
// The exponent letter of each coordinate (the 17th of its 20 columns) and
// the last digit of NEQ.
inline constexpr std::array<std::size_t, 4> MARKER_COLUMNS = {BOHR_WIDTH - 3, 2 * BOHR_WIDTH - 3,
                                                              3 * BOHR_WIDTH - 3, NEQ_LAST_COLUMN};
static_assert(MARKER_COLUMNS == std::array<std::size_t, 4>{17, 37, 57, 65});
inline constexpr std::array<char, 4> MARKER = {'D', 'D', 'D', '1'};
inline bool is_marker_record(std::string_view record)
{
    for (std::size_t i = 0; i < MARKER.size(); ++i) {
        if (record.size() < MARKER_COLUMNS[i] || record[MARKER_COLUMNS[i] - 1] != MARKER[i]) {
            return false;
        }
    }
    return true;
}

// Eight atomic numbers in columns 6-8, 16-18, ..., 76-78.
inline constexpr FieldLayout ATOMIC_NUMBER_LIST{std::array{
    fields::skip(5),
    fields::integer(3),
    fields::group(7, 2),
    fields::skip(7),
    fields::integer(3),
}};

// Reads the source in its three passes into the table and converts the
// coordinates to angstrom. Complete when the coordinate block ended with a
// NEQ of zero and every record was read; otherwise the conversion has
// printed its message, or `failure` ends the run.
struct SourceRead {
    Failure failure;
    bool complete = false;
};
SourceRead read_source(RecordChannel& channel, RecordFile& source, AtomTable& table);

// The whole run on a channel of the caller's, to its end_run, without
// ending the process.
RunEnd run_on(RecordChannel& channel, const CommandLine& files);

// The program: the whole run on the files the command line names (F05 and
// F01.F05 when it names none), its report if any, and the end of the
// process.
[[noreturn]] void run_conversion(const CommandLine& files);

} // namespace crd2f01
