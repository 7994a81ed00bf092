// Open Babel formats for crd2f01's files: f05 (read and write) and f01 (the
// F01.F05 table, read). Reading converts an F05 exactly as crd2f01 does, so
// the coordinates are those crd2f01 writes; writing uses the exact F05
// writer, so crd2f01 gives the structure's coordinates back at five
// decimals. What an F05 cannot hold is dropped with one warning. Either
// format reads a file by what it holds, since the usual names (F05 and
// F01.F05) both end in .F05.
#include "crd2f01/formats/f01.hpp"
#include "crd2f01/formats/f05.hpp"
#include "crd2f01/interchange/elements.hpp"
#include "crd2f01/interchange/f05_writer.hpp"
#include "crd2f01/interchange/structure_read.hpp"
#include "crd2f01/platform/os.hpp"

#include <openbabel/atom.h>
#include <openbabel/generic.h>
#include <openbabel/mol.h>
#include <openbabel/obconversion.h>
#include <openbabel/oberror.h>
#include <openbabel/obiter.h>
#include <openbabel/obmolecformat.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace OpenBabel {
namespace {

using namespace crd2f01::interchange;

constexpr const char* NEQ_ATTRIBUTE = "NEQ";

// The input's bytes as they stand in the file: both formats ask for binary
// reading, so that Open Babel changes no line end before crd2f01's framing
// sees it.
std::string whole_stream(std::istream& in)
{
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What is read first, to tell a table from an F05 and to take an F05's
// title: as much as the records' framing reads at once.
constexpr std::size_t FIRST_BLOCK = 64 * 1024;

// The input stream as the run's source, read as the run reads a file: only
// as far as the conversion needs, so that a large F05 whose block is at its
// start costs one block. Rewound with seekg where the stream can seek (a
// file); where it cannot (a pipe), the first block, already read, is given
// first and the run keeps what it reads, as it keeps a pipe.
class StreamSource final : public crd2f01::os::ByteSource {
public:
    StreamSource(std::istream& in, std::string_view first, std::streampos start)
        : in_(&in), first_(first), start_(start), seekable_(start != std::streampos(-1))
    {
    }
    crd2f01::os::Transfer read(std::span<char> into) override
    {
        if (!seekable_ && given_ < first_.size()) {
            const std::size_t count = std::min(into.size(), first_.size() - given_);
            std::memcpy(into.data(), first_.data() + given_, count);
            given_ += count;
            return {count, crd2f01::SystemError::none};
        }
        in_->read(into.data(), static_cast<std::streamsize>(into.size()));
        if (in_->bad()) {
            return {0, crd2f01::SystemError::io_error};
        }
        return {static_cast<std::size_t>(in_->gcount()), crd2f01::SystemError::none};
    }
    bool can_rewind() override { return seekable_; }
    crd2f01::SystemError seek_to(std::uint64_t offset) override
    {
        if (!seekable_) {
            return crd2f01::SystemError::illegal_seek;
        }
        in_->clear();
        in_->seekg(start_ + static_cast<std::streamoff>(offset));
        return in_->fail() ? crd2f01::SystemError::illegal_seek : crd2f01::SystemError::none;
    }

private:
    std::istream* in_;
    std::string_view first_;
    std::streampos start_;
    bool seekable_;
    std::size_t given_ = 0;
};

// Fills the molecule; false, with Open Babel's ordinary error, for a file
// that is not what the format says.
bool fill(OBMol& molecule, const Structure& structure, OBConversion* conversion, const char* format)
{
    if (!structure.ok()) {
        obErrorLog.ThrowError(format, structure.error, obError);
        return false;
    }
    for (const MoleculeAtom& atom : structure.atoms) {
        if (const std::string why = no_element(atom.atomic_number); !why.empty()) {
            obErrorLog.ThrowError(format, why, obError);
            return false;
        }
    }
    molecule.BeginModify();
    for (const MoleculeAtom& atom : structure.atoms) {
        OBAtom* added = molecule.NewAtom();
        added->SetAtomicNum(static_cast<int>(atom.atomic_number)); // an element, tested above
        added->SetVector(atom.x, atom.y, atom.z);
        auto* neq = new OBPairData;
        neq->SetAttribute(NEQ_ATTRIBUTE);
        neq->SetValue(std::to_string(*atom.neq)); // a read gives every atom's
        neq->SetOrigin(fileformatInput);
        added->SetData(neq);
    }
    if (!structure.title.empty()) {
        molecule.SetTitle(structure.title.c_str());
    }
    // Bonds as for other coordinate-only formats, unless asked not to.
    if (!conversion->IsOption("b", OBConversion::INOPTIONS)) {
        molecule.ConnectTheDots();
    }
    if (!conversion->IsOption("s", OBConversion::INOPTIONS) &&
        !conversion->IsOption("b", OBConversion::INOPTIONS)) {
        molecule.PerceiveBondOrders();
    }
    molecule.EndModify();
    return true;
}

// Reads the input, which holds one molecule: a table when its first
// record is the table's header, else an F05, whichever format Open Babel
// chose by the file's name; `format` is that choice. A table is read whole
// (it is short, and every line of it is checked); an F05 as crd2f01 reads
// it. The input is left at its end either way: there is no next molecule.
bool read_molecule(OBBase* base, OBConversion* conversion, const char* format)
{
    OBMol* molecule = base->CastAndClear<OBMol>();
    if (molecule == nullptr) {
        return false;
    }
    std::istream& in = *conversion->GetInStream();
    std::streampos start = in.tellg();
    std::string first(FIRST_BLOCK, '\0');
    in.read(first.data(), static_cast<std::streamsize>(first.size()));
    first.resize(static_cast<std::size_t>(in.gcount()));
    if (first.empty()) {
        return false; // nothing (more) to read
    }
    if (start != std::streampos(-1)) {
        in.clear();
        in.seekg(start);
        if (in.fail()) {
            in.clear();
            start = std::streampos(-1); // read on as a stream that cannot seek
        }
    }
    const bool seekable = start != std::streampos(-1);
    const bool table = starts_as_table(first);
    const std::string name = !conversion->GetInFilename().empty() ? conversion->GetInFilename()
                             : table                              ? std::string(crd2f01::RESULT_FILE_NAME)
                                                                  : std::string(crd2f01::SOURCE_FILE_NAME);
    Structure structure;
    if (table) {
        const std::string bytes = seekable ? whole_stream(in) : first + whole_stream(in);
        structure = read_f01(name, bytes);
        if (!structure.ok()) {
            // No table is an F05 (its lines are too short for a marker
            // record), but an F05 may have the header as its title: crd2f01
            // converts it.
            if (Structure f05 = read_f05(name, bytes); f05.ok()) {
                structure = std::move(f05);
            }
        }
    } else {
        StreamSource source(in, first, start);
        structure = read_f05(name, source);
        if (structure.ok()) {
            structure.title = title_of(first);
        }
        in.clear();
        if (seekable) {
            in.seekg(0, std::ios::end);
        } else {
            in.ignore(std::numeric_limits<std::streamsize>::max()); // a pipe's writer is never cut off
        }
    }
    if (!table && std::string_view(format) == "f01" && !structure.ok()) {
        structure.error =
            "not an F01.F05 table (its first line is not the table header), and " + structure.error;
    }
    return fill(*molecule, structure, conversion, format);
}

class F05Format : public OBMoleculeFormat {
public:
    F05Format() { OBConversion::RegisterFormat("f05", this); }

    const char* Description() override
    {
        return "crd2f01 F05 source (atomic numbers, coordinates in bohr)\n"
               "Read as crd2f01 converts it; written so that crd2f01 gives the\n"
               "coordinates back exactly at five decimals.\n"
               "Read Options e.g. -ab\n"
               "  b  no bonds\n"
               "  s  no bond orders\n"
               "Write Options e.g. -xc\n"
               "  c  CR LF line ends\n\n";
    }

    unsigned int Flags() override { return READBINARY | WRITEBINARY; }

    bool ReadMolecule(OBBase* base, OBConversion* conversion) override
    {
        return read_molecule(base, conversion, "f05");
    }

    bool WriteMolecule(OBBase* base, OBConversion* conversion) override
    {
        OBMol* molecule = dynamic_cast<OBMol*>(base);
        if (molecule == nullptr) {
            return false;
        }
        if (conversion->GetOutputIndex() > 1) {
            // The first is written and stays: the rest is left out, as xyz2f05
            // leaves out its later frames. False ends the conversion here, so
            // this is told once and the first alone is counted.
            obErrorLog.ThrowError("f05", "an F05 holds one molecule: only the first is written", obWarning);
            return false;
        }
        Molecule out;
        out.crlf = conversion->IsOption("c", OBConversion::OUTOPTIONS) != nullptr;
        LeftOut dropped;
        // The title after the blank that starts an F05's headers; built by
        // append, as " " + std::string warns falsely in GCC 12 (-Wrestrict).
        std::string title(1, ' ');
        title.append(molecule->GetTitle());
        out.header[0] = fit_title(title, dropped);
        bool every_neq = true;
        bool charged = false;
        bool isotopes = false;
        FOR_ATOMS_OF_MOL(atom, molecule)
        {
            MoleculeAtom a;
            a.atomic_number = static_cast<int>(atom->GetAtomicNum());
            a.x = atom->GetX();
            a.y = atom->GetY();
            a.z = atom->GetZ();
            if (auto* neq = dynamic_cast<OBPairData*>(atom->GetData(NEQ_ATTRIBUTE))) {
                a.neq = std::atoi(neq->GetValue().c_str());
            } else {
                every_neq = false;
            }
            charged = charged || atom->GetFormalCharge() != 0;
            isotopes = isotopes || atom->GetIsotope() != 0; // a deuterium is written as hydrogen
            out.atoms.push_back(a);
        }
        if (!every_neq) {
            for (MoleculeAtom& a : out.atoms) {
                a.neq.reset(); // numbered in order, as a whole
            }
        }
        if (molecule->HasData(OBGenericDataType::UnitCell)) {
            dropped.add(Omitted::unit_cell);
        }
        if (molecule->NumBonds() > 0) {
            dropped.add(Omitted::bonds);
        }
        if (charged) {
            dropped.add(Omitted::charges);
        }
        if (isotopes) {
            dropped.add(Omitted::isotopes);
        }
        const F05Text f05 = write_f05(out);
        if (!f05.ok()) {
            obErrorLog.ThrowError("f05", f05.error, obError);
            return false;
        }
        if (!dropped.empty()) {
            obErrorLog.ThrowError("f05", dropped.warning(), obWarning);
        }
        // A molecule from a line notation has every atom at the origin.
        if (molecule->GetDimension() == 0) {
            obErrorLog.ThrowError(
                "f05", "the molecule has no coordinates: every atom is at the origin (--gen3d makes them)",
                obWarning);
        } else if (molecule->GetDimension() == 2) {
            obErrorLog.ThrowError(
                "f05", "the molecule's coordinates are flat (2D): every z is 0 (--gen3d makes them 3D)",
                obWarning);
        }
        // Flushed here, so that a failure is told: Open Babel closes the
        // stream unchecked, and a cut F05 would pass for a whole one.
        std::ostream& stream = *conversion->GetOutStream();
        crd2f01::os::forget_last_error();
        stream << f05.bytes;
        stream.flush();
        if (!stream) {
            std::string why = "writing the F05 failed";
            if (const crd2f01::SystemError error = crd2f01::os::last_error();
                error != crd2f01::SystemError::none) {
                why.append(": ").append(crd2f01::os::system_text(error).view());
            }
            obErrorLog.ThrowError("f05", why, obError);
            return false;
        }
        return true;
    }
};

class F01Format : public OBMoleculeFormat {
public:
    F01Format() { OBConversion::RegisterFormat("f01", this); }

    const char* Description() override
    {
        return "crd2f01 F01.F05 result table (coordinates in angstrom)\n"
               "Read Options e.g. -ab\n"
               "  b  no bonds\n"
               "  s  no bond orders\n\n";
    }
    unsigned int Flags() override { return NOTWRITABLE | READBINARY; }

    bool ReadMolecule(OBBase* base, OBConversion* conversion) override
    {
        return read_molecule(base, conversion, "f01");
    }
};

F05Format the_f05_format;
F01Format the_f01_format;

} // namespace
} // namespace OpenBabel
