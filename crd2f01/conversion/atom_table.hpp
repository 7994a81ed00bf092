// The atoms of one run: filled by the conversion run, read by the result
// writer.
#pragma once

#include "crd2f01/formats/f05.hpp"

#include <array>
#include <bit>
#include <cstdint>

namespace crd2f01 {

// angstrom = BOHR_TO_ANGSTROM x bohr. The single-precision number nearest
// 0.5291772 (pattern 0x3F077828), widened exactly to a double; the result
// files of this program have always used exactly this factor.
inline constexpr double BOHR_TO_ANGSTROM = 0.529177188873291015625;
static_assert(std::bit_cast<std::uint64_t>(BOHR_TO_ANGSTROM) == 0x3FE0EF0500000000);
static_assert(static_cast<double>(std::bit_cast<float>(std::uint32_t{0x3F077828})) == BOHR_TO_ANGSTROM);

// The run's own atom, not the interchange's MoleculeAtom: the field reader
// fills it in place through 32-bit targets, and its coordinates are the
// bohr ones as read until read_source converts them to angstrom in place.
// Left uninitialised (the table is 32 KB, most of it unused: every page of
// it that a run touches costs a page fault). Every member of an entry below
// the atom count is assigned before it is read: the coordinates and NEQ by
// the entry's coordinate record, the atomic number by its atomic-number
// record (a record that reads in full assigns all its fields).
struct Atom {
    std::int32_t atomic_number;
    std::int32_t neq;
    std::array<double, 3> coordinates; // x, y and z: bohr as read, then angstrom
};

struct AtomTable {
    // Entry k of the block is atoms[k - 1]. Entries past atom_count, and
    // every entry of a run that stops early, are never read.
    std::array<Atom, MAX_ATOM_RECORDS> atoms;
    std::int32_t atom_count = 0;
};

} // namespace crd2f01
