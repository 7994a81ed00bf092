// A source of another kind than F05: after the run's own messages, one
// line on standard error says what it looks like and which command makes
// an F05 of it; standard output and the exit status stay the legacy ones.
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

namespace crd2f01::testing {
namespace {

TEST(Hint, AFileOfAnotherKindIsToldWhatMakesAnF05OfItAfterTheLegacyReports)
{
    const std::string not_found = "*** Data Not Found ***\r\n";
    const std::string legacy = not_found + "*** Read Error ***\r\n" + not_found;
    const std::string marker_rule = "(a marker record has D in columns 17, 37 and 57 and 1 in column 65)\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::string err;
        std::string out;
    };
    const Case cases[] = {
        {"water.xyz", "3\nwater\nO 0 0 0.119\nH 0 0.763 -0.477\nH 0 -0.763 -0.477\n",
         "crd2f01: water.xyz: no marker record among the 5 records searched " + marker_rule +
             "crd2f01: water.xyz: this looks like an XYZ file, not an F05; make an F05 of it with: "
             "xyz2f05 water.xyz water.f05\n"
             "crd2f01: water.xyz:5: columns 1-20: \"H 0 -0.763 -0.477\" is not a number\n",
         legacy},
        {"x.pdb",
         "COMPND    WATER\nHETATM    1  O   HOH     1       0.000   0.000   0.119  1.00  0.00           O\n",
         "crd2f01: x.pdb: no marker record among the 2 records searched " + marker_rule +
             "crd2f01: x.pdb: this looks like a PDB file, not an F05; make an F05 of it with: "
             "obabel x.pdb -O x.f05\n"
             "crd2f01: x.pdb:2: columns 1-20: \"HETATM    1  O   HOH\" is not a number\n",
         legacy},
        // An F05 whose first coordinate record has NEQ 2 in the marker's
        // column: no marker record, and no hint.
        {"nomark.f05",
         " water H2O\n comment\n \n \n       8         1         1\n"
         " cartesian coordinates (bohr)                                       neq\n"
         "    0.0000000000D+00    0.0000000000D+00    0.2253725265D+00    2\n"
         "    0.0000000000D+00    0.1442312738D+01   -0.9014882161D+00    2\n"
         "    0.0000000000D+00   -0.1442312738D+01   -0.9014882161D+00    3\n"
         "    0.0000000000D+00    0.0000000000D+00    0.0000000000D+00    0\n",
         "crd2f01: nomark.f05: no marker record among the 10 records searched " + marker_rule, not_found},
    };
    for (const Case& c : cases) {
        const ScratchDirectory dir;
        dir.write(c.name, c.bytes);
        dir.write("F01.F05", "older\n");
        // The legacy run writes a table of no atoms for the F05 (its block
        // is read from its last record, whose NEQ is 0); the others keep
        // an older result.
        RunOptions options;
        options.arguments = {c.name};
        const ProgramRun run = run_program(dir.path(), options);
        EXPECT_EQ(run.out, c.out) << c.name;
        EXPECT_EQ(own_lines(run.err), c.err) << c.name;
        EXPECT_EQ(run.exit_code, 1) << c.name;
        EXPECT_EQ(dir.read("F01.F05") == "older\n", c.out == legacy) << c.name;
    }
}

} // namespace
} // namespace crd2f01::testing
