// The atoms of one run: filled by the conversion run, read by the result
// writer.
#pragma once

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

// The most coordinate records read from the block: at most 999 atoms and
// the record that ends the block.
inline constexpr int MAX_ATOM_RECORDS = 1000;
inline constexpr int ATOMIC_NUMBERS_PER_RECORD = 8;
inline constexpr int MAX_ATOMIC_NUMBER_RECORDS = MAX_ATOM_RECORDS / ATOMIC_NUMBERS_PER_RECORD;

struct Atom {
    std::int32_t atomic_number = 0;
    std::int32_t neq = 0;
    std::array<double, 3> bohr{};
    std::array<double, 3> angstrom{};
};

struct AtomTable {
    // Entry k of the block is atoms[k - 1]. Entries past atom_count may hold
    // values read from the ending record or from the last atomic-number
    // record; they are never used.
    std::array<Atom, MAX_ATOM_RECORDS> atoms{};
    std::int32_t atom_count = 0;
};

} // namespace crd2f01
