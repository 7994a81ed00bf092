// F05 and F01.F05 taken in as structures by programs that join crd2f01 to
// other tools. An F05 is converted exactly as crd2f01 converts it, and each
// coordinate is the value of the very text crd2f01 writes for it. A table
// is taken only whole, as crd2f01 writes it. Both are framed into records
// as crd2f01 frames its files.
#pragma once

#include "crd2f01/formats/file_kind.hpp"
#include "crd2f01/interchange/molecule.hpp"
#include "crd2f01/platform/byte_source.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace crd2f01::interchange {

// The atoms (each with its NEQ), or why the bytes are not what they
// should be. Apart from the writer's Molecule, whose four header records
// and line ends are what it writes: a read keeps a title alone (an F05's
// first record; a table has none) and says why it failed.
struct Structure {
    std::vector<MoleculeAtom> atoms;
    std::string title; // an F05's first record, without surrounding blanks
    std::string error;
    bool ok() const { return error.empty(); }
};

// `name` is what messages call the file, and `named` what it is to the
// user: a file's name, which the hint for another kind of file puts in its
// command, or only the name given bytes held in memory. Only what the
// conversion reads of the bytes is read: a source (a stream that another
// program holds open) is read as a run reads its file, no further than the
// conversion needs, and what cannot be rewound is kept as the run keeps a
// pipe (in memory, then in a temporary file). From a source, the title is
// left to title_of() of its first bytes.
Structure read_f05(std::string_view name, std::string_view bytes, SourceName named = SourceName::file);
Structure read_f05(std::string_view name, os::ByteSource& source, SourceName named = SourceName::file);
// An F05's title: its first record, framed as crd2f01 frames it, without
// surrounding blanks; `bytes` need hold no more than the first 64 KiB.
std::string title_of(std::string_view bytes);
Structure read_f01(std::string_view name, std::string_view bytes);

// Whether the bytes' first record is the table's header: the file is an
// F01.F05, whatever its name says.
bool starts_as_table(std::string_view bytes);

} // namespace crd2f01::interchange
