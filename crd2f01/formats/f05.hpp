// The source file F05, a record being one line and columns counted from 1:
//   records 1-4    header records, any content, read and ignored
//   records 5 ...  atomic-number records: eight integers of 3 columns in
//                  columns 6-8, 16-18, 26-28, ..., 76-78; record j holds
//                  atoms 8j-7 to 8j
//   ...            other records, never read for their content
//   marker record  the first record with "D" in columns 17, 37 and 57 and
//                  "1" in column 65: the first coordinate record
//   coordinate records, from the marker record down to the first whose NEQ
//                  is zero (the closing record): x, y, z in bohr in columns
//                  1-20, 21-40, 41-60 (exponent fields with 10 implied
//                  decimals), NEQ in columns 61-65; a last line that the
//                  end of the file cuts before column 65 closes nothing
//   ...            any records after the block
// The block holds at most 999 atoms and its closing record.
#pragma once

#include "crd2f01/records/field_list.hpp"
#include "crd2f01/records/field_writer.hpp"
#include "crd2f01/records/record_framing.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace crd2f01 {

// The name of the source when none is given.
inline constexpr std::string_view SOURCE_FILE_NAME = "F05";

// ---- header records -----------------------------------------------------
inline constexpr int HEADER_RECORDS = 4;
// A header record is read into one text field as wide as its variable:
// its content is never looked at, and no content fails such a read.
inline constexpr FieldLayout HEADER_LIST{std::array{fields::text()}};

// ---- atomic-number records ----------------------------------------------
inline constexpr int ATOMIC_NUMBERS_PER_RECORD = 8;
inline constexpr int ATOMIC_NUMBER_WIDTH = 3;
// Eight atomic numbers in columns 6-8, 16-18, ..., 76-78.
inline constexpr FieldLayout ATOMIC_NUMBER_LIST{std::array{
    fields::skip(5),
    fields::integer(ATOMIC_NUMBER_WIDTH),
    fields::group(ATOMIC_NUMBERS_PER_RECORD - 1, 2),
    fields::skip(7),
    fields::integer(ATOMIC_NUMBER_WIDTH),
}};

// ---- the coordinate block -------------------------------------------------
// The most coordinate records read from the block: at most 999 atoms and
// the closing record.
inline constexpr int MAX_ATOM_RECORDS = 1000;
inline constexpr int MAX_ATOMIC_NUMBER_RECORDS = MAX_ATOM_RECORDS / ATOMIC_NUMBERS_PER_RECORD;

// A coordinate in bohr: 20 columns, 10 implied decimals.
inline constexpr int BOHR_WIDTH = 20;
inline constexpr int BOHR_DECIMALS = 10;
// NEQ: 5 columns after the coordinates.
inline constexpr int NEQ_WIDTH = 5;
// x, y, z in bohr and NEQ: read as exponent fields, written as the text
// of BohrField below.
constexpr std::array<FieldItem, 3> coordinate_record_fields(FieldItem bohr)
{
    return {fields::group(3, 1), bohr, fields::integer(NEQ_WIDTH)};
}
inline constexpr FieldLayout COORDINATE_LIST{
    coordinate_record_fields(fields::exponent(BOHR_WIDTH, BOHR_DECIMALS))};
// NEQ's columns, after the three coordinates.
inline constexpr std::size_t NEQ_FIRST_COLUMN = 3 * BOHR_WIDTH + 1;
inline constexpr std::size_t NEQ_LAST_COLUMN = 3 * BOHR_WIDTH + NEQ_WIDTH;
// The record whose NEQ is this ends the block; it is no atom.
inline constexpr std::int32_t CLOSING_NEQ = 0;
// A last line that the end of the file ends (no line end after it) before
// NEQ's last column is a record cut short, as a file still being written
// ends: the blanks of its missing columns are no closing NEQ, and it ends
// no block. `unterminated_length` is that line's length, 0 for a line with
// its line end (or a Ctrl-Z, a chosen end).
constexpr bool cut_before_neq_end(std::size_t unterminated_length)
{
    return unterminated_length != 0 && unterminated_length < NEQ_LAST_COLUMN;
}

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
// The search for the marker record: only a record holding its four bytes
// in their columns can be it.
inline constexpr RecordSearch MARKER_SEARCH{MARKER_COLUMNS, MARKER, &is_marker_record};

// ---- writing ------------------------------------------------------------
// A coordinate as it is written: the sign of a negative value, "0.", the
// BOHR_DECIMALS digits, the letter D, the exponent's sign and its two
// digits, right-justified in BOHR_WIDTH columns, so that the D stands in
// the marker's column of the field.
struct BohrDigits {
    bool negative = false;
    std::uint64_t digits = 0; // 0, or BOHR_DECIMALS digits with no leading zero
    int exponent = 0;         // the value is digits x 10^(exponent - BOHR_DECIMALS)
};
inline constexpr std::uint64_t BOHR_DIGITS_END = [] {
    std::uint64_t end = 1;
    for (int i = 0; i < BOHR_DECIMALS; ++i) {
        end *= 10;
    }
    return end;
}();
inline constexpr int BOHR_EXPONENT_DIGITS = 2;
inline constexpr int BOHR_LARGEST_EXPONENT = 99; // and -99 the smallest
static_assert(BOHR_WIDTH - BOHR_EXPONENT_DIGITS - 1 == MARKER_COLUMNS[0],
              "the D stands in the marker's column");
using BohrField = std::array<char, BOHR_WIDTH>;
BohrField bohr_field_text(const BohrDigits& value);

// Whether a first coordinate record with this NEQ is the marker record:
// NEQ's last column holds the marker's digit.
bool neq_marks_the_block(std::int32_t neq);

// The records built by the record layer's field writer, without their
// terminator: a view into `out` (RECORD_WITH_TERMINATOR bytes), empty when
// a value does not fit.
// An atomic-number record of up to ATOMIC_NUMBERS_PER_RECORD numbers.
std::string_view atomic_number_record(std::span<const std::int32_t> numbers, std::span<char> out);
// A coordinate record: three bohr fields (BohrField's text) and NEQ.
std::string_view coordinate_record(const std::array<std::string_view, 3>& fields, std::int32_t neq,
                                   std::span<char> out);
// The closing record: three zeros and CLOSING_NEQ.
std::string_view closing_record(std::span<char> out);

} // namespace crd2f01
