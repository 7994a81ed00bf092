// Element symbols and atomic numbers, for files that name their atoms by
// symbol (XYZ) or by number (F05).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace crd2f01::interchange {

inline constexpr int HEAVIEST_ELEMENT = 118;

// The atomic number of a symbol in any letter case ("C", "cl", "FE"), or
// nullopt.
std::optional<int> atomic_number_of(std::string_view symbol);
// Why an atomic number names no element ("atomic number -8 is no
// element"), or empty for 0 (the dummy atom) to HEAVIEST_ELEMENT: what a
// molecule read from an F05 may hold.
std::string no_element(std::int64_t atomic_number);
// The symbol of an atomic number from 1 to HEAVIEST_ELEMENT, else "X".
std::string_view symbol_of(int atomic_number);

} // namespace crd2f01::interchange
