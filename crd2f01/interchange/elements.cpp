/*
 * Translates between element symbols and atomic numbers through one table indexed by atomic
 * number: a symbol is found by scanning it, a number by a range check and an index.
 */
#include "crd2f01/interchange/elements.hpp"

#include <array>

namespace crd2f01::interchange {
namespace {

// Position is meaning here: an entry moved or dropped shifts every number after it, and too few
// entries still compile, leaving empty symbols at the end.
constexpr std::array<std::string_view, HEAVIEST_ELEMENT + 1> SYMBOLS = {
    "X",  "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",
    "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As",
    "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn",
    "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho",
    "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po",
    "At", "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md",
    "No", "Lr", "Rf", "Db", "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og",
};

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::optional<int> atomic_number_of(std::string_view symbol)
{
    // Starts at 1, so "X" gives nullopt, not 0.
    for (int z = 1; z <= HEAVIEST_ELEMENT; ++z) {
        const std::string_view known = SYMBOLS[static_cast<std::size_t>(z)];
        if (known.size() != symbol.size()) {
            continue;
        }
        // The sizes are equal by now, which keeps symbol[i] in bounds.
        bool same = true;
        for (std::size_t i = 0; i < known.size(); ++i) {
            same = same && lower(known[i]) == lower(symbol[i]);
        }
        if (same) {
            return z;
        }
    }
    return std::nullopt;
}

std::string no_element(std::int64_t atomic_number)
{
    // 0 passes here, although atomic_number_of never returns it.
    if (atomic_number >= 0 && atomic_number <= HEAVIEST_ELEMENT) {
        return {};
    }
    return "atomic number " + std::to_string(atomic_number) + " is no element";
}

std::string_view symbol_of(int atomic_number)
{
    // The range is tested before the cast, since -1 would become a huge index.
    return atomic_number >= 1 && atomic_number <= HEAVIEST_ELEMENT
               ? SYMBOLS[static_cast<std::size_t>(atomic_number)]
               : SYMBOLS[0];
}

} // namespace crd2f01::interchange
