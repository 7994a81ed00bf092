// The F05 writer lays out the records crd2f01 reads, and refuses before
// writing anything what the fields cannot hold.
#include "crd2f01/interchange/f05_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace crd2f01::interchange {
namespace {

// Every atom gets atomic number 6 and no NEQ, which leaves the numbering to the writer. For counts
// from 1 to 999 the molecule is one the writer accepts, so a test can spoil a single value of it.
Molecule with_atoms(std::size_t count)
{
    Molecule m;
    for (std::size_t k = 0; k < count; ++k) {
        m.atoms.push_back({6, 0.1 * static_cast<double>(k), -1.5, 2.25, std::nullopt});
    }
    return m;
}

// Only the line feed is taken off, so a CR would stay at the end of its line. A line feed at the
// very end adds no empty line, which keeps the line count equal to the record count.
std::vector<std::string> lines_of(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(F05Writer, LaysOutTheRecordsCrd2f01Reads)
{
    // An atomic-number record holds eight numbers, so the ninth atom forces a second record.
    Molecule m = with_atoms(9);
    m.header[0] = " nine carbons";
    const F05Text f05 = write_f05(m);
    ASSERT_TRUE(f05.ok()) << f05.error;
    const std::vector<std::string> lines = lines_of(f05.bytes);
    // Four headers, two atomic-number records, one record after them, nine coordinate records and
    // the closing one make 17. The first coordinate record is therefore at index 7.
    ASSERT_EQ(lines.size(), 4u + 2u + 1u + 9u + 1u);
    EXPECT_EQ(lines[0], " nine carbons");
    EXPECT_EQ(lines[4], "       6         6         6         6         6         6         6         6");
    EXPECT_EQ(lines[5], "       6");
    const std::string& marker = lines[7];
    ASSERT_EQ(marker.size(), 65u);
    // Each coordinate takes twenty columns with its D in the seventeenth, so the three stand
    // twenty apart. Five columns of NEQ follow, which puts its last digit in column 65, at index
    // 64.
    for (const std::size_t column : {17u, 37u, 57u}) {
        EXPECT_EQ(marker[column - 1], 'D') << column;
    }
    EXPECT_EQ(marker[64], '1');
    EXPECT_EQ(lines[8].substr(60), "    2"); // NEQ: the atom's place
    EXPECT_EQ(lines.back(), "    0.0000000000D+00    0.0000000000D+00    0.0000000000D+00    0");
    EXPECT_EQ(f05.bytes.find('\r'), std::string::npos);

    m.crlf = true;
    const std::string crlf = write_f05(m).bytes;
    // The header has 13 characters, and CR LF brings the record to 15.
    EXPECT_EQ(crlf.substr(0, 15), " nine carbons\r\n");
    // The text written without the flag held no CR at all, so equal counts here show one added for
    // each line feed.
    EXPECT_EQ(std::count(crlf.begin(), crlf.end(), '\n'), std::count(crlf.begin(), crlf.end(), '\r'));
}

TEST(F05Writer, RefusesWhatTheFieldsCannotHold)
{
    struct Case {
        const char* what;
        Molecule molecule;
        std::string error; // the start of the reason
    };
    // The change is made to a copy of an otherwise acceptable molecule, so a refusal can only come
    // from that change. Being generic, the parameter takes each case's own lambda.
    const auto changed = [](std::size_t count, auto change) {
        Molecule m = with_atoms(count);
        change(m);
        return m;
    };
    // The numbers stand one past the ends of their ranges: -100 and 1000 for the atomic number,
    // -1000 and 10000 for NEQ. NEQ 0 would fit its columns but is the value of the closing record,
    // so an atom can't have it.
    const Case cases[] = {
        {"no atoms", with_atoms(0), "no atoms"},
        {"1000 atoms", with_atoms(1000), "too many atoms: 1000"},
        {"atomic number 1000", changed(2, [](Molecule& m) { m.atoms[1].atomic_number = 1000; }),
         "atom 2: atomic number 1000 does not fit its 3 columns (-99 to 999)"},
        {"atomic number -100", changed(1, [](Molecule& m) { m.atoms[0].atomic_number = -100; }),
         "atom 1: atomic number -100 does not fit its 3 columns (-99 to 999)"},
        {"NEQ 0", changed(2, [](Molecule& m) { m.atoms[1].neq = 0; }), "atom 2: NEQ 0 would end"},
        {"NEQ 10000", changed(2, [](Molecule& m) { m.atoms[1].neq = 10000; }),
         "atom 2: NEQ 10000 does not fit its 4 columns (-999 to 9999)"},
        {"NEQ -1000", changed(2, [](Molecule& m) { m.atoms[1].neq = -1000; }),
         "atom 2: NEQ -1000 does not fit its 4 columns (-999 to 9999)"},
        {"a first NEQ that is no marker", changed(1, [](Molecule& m) { m.atoms[0].neq = 2; }),
         "atom 1: NEQ 2 does not end in the digit 1, which marks the first coordinate record"},
        {"a first NEQ of 10", changed(1, [](Molecule& m) { m.atoms[0].neq = 10; }),
         "atom 1: NEQ 10 does not end in the digit 1"},
        {"x of 10000 angstrom", changed(1, [](Molecule& m) { m.atoms[0].x = 10000.0; }),
         "atom 1: a coordinate outside -999.99999 to 9999.99999 angstrom"},
        {"z of -1000 angstrom", changed(1, [](Molecule& m) { m.atoms[0].z = -1000.0; }),
         "atom 1: a coordinate"},
        {"a y that is not a number", changed(1, [](Molecule& m) { m.atoms[0].y = std::nan(""); }),
         "atom 1: a coordinate"},
        {"an infinite z", changed(1, [](Molecule& m) { m.atoms[0].z = -HUGE_VAL; }), "atom 1: a coordinate"},
        {"a header with a line end", changed(1, [](Molecule& m) { m.header[2] = "a\nb"; }),
         "header record 3 holds a line end"},
        {"a header that passes the marker test",
         changed(1,
                 [](Molecule& m) {
                     // After 16 blanks the first D is in column 17. Nineteen blanks before each
                     // further D put them in columns 37 and 57, and seven more put the 1 in column
                     // 65, just where a marker record has them.
                     m.header[0] = std::string(16, ' ') + "D" + std::string(19, ' ') + "D" +
                                   std::string(19, ' ') + "D" + std::string(7, ' ') + "1";
                 }),
         "header record 1 would be taken for the marker record"},
    };
    for (const Case& c : cases) {
        const F05Text f05 = write_f05(c.molecule);
        EXPECT_FALSE(f05.ok()) << c.what;
        // A refusal leaves no partial text behind that a caller might save.
        EXPECT_EQ(f05.bytes, "") << c.what;
        // Only as many characters as the case gives are compared, so a case can leave out the end
        // of a long reason.
        EXPECT_EQ(f05.error.substr(0, c.error.size()), c.error) << c.what << ": " << f05.error;
    }
    // These are the accepted neighbours of refused cases: 999 atoms is the largest count that
    // passes, and a first NEQ of -11 ends in the digit 1.
    EXPECT_TRUE(write_f05(with_atoms(999)).ok());
    EXPECT_TRUE(write_f05(changed(1, [](Molecule& m) { m.atoms[0].neq = -11; })).ok());
}

} // namespace
} // namespace crd2f01::interchange
