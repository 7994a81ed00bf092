// What a source that a program refuses looks like: the kinds of file
// people give crd2f01 instead of an F05, or xyz2f05 instead of an XYZ,
// each told by what its own first records hold, and the command that makes
// an F05 of it. crd2f01 asks only after a search that found no marker, so
// an F05 is never taken for another kind.
#pragma once

#include "crd2f01/formats/f05.hpp"
#include "crd2f01/records/diagnostic.hpp"

#include <cstdint>
#include <string_view>

namespace crd2f01 {

enum class FileKind : std::uint8_t {
    unknown,
    xyz,          // a count, a title, then "element x y z" lines
    extended_xyz, // the same with Properties= or Lattice= in the title
    xyz_list,     // "element x y z" lines without the count and title
    pdb,          // ATOM or HETATM records with coordinates in columns 31-54
    sdf,          // a molfile's counts line (V2000 or V3000) in record 4
    cif,          // the first line that is no comment starts with data_
    table,        // the first line is F01.F05's table header
    f05,          // a marker record after the header and an atomic-number record
};

// The records looked at: enough for a molfile's counts line and for the
// few records before a PDB's first atom that a converter writes.
inline constexpr std::int64_t FILE_KIND_RECORDS = 64;
// The records searched for an F05's marker: those an F05 of the most atoms
// has before it, and as many again as the other kinds are looked at.
inline constexpr std::int64_t F05_KIND_RECORDS =
    HEADER_RECORDS + MAX_ATOMIC_NUMBER_RECORDS + FILE_KIND_RECORDS;

class FileKindTest {
public:
    // Takes record 1, 2, ... as read (a CR before the line end kept);
    // false once the kind is settled or enough records were seen.
    bool take(std::string_view record);
    // The kind, from the records taken.
    FileKind kind() const;

private:
    std::int64_t records_ = 0;
    FileKind settled_ = FileKind::unknown;
    bool counted_ = false;       // record 1 is an atom count
    bool extended_ = false;      // and record 2 gives the columns or a cell
    bool atom_lines_ = false;    // every record so far is an "element x y z" line
    bool content_found_ = false; // a line that is neither blank nor a comment was seen
};

// What the program that refused the source reads: it is told only of the
// kinds it does not read itself (xyz2f05 of none of the XYZ kinds, whose
// fault is the line it named).
enum class Reads : std::uint8_t { f05, xyz };

// What the source's name is to whoever reads the hint: a file's name (or
// standard input), which a command can name; or the name a run gives bytes
// that its caller holds in memory, which no file of theirs has.
enum class SourceName : std::uint8_t {
    file,
    held_bytes,
};

// Starts the line that tells what the source looks like and which command
// makes an F05 of it (for an F05, the one that converts it), with the
// source's own name in the command (standard input as "-"); for held
// bytes, the tool alone, since a command would name a file that does not
// exist. False, and no line, for an unknown kind or one the program reads.
bool tell_file_kind(Diagnostic& line, FileKind kind, std::string_view source, Reads reads = Reads::f05,
                    SourceName named = SourceName::file);

} // namespace crd2f01
