// The exact F05 writer: a molecule in angstrom becomes the F05 bytes that
// crd2f01 reads, each coordinate's text chosen so that crd2f01 gives back
// exactly the 5-decimal text its own writer gives for the input value. An
// input already at five decimals (an older F01.F05, a rounded XYZ) comes
// back unchanged; any other comes back as its own 5-decimal text.
//
// The layout: four header records; the atomic numbers, eight a record in
// columns 6-8, 16-18, ..., 76-78; a caption; the coordinate block, one
// record an atom with x, y, z in bohr as 0.ddddddddddD+ee right-justified
// in 20 columns (so the D stands in columns 17, 37 and 57) and NEQ in
// columns 61-65, the first record the marker record; a record with NEQ 0.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace crd2f01::interchange {

struct MoleculeAtom {
    int atomic_number = 0;
    double x = 0, y = 0, z = 0; // angstrom
    std::optional<int> neq;     // the atom's number in the block; its place (1, 2, ...) when not given
};

struct Molecule {
    std::array<std::string, 4> header; // the four header records; blank when empty
    std::vector<MoleculeAtom> atoms;
    bool crlf = false; // CR LF line ends instead of LF
};

// The bytes, or why the molecule cannot be written (nothing is then).
struct F05Text {
    std::string bytes;
    std::string error;
    bool ok() const { return error.empty(); }
};

F05Text write_f05(const Molecule& molecule);
// Why a molecule of `count` atoms cannot be written whatever its atoms
// (none, or more than an F05 holds), or "" when it can: what write_f05
// says first, for a caller that need not gather the atoms to learn it.
std::string atom_count_refusal(std::size_t count);
// The refusal of a molecule of more atoms than an F05 holds, `count` saying
// how many were given ("1000", "more than 999").
std::string too_many_atoms(std::string_view count);

// The 20 columns of one coordinate in bohr for `angstrom`, or nullopt when
// the value does not fit the result's columns (-999.99999 to 9999.99999).
std::optional<std::string> bohr_field(double angstrom);
// Whether bohr_field(angstrom) gives a field, without searching for it.
bool fits_bohr_field(double angstrom);

// The records' pieces, for those who lay out an F05 of their own (tests
// that need a given bohr value, or a record out of place):
// the nearest ten-digit text of a value in bohr, in 20 columns;
std::string nearest_bohr_field(double bohr);
// an atomic-number record of up to eight numbers (in -99 to 999);
std::string atomic_number_record(std::span<const int> numbers);
// a coordinate record of three bohr fields and NEQ.
std::string coordinate_record(const std::array<std::string, 3>& fields, int neq);

} // namespace crd2f01::interchange
