// An F05 made by the exact writer, converted by crd2f01, gives back each
// coordinate as the 5-decimal text crd2f01's own writer gives for the
// input value: a value already at five decimals comes back unchanged.
#include "crd2f01/conversion/result_file.hpp"
#include "crd2f01/interchange/f05_writer.hpp"
#include "crd2f01/numbers/number_write.hpp"
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

namespace crd2f01::testing {
namespace {

using interchange::Molecule;
using interchange::MoleculeAtom;

// Gives the expected text from the same number writer the program uses. The tests that call it
// therefore check that a value survives the trip through F05, not that the rounding itself is
// right.
std::string fixed_text(double value)
{
    std::string text(static_cast<std::size_t>(COORDINATE_WIDTH), ' ');
    write_fixed_field(value, COORDINATE_DECIMALS, text);
    return text;
}

// Converts the values three to an atom with crd2f01 and returns the
// coordinate texts of its table, in the same order.
std::vector<std::string> through_crd2f01(const std::vector<double>& values)
{
    Molecule molecule;
    // The number of values must be a multiple of three, or the last atom would read past the end
    // of the vector. Callers pad their list or use 999 * 3 values, as 999 atoms are the most a
    // block holds.
    for (std::size_t i = 0; i < values.size(); i += 3) {
        molecule.atoms.push_back({6, values[i], values[i + 1], values[i + 2], std::nullopt});
    }
    const interchange::F05Text f05 = interchange::write_f05(molecule);
    EXPECT_TRUE(f05.ok()) << f05.error;
    ScratchDirectory dir;
    dir.write("F05", f05.bytes);
    const ProgramRun run = run_program(dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    std::vector<std::string> texts;
    std::istringstream table(dir.read("F01.F05"));
    std::string row;
    std::getline(table, row); // the table header
    // Stops after one row per atom, which keeps the fixed lines below the table out of the texts.
    for (std::size_t k = 0; k < molecule.atoms.size() && std::getline(table, row); ++k) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            // The first 10 characters hold the atomic number and NEQ, so X starts at 10, Y at 20
            // and Z at 30.
            texts.push_back(row.substr(10 + 10 * axis, 10));
        }
    }
    return texts;
}

void expect_each_as_written(const std::vector<double>& values, const std::vector<std::string>& wanted,
                            const char* what)
{
    const std::vector<std::string> got = through_crd2f01(values);
    ASSERT_EQ(got.size(), values.size()) << what;
    int wrong = 0;
    // Ten mismatches are enough to show a pattern; a systematic error would otherwise print
    // thousands.
    for (std::size_t i = 0; i < values.size() && wrong < 10; ++i) {
        if (got[i] != wanted[i]) {
            ++wrong;
            // Hexfloat shows the exact double. Neighbours such as tie and its nextafter values
            // would look alike in short decimal form.
            ADD_FAILURE() << what << ": " << std::hexfloat << values[i] << " came back as '" << got[i]
                          << "', not '" << wanted[i] << "'";
        }
    }
}

// The list gathers signed zeros, values around half of the last decimal (5e-6) and the widest
// numbers that fit 10 characters. 9999.999994 still rounds down to 9999.99999, while a little more
// would need an eleventh character.
TEST(RoundTrip, AwkwardValuesComeBackAsTheirOwnText)
{
    const double tie = 1.234565; // next to a 5-decimal rounding boundary
    std::vector<double> values = {
        0.0,
        -0.0,
        1e-7,
        -1e-7,
        5e-6,
        -5e-6,
        4.9999e-6,
        -4.9999e-6,
        tie,
        std::nextafter(tie, 0.0),
        std::nextafter(tie, 10.0),
        9999.99999,
        -999.99999,
        9999.999994,
        -999.999994,
        1234.567885,
        -0.000015,
        0.52917718887329101562,
        1e-12,
        0.99999999,
        5000.000005,
        -0.5,
        0.000004999999,
        123.456785,
    };
    // The 24 values above already fill eight atoms, so this adds nothing until the list changes
    // length.
    while (values.size() % 3 != 0) {
        values.push_back(0.25);
    }
    std::vector<std::string> wanted;
    for (const double v : values) {
        wanted.push_back(fixed_text(v));
    }
    expect_each_as_written(values, wanted, "awkward");
}

// The expected text is built from an integer count of 0.00001 units, so this test does not lean on
// the program's own number writer.
TEST(RoundTrip, FiveDecimalInputsComeBackUnchanged)
{
    std::mt19937_64 random(20261224);
    std::uniform_int_distribution<long long> units(-99'999'999, 999'999'999); // -999.99999 to 9999.99999
    for (int run = 0; run < 3; ++run) {
        std::vector<double> values;
        std::vector<std::string> wanted;
        for (int i = 0; i < 999 * 3; ++i) {
            // Small magnitudes as often as large ones.
            const long long scale = std::array{1LL, 100LL, 10'000LL, 1'000'000LL}[i % 4];
            // Division by up to 1,000,000 leaves at most three digits, which gives values below
            // 0.01.
            const long long n = units(random) / scale;
            char text[32];
            // The sign is printed apart because integer division loses it: n = -12345 has the
            // whole part 0 and must give -0.12345.
            std::snprintf(text, sizeof text, "%s%lld.%05lld", n < 0 ? "-" : "", std::llabs(n) / 100000,
                          std::llabs(n) % 100000);
            values.push_back(std::strtod(text, nullptr));
            const std::string shown = n == 0 ? "0.00000" : text;
            // Right-aligned in 10 characters. The range of units allows no longer text, so the
            // padding count cannot go below zero.
            wanted.push_back(std::string(10 - shown.size(), ' ') + shown);
        }
        expect_each_as_written(values, wanted, "five decimals");
    }
}

TEST(RoundTrip, AnyInputComesBackAsItsOwnFiveDecimalText)
{
    std::mt19937_64 random(1224);
    std::uniform_real_distribution<double> wide(-999.99999, 9999.99999);
    std::uniform_real_distribution<double> exponent(-12.0, 3.0);
    for (int run = 0; run < 3; ++run) {
        std::vector<double> values;
        std::vector<std::string> wanted;
        for (int i = 0; i < 999 * 3; ++i) {
            const double v =
                i % 2 == 0 ? wide(random) : std::pow(10.0, exponent(random)) * (i % 4 == 1 ? -1 : 1);
            values.push_back(v);
            wanted.push_back(fixed_text(v));
        }
        expect_each_as_written(values, wanted, "random");
    }
}

} // namespace
} // namespace crd2f01::testing
