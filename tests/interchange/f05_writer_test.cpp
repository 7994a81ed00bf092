// The F05 writer lays out the records crd2f01 reads, and refuses before
// writing anything what the fields cannot hold.
#include "crd2f01/interchange/f05_writer.hpp"
#include "tests/interchange/bohr_field_oracle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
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

// A title is fitted to what write_f05 takes, never refused: cut at one
// record or a line end (not inside a UTF-8 character), left out when it
// would pass the marker test, each told.
TEST(F05Writer, FitsATitleIntoTheFirstHeaderRecord)
{
    const std::string marker = std::string(16, ' ') + "D" + std::string(19, ' ') + "D" +
                               std::string(19, ' ') + "D" + std::string(7, ' ') + "1";
    const std::string cut = "the title's part past one record";
    const std::string dropped = "the title, which crd2f01 would take for the marker record";
    struct Case {
        std::string record, fitted, told;
    };
    const Case cases[] = {
        {" water", " water", ""},
        {"", "", ""},
        {std::string(1024, 'x'), std::string(1024, 'x'), ""},
        {std::string(1025, 'x'), std::string(1024, 'x'), cut},
        {" " + std::string(1022, 'x') + "\xC3\xA9", " " + std::string(1022, 'x'), cut},
        {" " + std::string(1021, 'x') + "\xC3\xA9", " " + std::string(1021, 'x') + "\xC3\xA9", ""},
        {" " + std::string(1021, 'x') + "\xE2\x82\xAC", " " + std::string(1021, 'x'), cut},
        {" " + std::string(1020, 'x') + "\xF0\x9F\x98\x80", " " + std::string(1020, 'x'), cut},
        {" " + std::string(1019, 'x') + "\xF0\x9F\x98\x80!",
         " " + std::string(1019, 'x') + "\xF0\x9F\x98\x80", cut},
        // No UTF-8: continuation bytes alone are cut at the record's end.
        {std::string(1100, '\x80'), std::string(1024, '\x80'), cut},
        {"\xC3" + std::string(1100, '\xA9'), "\xC3" + std::string(1023, '\xA9'), cut},
        {" ab\ncd", " ab", cut},
        {" ab\r\n", " ab", cut},
        {" ab\x1A", " ab", cut},
        {marker, "", dropped},
        {marker + std::string(2000, ' '), "", cut + ", " + dropped},
        {marker.substr(1), marker.substr(1), ""},
    };
    for (const Case& c : cases) {
        LeftOut left_out;
        const std::string fitted = fit_title(c.record, left_out);
        const std::string what = c.record.substr(0, 20);
        EXPECT_EQ(fitted, c.fitted) << what;
        EXPECT_EQ(left_out.warning(), c.told.empty() ? "" : "what an F05 cannot hold is left out: " + c.told)
            << what;
        Molecule m = with_atoms(1);
        m.header[0] = fitted;
        EXPECT_TRUE(write_f05(m).ok()) << what;
    }
}

// What is left out is named in the list's order, whatever the order it is
// found in, each kind once with its details together.
TEST(F05Writer, TellsWhatIsLeftOutInTheListsOrder)
{
    LeftOut left_out;
    EXPECT_TRUE(left_out.empty());
    EXPECT_EQ(left_out.warning(), "");
    left_out.add(Omitted::calculator_results, "energy");
    left_out.add(Omitted::per_atom_values, "forces");
    left_out.add(Omitted::unit_cell);
    left_out.add(Omitted::per_atom_values, "q");
    left_out.add(Omitted::unit_cell);
    EXPECT_FALSE(left_out.empty());
    EXPECT_EQ(left_out.warning(), "what an F05 cannot hold is left out: the unit cell, the per-atom values "
                                  "(forces, q), the calculator's results (energy)");
}

// The writer's search (the nearest text by scaling in integers, each
// neighbour tested in place, the test skipped far from a midpoint well
// inside the range) against the search as it first stood, on values of
// every kind: anywhere in the range, at five decimals, near a five-decimal
// midpoint, near the ends of the range and of the part taken without a
// test, tiny, beyond it; whether a value fits, as the first search found a
// text or none; and the nearest text alone over the whole span of
// magnitudes, with the exact ties that the scaling leaves to the exact
// conversion.
TEST(F05Writer, SearchGivesTheTextsTheFirstSearchGave)
{
    std::mt19937_64 random(40);
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    const auto ulps = [&](double x, int most) {
        const int n = std::uniform_int_distribution<int>(-most, most)(random);
        for (int i = 0; i < std::abs(n); ++i) {
            x = std::nextafter(x, n < 0 ? -HUGE_VAL : HUGE_VAL);
        }
        return x;
    };
    std::vector<double> angstrom = {0.0,        -0.0,         9999.99999, 9999.999994, 9999.999995,
                                    -999.99999, -999.999995,  1e-300,     -1e-300,     5e-6,
                                    -5e-6,      4.9999999e-6, 0.52918,    HUGE_VAL};
    for (int i = 0; i < 20000; ++i) {
        const auto hundred_thousandths =
            static_cast<double>(std::uniform_int_distribution<std::int64_t>(-99999999, 999999999)(random));
        angstrom.push_back(uniform(-1000.0, 10000.0));
        angstrom.push_back(hundred_thousandths / 1e5);
        angstrom.push_back(ulps((hundred_thousandths + 0.5) / 1e5, 3));
        // Near a midpoint by about as much as the text's tenth digit moves
        // the value that comes back: where the search may skip its test.
        const double midpoint = (hundred_thousandths + 0.5) / 1e5;
        angstrom.push_back(midpoint * (1.0 + uniform(-2e-9, 2e-9)));
        angstrom.push_back(ulps(uniform(-1.0, 1.0) * std::pow(10.0, uniform(-110.0, 0.0)), 0));
        if (i % 10 == 0) {
            angstrom.push_back(ulps(-999.99999, 4));
            angstrom.push_back(ulps(9999.99999, 4));
            angstrom.push_back(uniform(9999.99999, 10000.0));
            angstrom.push_back(uniform(-1000.0, -999.99999));
        }
    }
    std::size_t differ = 0;
    for (const double a : angstrom) {
        const std::optional<std::string> ours = bohr_field(a);
        const std::optional<std::string> first = oracle::bohr_field(a);
        if ((ours != first || fits_bohr_field(a) != first.has_value()) && ++differ <= 10) {
            ADD_FAILURE() << "angstrom " << std::hexfloat << a << ": " << ours.value_or("none") << " against "
                          << first.value_or("none") << ", fits: " << fits_bohr_field(a);
        }
    }
    // Magnitudes the writer formats, up to the largest whose text keeps two
    // exponent digits: the writer refuses a larger one before it searches.
    std::vector<double> bohr = {1e10,   9999999999.5, 9999999999.49, 999999999.95,  1e-99, 9.9999999995e-101,
                                1e-100, 1e-101,       4.9e-324,      9.999999999e98};
    for (int i = 0; i < 20000; ++i) {
        // Random bits over the magnitudes the writer meets and beyond.
        const double x =
            uniform(1.0, 10.0) * std::pow(10.0, std::uniform_int_distribution<int>(-125, 15)(random));
        bohr.push_back(i % 2 == 0 ? x : -x);
        bohr.push_back(ulps(x, 2));
        // Exact ties between two ten-digit texts: eleven digits ending in 5,
        // halved until they hold a fraction.
        const auto tie =
            static_cast<double>(std::uniform_int_distribution<std::int64_t>(1000000000, 9999999999)(random)) +
            0.5;
        bohr.push_back(std::ldexp(tie, -std::uniform_int_distribution<int>(0, 3)(random)));
        // Exact ties at smaller magnitudes: q / 2^(k+1) x 10^k = q x 5^k / 2
        // lies halfway between two ten-digit integers for an odd q.
        const int k = std::uniform_int_distribution<int>(1, 13)(random);
        const double five = std::pow(5.0, k);
        const auto q = static_cast<std::int64_t>(uniform(2e9 / five, 2e10 / five)) | 1;
        bohr.push_back(std::ldexp(static_cast<double>(q), -(k + 1)));
    }
    for (const double b : bohr) {
        const std::string ours = nearest_bohr_field(b);
        const std::string first = oracle::nearest_bohr_field(b);
        if (ours != first && ++differ <= 10) {
            ADD_FAILURE() << "bohr " << std::hexfloat << b << ": " << ours << " against " << first;
        }
    }
    EXPECT_EQ(differ, 0u);
}

} // namespace
} // namespace crd2f01::interchange
