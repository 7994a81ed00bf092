// An XYZ file read a line at a time, as xyz2f05 reads it: the first frame
// becomes a molecule for the F05 writer, and every later line is only
// looked at, so that a file of any length is read in the memory of one
// line and one frame.
//
// A frame is a line with the atom count, a title line, then one
// "element x y z" line an atom, in angstrom; an extended XYZ's title gives
// the atom lines' columns (Properties=). A file whose first line is no
// count is a plain list of atom lines. Everything is tested before it is
// taken: what the F05 cannot hold, or lines that form no frame, refuse the
// file with the line named; what is read but left out of the F05 is told
// at the line it starts on, in the writer's words for it (a cut title, a
// cell and other columns of the title line in one warning; isotopes;
// further columns), and later frames in one warning more.
#pragma once

#include "crd2f01/interchange/f05_writer.hpp"
#include "crd2f01/records/diagnostic.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace crd2f01::interchange {

class XyzReader {
public:
    // `name` is what messages call the file, `program` what they start with.
    XyzReader(std::string_view name, std::string_view program);

    // The next line, without its line end. False once the file is refused.
    bool take(std::string_view line);
    // At the end of the file. False when the file is refused.
    bool finish();

    // The first frame, the title its first header record.
    const Molecule& molecule() const { return molecule_; }
    // The same, moved out of the reader, for a caller done with it.
    Molecule take_molecule() { return std::move(molecule_); }
    // The lines for standard error, each with its LF: the warnings, and
    // the error that refused the file.
    const std::vector<std::string>& warnings() const { return warnings_; }
    const std::string& error() const { return error_; }

private:
    enum class Expecting : std::uint8_t {
        first_line,
        title,
        atoms,
        next_count,
        later_title,
        later_atoms,
        list
    };

    bool atom(std::string_view line);
    bool title(std::string_view line);
    bool refuse(Diagnostic& line);
    Diagnostic& at_line(Diagnostic& line, std::int64_t number) const;
    void warn(Diagnostic& line);

    std::string name_;
    std::string_view program_;
    Molecule molecule_;
    std::vector<std::string> warnings_;
    std::string error_;

    Expecting expecting_ = Expecting::first_line;
    std::int64_t line_ = 0;       // the number of the line taken last
    std::int64_t count_ = 0;      // atoms the frame's count gives
    std::int64_t count_line_ = 0; // where that count stands
    std::int64_t atoms_left_ = 0; // atom lines still to come in the frame
    std::int64_t frames_ = 0;     // frames begun
    // The atom lines' columns: the element's and x's (y and z follow), and
    // how many a line must have.
    std::size_t element_column_ = 0;
    std::size_t x_column_ = 1;
    std::size_t columns_ = 4;
    bool properties_given_ = false;
    // Warnings told once, at their first line.
    std::int64_t first_extra_columns_ = 0;
    std::int64_t lines_with_extra_columns_ = 0;
    std::int64_t first_isotope_ = 0;
    std::string isotope_;
    // The words of the atom line being read.
    std::vector<std::string_view> words_;
};

// The double nearest a decimal word that has the syntax of one (sign,
// digits with one point, exponent), as strtod gives it in the C locale.
double decimal_value(std::string_view word);
// The same for the usual words, a sign and at most fifteen digits with one
// point, without an exponent, read and tested in one pass; nullopt for any
// other word, decimal or not.
std::optional<double> short_decimal_value(std::string_view word);

} // namespace crd2f01::interchange
