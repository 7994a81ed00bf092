// The table reader (read_table, and the Open Babel format f01 behind it)
// on arbitrary bytes: it refuses in words, or it takes atoms that the F05
// writer writes, or refuses in words, and whose F05 converts back into the
// same atoms.
#include "fuzz/round_trip.hpp"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace crd2f01;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Read table = read_table(bytes);
    if (!table.error.empty()) {
        fuzz::require(table.molecule.numbers.empty(), "a refused table gives no atoms", table.error);
        return 0;
    }
    fuzz::require(!table.molecule.numbers.empty(), "a table taken has atoms");
    fuzz::require(is_table(bytes), "a table taken starts as one");
    const Written written = write_f05(table.molecule);
    if (!written.error.empty()) {
        fuzz::require_words(written.error, "the writer's refusal in words");
        return 0;
    }
    fuzz::require_round_trip(table.molecule, written.bytes);
    return 0;
}
