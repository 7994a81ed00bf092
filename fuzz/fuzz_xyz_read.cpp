// The XYZ reader on arbitrary bytes, fed a line at a time as xyz2f05 feeds
// it: it refuses with one line that names the file, or it takes a molecule
// that the F05 writer writes (everything is tested before it is taken)
// and whose F05 converts back into the same atoms at five decimals. Every
// warning is one line.
#include "crd2f01/interchange/f05_writer.hpp"
#include "crd2f01/interchange/xyz_read.hpp"
#include "fuzz/round_trip.hpp"

#include <cstdint>

namespace {

using namespace crd2f01;

void require_one_line(const std::string& line, const char* what)
{
    fuzz::require(line.starts_with("xyz2f05: in.xyz") && line.ends_with("\n") &&
                      line.find('\n') == line.size() - 1,
                  what, line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    interchange::XyzReader reader("in.xyz", "xyz2f05");
    bool taken = true;
    // Lines as xyz2f05 reads them: a CR before the LF dropped, a last line
    // without its LF taken too.
    while (taken && !bytes.empty()) {
        const std::size_t end = std::min(bytes.find('\n'), bytes.size());
        std::string_view line = bytes.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        taken = reader.take(line);
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
    }
    taken = taken && reader.finish();
    for (const std::string& warning : reader.warnings()) {
        require_one_line(warning, "a warning is one line naming the file");
    }
    if (!taken) {
        require_one_line(reader.error(), "a refusal is one line naming the file");
        return 0;
    }
    fuzz::require(reader.error().empty(), "a molecule taken has no error", reader.error());
    const interchange::F05Text f05 = interchange::write_f05(reader.molecule());
    fuzz::require(f05.ok(), "the F05 writer takes what the reader took", f05.error);
    Molecule molecule;
    for (const interchange::MoleculeAtom& atom : reader.molecule().atoms) {
        molecule.numbers.push_back(atom.atomic_number);
        molecule.positions.push_back({atom.x, atom.y, atom.z});
        molecule.neq.push_back(atom.neq.value_or(static_cast<std::int64_t>(molecule.numbers.size())));
    }
    fuzz::require_round_trip(molecule, f05.bytes);
    return 0;
}
