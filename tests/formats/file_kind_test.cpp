// What a source without a marker record looks like, from its first
// records, and the command the hint gives for it.
#include "crd2f01/formats/file_kind.hpp"

#include "crd2f01/formats/f01.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace crd2f01 {
namespace {

// The hint for `bytes` read as the run frames records (a line end LF or
// CR LF), or "" when the kind is unknown or one the program reads.
std::string hint(std::string_view name, std::string_view bytes, Reads reads = Reads::f05,
                 SourceName named = SourceName::file)
{
    FileKindTest test;
    for (bool more = !bytes.empty(); more;) {
        const std::size_t end = bytes.find('\n');
        std::string_view record = bytes.substr(0, end);
        if (end != std::string_view::npos && record.ends_with('\r')) {
            record.remove_suffix(1);
        }
        more = test.take(record) && end != std::string_view::npos && end + 1 < bytes.size();
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    Diagnostic line;
    if (!tell_file_kind(line, test.kind(), name, reads, named)) {
        return "";
    }
    return std::string(line.line());
}

const std::string LOOKS = ": this looks like ";
const std::string MAKE = ", not an F05; make an F05 of it with: ";

TEST(FileKind, EachKindPeopleGiveInsteadOfAnF05GetsItsCommand)
{
    const std::string water_atoms = "O 0.0 0.0 0.119\nH 0.0 0.763 -0.477\nH 0.0 -0.763 -0.477\n";
    const std::string pdb_atom =
        "ATOM      1  O   HOH     1       0.000   0.000   0.119  1.00  0.00           O\n";
    const std::string molfile = "water\n OpenBabel\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n"
                                "    0.0000    0.0000    0.1190 O   0  0\n";
    const std::string table = std::string(TABLE_HEADER) + "\r\n    8    1   0.00000   0.00000   0.11926\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::string hint; // after "crd2f01: NAME: this looks like "
    };
    const Case cases[] = {
        {"water.xyz", "3\nwater\n" + water_atoms, "an XYZ file" + MAKE + "xyz2f05 water.xyz water.f05"},
        {"water.xyz", "3\r\nwater\r\nO 0 0 0.1\r\n", "an XYZ file" + MAKE + "xyz2f05 water.xyz water.f05"},
        {"w.extxyz", "3\nLattice=\"9 0 0 0 9 0 0 0 9\" Properties=species:S:1:pos:R:3\n" + water_atoms,
         "an extended XYZ file" + MAKE + "xyz2f05 w.extxyz w.f05"},
        {"list.txt", water_atoms, "a list of \"element x y z\" lines" + MAKE + "xyz2f05 list.txt list.f05"},
        {"x.pdb", "COMPND    WATER\nAUTHOR    GENERATED\n" + pdb_atom + "END\n",
         "a PDB file" + MAKE + "obabel x.pdb -O x.f05"},
        {"F05", "HETATM    1  O   HOH     1       0.000   0.000   0.119  1.00  0.00           O\n",
         "a PDB file" + MAKE + "obabel -ipdb F05 -O F05.f05"},
        {"w.mol", molfile, "an SDF or MOL file" + MAKE + "obabel w.mol -O w.f05"},
        {"w.sdf", molfile + "M  END\n$$$$\n", "an SDF or MOL file" + MAKE + "obabel w.sdf -O w.f05"},
        {"dir/w.cif", "# made by hand\n\ndata_water\nloop_\n_atom_site_label\n",
         "a CIF file" + MAKE + "obabel dir/w.cif -O dir/w.f05"},
        {"w.f01", table, "an F01.F05 table (what crd2f01 writes)" + MAKE + "obabel w.f01 -O w.f05"},
        // Never the source itself as the F05, in any letter case.
        {"F01.F05", table,
         "an F01.F05 table (what crd2f01 writes)" + MAKE + "obabel -if01 F01.F05 -O F01.F05.f05"},
        {"water.F05", "3\nwater\n" + water_atoms, "an XYZ file" + MAKE + "xyz2f05 water.F05 water.F05.f05"},
        // The names as words of a shell's command line.
        {"my water.xyz", "1\n\nO 0 0 0\n", "an XYZ file" + MAKE + "xyz2f05 'my water.xyz' 'my water.f05'"},
        {"it's.xyz", "1\n\nO 0 0 0\n", "an XYZ file" + MAKE + "xyz2f05 'it'\\''s.xyz' 'it'\\''s.f05'"},
        {"-w.xyz", "1\n\nO 0 0 0\n", "an XYZ file" + MAKE + "xyz2f05 ./-w.xyz ./-w.f05"},
        {".xyz", "1\n\nO 0 0 0\n", "an XYZ file" + MAKE + "xyz2f05 .xyz .xyz.f05"},
        {"standard input", "1\n\nO 0 0 0\n", "an XYZ file" + MAKE + "xyz2f05 - molecule.f05"},
        {"standard input", pdb_atom, "a PDB file" + MAKE + "obabel -ipdb -O molecule.f05"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hint(c.name, c.bytes), "crd2f01: " + std::string(c.name) + LOOKS + c.hint + "\n")
            << c.name << ": " << c.bytes;
    }
}

// A name with bytes the line shows as escapes (\", \\, \n, \xc3) is given
// in $'...', where bash and zsh read those escapes back as the bytes.
TEST(FileKind, ANameWithEscapedBytesIsGivenInTheShellsEscapeQuotes)
{
    const struct {
        std::string_view name;
        std::string_view command;
    } cases[] = {
        {"\xc3\xbc'\n.xyz", "xyz2f05 $'\\xc3\\xbc\\'\\n.xyz' $'\\xc3\\xbc\\'\\n.f05'"},
        {"a\"b\\c.xyz", "xyz2f05 $'a\\\"b\\\\c.xyz' $'a\\\"b\\\\c.f05'"},
        {"\ttab.pdb", "obabel $'\\ttab.pdb' -O $'\\ttab.f05'"},
    };
    for (const auto& c : cases) {
        const std::string bytes = c.name.ends_with(".pdb")
                                      ? "ATOM      1  O   HOH A   1       0.000   0.000   0.119  "
                                        "1.00  0.00           O\n"
                                      : "1\n\nO 0 0 0\n";
        const std::string line = hint(c.name, bytes);
        EXPECT_TRUE(line.ends_with(std::string(c.command) + "\n")) << line;
    }
}

TEST(FileKind, AnF05AndFilesOfNoKnownKindGetNoHint)
{
    const std::string cases[] = {
        // An F05 whose coordinate records have their D one column off.
        " water H2O\n comment\n \n \n       8         1         1\n"
        " cartesian coordinates (bohr)                                       neq\n"
        "    0.0000000000D+00     0.0000000000D+00    0.2253725265D+00    1\n"
        "    0.0000000000D+00    0.0000000000D+00    0.0000000000D+00    0\n",
        // Titles that begin as other kinds' first lines do.
        "3\nthree atoms, but no atom lines\nnot an atom\n",
        "H 1.0 2.0 3.0\n",                                  // a lone atom line is a title as well
        "O 0 0 0\nH 0 0 x\n",                               // not a number
        "1\nwater\nO 0.0D+00 0 0.119\n",                    // a D exponent, which xyz2f05 refuses
        "Carbon 0 0 0\nO 1 1 1\n",                          // no element symbol
        "ATOM      1  O   HOH     1       0.000   0.000\n", // the line ends before z
        "\n# data_ in a comment\nsomething\ndata_late\n",
        "   3  2  0  0  0  0  0  0  0  0999 V2000\n", // a counts line not in record 4
        std::string(TABLE_HEADER.substr(1)) + "\n",   // the header shifted
    };
    for (const std::string& bytes : cases) {
        EXPECT_EQ(hint("F05", bytes), "") << bytes;
    }
}

const std::string WATER_F05 = " water H2O\n comment\n \n \n       8         1         1\n"
                              " cartesian coordinates (bohr)                                       neq\n"
                              "    0.0000000000D+00    0.0000000000D+00    0.2253725265D+00    1\n"
                              "    0.0000000000D+00    0.1442312738D+01   -0.9014882161D+00    2\n"
                              "    0.0000000000D+00   -0.1442312738D+01   -0.9014882161D+00    3\n"
                              "    0.0000000000D+00    0.0000000000D+00    0.0000000000D+00    0\n";

// xyz2f05 is told of the other kinds, and that an F05 is converted as it
// is; of its own kinds, whose refusal names the line at fault, nothing.
TEST(FileKind, XyzTwoFiveIsToldOfTheKindsItDoesNotRead)
{
    const std::string pdb_atom =
        "HETATM    1  O   HOH     1       0.000   0.000   0.119  1.00  0.00           O\n";
    const std::string not_xyz = ", not an XYZ; make an F05 of it with: ";
    const std::string as_it_is = "an F05 already, not an XYZ; crd2f01 converts it as it is: crd2f01 ";
    const struct {
        const char* name;
        std::string bytes;
        std::string hint; // after "crd2f01: NAME: this looks like ", or none
    } cases[] = {
        {"water.f05", WATER_F05, as_it_is + "water.f05"},
        {"standard input", WATER_F05, as_it_is + "-"},
        {"-w.f05", WATER_F05, as_it_is + "./-w.f05"},
        {"m.pdb", pdb_atom, "a PDB file" + not_xyz + "obabel m.pdb -O m.f05"},
        {"w.mol", "water\n OpenBabel\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n",
         "an SDF or MOL file" + not_xyz + "obabel w.mol -O w.f05"},
        {"w.cif", "data_water\n", "a CIF file" + not_xyz + "obabel w.cif -O w.f05"},
        {"F01.F05", std::string(TABLE_HEADER) + "\r\n",
         "an F01.F05 table (what crd2f01 writes)" + not_xyz + "obabel -if01 F01.F05 -O F01.F05.f05"},
        {"w.xyz", "3\nwater\nO 0 0 0.119\nH 0 0.763 -0.477\nH 0 -0.763 z\n", ""},
        {"w.extxyz", "1\nProperties=species:S:1:pos:R:3\nO 0 0\n", ""},
        {"list.txt", "O 0 0 0.119\nH 0 0.763 -0.477\n", ""},
        // A title that crd2f01 would take for the marker record is no F05.
        {"t.xyz", "1\n               D                   D                   D       1\nO 0 0\n", ""},
    };
    for (const auto& c : cases) {
        const std::string expected =
            c.hint.empty() ? "" : "crd2f01: " + std::string(c.name) + LOOKS + c.hint + "\n";
        EXPECT_EQ(hint(c.name, c.bytes, Reads::xyz), expected) << c.name;
    }
    // crd2f01 asks only when it found no marker, and is never told to run itself.
    EXPECT_EQ(hint("water.f05", WATER_F05), "");
}

// Bytes held in memory, which no file of the caller's holds: the tool that
// makes an F05 of them, and Open Babel's options, but no command naming a
// file, whatever the name the run gives them.
TEST(FileKind, HeldBytesAreToldTheToolWithoutACommandOnAFile)
{
    const std::string atoms = "O 0 0 0.119\nH 0 0.763 -0.477\n";
    const std::string molfile = "water\n\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n";
    const std::string table = std::string(TABLE_HEADER) + "\n";
    const struct {
        std::string bytes;
        std::string hint; // after "crd2f01: F05: this looks like "
    } cases[] = {
        {"2\nwater\n" + atoms, "an XYZ file, not an F05; xyz2f05 makes an F05 of it"},
        {"2\nLattice=\"9 0 0 0 9 0 0 0 9\"\n" + atoms,
         "an extended XYZ file, not an F05; xyz2f05 makes an F05 of it"},
        {atoms, "a list of \"element x y z\" lines, not an F05; xyz2f05 makes an F05 of it"},
        {"ATOM      1  O   HOH     1       0.000   0.000   0.119\n",
         "a PDB file, not an F05; obabel makes an F05 of it (-ipdb -of05)"},
        {molfile, "an SDF or MOL file, not an F05; obabel makes an F05 of it (-isdf -of05)"},
        {"data_water\n", "a CIF file, not an F05; obabel makes an F05 of it (-icif -of05)"},
        {table,
         "an F01.F05 table (what crd2f01 writes), not an F05; obabel makes an F05 of it (-if01 -of05)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hint("F05", c.bytes, Reads::f05, SourceName::held_bytes),
                  "crd2f01: F05" + LOOKS + c.hint + "\n")
            << c.bytes;
        // Named by a file of the caller's, the same bytes get its command.
        EXPECT_NE(hint("F05", c.bytes).find(MAKE), std::string::npos) << c.bytes;
    }
    EXPECT_EQ(hint("F05", "no kind\n", Reads::f05, SourceName::held_bytes), "");
    // xyz2f05's hints likewise.
    EXPECT_EQ(hint("F05", WATER_F05, Reads::xyz, SourceName::held_bytes),
              "crd2f01: F05" + LOOKS + "an F05 already, not an XYZ; crd2f01 converts it as it is\n");
    EXPECT_EQ(hint("F05", "data_water\n", Reads::xyz, SourceName::held_bytes),
              "crd2f01: F05" + LOOKS + "a CIF file, not an XYZ; obabel makes an F05 of it (-icif -of05)\n");
}

// The marker is looked for as far as an F05 of 999 atoms has it, and as
// many records again as the other kinds are looked at: no farther.
TEST(FileKind, AnF05IsToldByAMarkerWithinTheRecordsItsAtomsTake)
{
    const std::string marker = "    0.0000000000D+00    0.0000000000D+00    0.2253725265D+00    1\n";
    std::string most = " title\n \n \n \n";
    for (int k = 0; k < MAX_ATOMIC_NUMBER_RECORDS; ++k) {
        most += "       6         6         6         6         6         6         6         6\n";
    }
    for (std::int64_t k = HEADER_RECORDS + MAX_ATOMIC_NUMBER_RECORDS + 1; k < F05_KIND_RECORDS; ++k) {
        most += " \n";
    }
    const std::string told = "crd2f01: big.f05" + LOOKS +
                             "an F05 already, not an XYZ; crd2f01 converts it as it is: crd2f01 big.f05\n";
    EXPECT_EQ(hint("big.f05", most + marker, Reads::xyz), told);
    EXPECT_EQ(hint("big.f05", most + " \n" + marker, Reads::xyz), "");
}

TEST(FileKind, ARecordPastTheOnesLookedAtDoesNotCount)
{
    std::string bytes;
    for (std::int64_t k = 1; k < FILE_KIND_RECORDS; ++k) {
        bytes += "REMARK\n";
    }
    const std::string atom = "ATOM      1  O   HOH     1       0.000   0.000   0.119\n";
    EXPECT_EQ(hint("x.pdb", bytes + atom),
              "crd2f01: x.pdb" + LOOKS + "a PDB file" + MAKE + "obabel x.pdb -O x.f05\n");
    EXPECT_EQ(hint("x.pdb", bytes + "REMARK\n" + atom), "");
}

} // namespace
} // namespace crd2f01
