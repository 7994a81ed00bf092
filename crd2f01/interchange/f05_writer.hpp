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

#include "crd2f01/interchange/molecule.hpp"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace crd2f01::interchange {

// The bytes, or why the molecule cannot be written (nothing is then).
struct F05Text {
    std::string bytes;
    std::string error;
    bool ok() const { return error.empty(); }
};

F05Text write_f05(const Molecule& molecule);

// An atom's integer that the writer holds to its columns.
enum class AtomInteger { atomic_number, neq };
// The writer's refusal of an atom's integer that does not fit its columns
// ("atom 2: atomic number 1000 does not fit its 3 columns (-99 to 999)"),
// the value in `shown`: for a caller holding values no 64-bit integer does.
std::string does_not_fit(std::size_t atom, AtomInteger which, std::string_view shown);
// Why a molecule of `count` atoms cannot be written whatever its atoms
// (none, or more than an F05 holds), or "" when it can: what write_f05
// says first, for a caller that need not gather the atoms to learn it.
std::string atom_count_refusal(std::size_t count);
// The refusal of a molecule of more atoms than an F05 holds, `count` saying
// how many were given ("1000", "more than 999").
std::string too_many_atoms(std::string_view count);
// The refusal of a molecule whose lists of atomic numbers, positions and
// (when given) NEQ differ in length ("the atoms' lists differ in length:
// 3 atomic numbers, 2 positions, 0 NEQ").
std::string lists_differ(std::size_t numbers, std::size_t positions, std::optional<std::size_t> neq);

// What a structure may hold that an F05 leaves out, in the order a warning
// names them. xyz2f05, the Open Babel plugin and crd2f01.ase tell what they
// leave out through this one list, so that the same data reads the same in
// each.
enum class Omitted : std::uint8_t {
    title_part, // the title past one record, or past a line end or Ctrl-Z in it
    title,      // a title that crd2f01 would take for the marker record
    unit_cell,  // a cell or periodic boundaries
    bonds,
    charges,
    isotopes, // written as their element
    masses,   // other than the elements' own
    magnetic_moments,
    momenta,
    tags,
    per_atom_values, // other values of each atom, by name
    further_columns, // an atom line's columns after those read
    constraints,
    info,               // values of the structure beside its atoms, by name
    calculator_results, // by name
    calculator,
};

// What one structure's F05 leaves out, gathered as it is found.
class LeftOut {
public:
    // `detail` (names, where) follows the kind's name in parentheses; the
    // details given for one kind share one pair.
    void add(Omitted what, std::string_view detail = {});
    bool empty() const;
    // "what an F05 cannot hold is left out: ...", or "" when nothing is.
    std::string warning() const;

private:
    static constexpr std::size_t KINDS = static_cast<std::size_t>(Omitted::calculator) + 1;
    std::array<std::optional<std::string>, KINDS> details_;
};

// The first header record for a structure's title. `record` is the title
// as that record would hold it: xyz2f05 and the plugin put a blank before
// it, as crd2f01's own F05s start their headers; crd2f01.ase takes the
// record as given. Its part past one record, or from a line end or Ctrl-Z
// in it on, is cut off (never inside a UTF-8 sequence); a record that
// crd2f01 would take for the marker record is left out whole. Either is
// added to `left_out`, so that write_f05 always takes the record returned
// ("" for a blank one).
std::string fit_title(std::string_view record, LeftOut& left_out);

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
