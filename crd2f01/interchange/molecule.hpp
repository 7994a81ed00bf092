// A molecule atom by atom, as F05 and F01.F05 hold it: what the readers
// (structure_read.hpp, xyz_read.hpp) give and the F05 writer takes, so
// that what one reads the other writes as it stands.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace crd2f01::interchange {

// The integers are as wide as the writer's range checks: a value beyond
// its columns is refused as it was given, never cut to fit a type first.
struct MoleculeAtom {
    std::int64_t atomic_number = 0;
    double x = 0, y = 0, z = 0; // angstrom
    // The atom's number in the block. A reader gives every atom's; the
    // writer numbers an atom without one by its place (1, 2, ...).
    std::optional<std::int64_t> neq;
};

// The atoms as the writer takes them, with what it writes around them.
struct Molecule {
    std::array<std::string, 4> header; // the four header records; blank when empty
    std::vector<MoleculeAtom> atoms;
    bool crlf = false; // CR LF line ends instead of LF
};

} // namespace crd2f01::interchange
