// What the fuzz targets of the readers and the writer hold each accepted
// molecule to: its F05 converts, complete, into the table of the very same
// atoms at five decimals. A failed check prints what failed and aborts, so
// that libFuzzer (or the replay) keeps the input.
#pragma once

#include "crd2f01/crd2f01.hpp"
#include "crd2f01/formats/f01.hpp"
#include "crd2f01/numbers/number_write.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace crd2f01::fuzz {

inline void require(bool holds, const char* what, std::string_view detail = {})
{
    if (!holds) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::fwrite(detail.data(), 1, detail.size(), stderr);
        std::fputc('\n', stderr);
        std::abort();
    }
}

// A coordinate as the table writes it: 10 columns, 5 decimals.
inline std::string five_decimals(double angstrom)
{
    std::string field(static_cast<std::size_t>(COORDINATE_WIDTH), ' ');
    write_fixed_field(angstrom, COORDINATE_DECIMALS, field);
    return field;
}

// A refusal says why in words, on one line.
inline void require_words(const std::string& error, const char* what)
{
    require(!error.empty() && error.find('\n') == std::string::npos, what, error);
}

// The F05 written for `molecule`, converted and read back: the same atoms,
// NEQ (their places when not given) and coordinates at five decimals.
inline void require_round_trip(const Molecule& molecule, const std::string& f05)
{
    const Conversion run = convert(f05);
    require(run.status == 0 && run.console.empty() && run.diagnostics.empty(), "the written F05 converts",
            f05 + run.console + run.diagnostics);
    const Read table = read_table(run.result);
    require(table.error.empty(), "the table reads back", table.error + "\n" + run.result);
    const std::size_t n = molecule.numbers.size();
    require(table.molecule.numbers == molecule.numbers, "the same atomic numbers", run.result);
    require(table.molecule.neq.size() == n && table.molecule.positions.size() == n, "as many atoms",
            run.result);
    for (std::size_t k = 0; k < n; ++k) {
        const std::int64_t neq = molecule.neq.empty() ? static_cast<std::int64_t>(k + 1) : molecule.neq[k];
        require(table.molecule.neq[k] == neq, "the same NEQ", run.result);
        for (std::size_t axis = 0; axis < 3; ++axis) {
            require(five_decimals(table.molecule.positions[k][axis]) ==
                        five_decimals(molecule.positions[k][axis]),
                    "the same coordinate at five decimals",
                    five_decimals(molecule.positions[k][axis]) + " written\n" + run.result);
        }
    }
}

} // namespace crd2f01::fuzz
