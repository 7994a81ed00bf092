// Both number conversions against a plain transcription of their
// algorithms in the x87 80-bit format, on a million random cases each.
#include "crd2f01/numbers/number_read.hpp"
#include "crd2f01/numbers/number_write.hpp"
#include "tests/numbers/field_cases.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace crd2f01 {
namespace {

using namespace field_cases;

#if LDBL_MANT_DIG == 64

// The comparison needs a long double with a 64-bit significand, so these tests are compiled only
// where the platform has one.
constexpr int CASES = 1000000;

// ---- reading -------------------------------------------------------------

TEST(Differential, ExponentFieldAgreesWithTheX87Transcription)
{
    // The fixed seed gives the same numbers on every run, so a reported mismatch can be produced
    // again.
    std::mt19937_64 rng(5291772);
    int mismatches = 0;
    // Ten mismatches end the loop, which keeps a broken conversion from printing up to a million
    // failures.
    for (int i = 0; i < CASES && mismatches < 10; ++i) {
        // One field in three comes from the aligned generator and the rest from the general one.
        const GeneratedField g = i % 3 == 0 ? generate_aligned_field(rng) : generate_field(rng);
        const RealField expected = oracle_read(g);
        const RealField got = read_exponent_field(g.text, g.decimals);
        // The bits are compared rather than the values, because == takes 0.0 and -0.0 as equal and
        // a NaN as different from itself.
        const bool same = got.error == expected.error && std::bit_cast<std::uint64_t>(got.value) ==
                                                             std::bit_cast<std::uint64_t>(expected.value);
        if (!same) {
            ++mismatches;
            ADD_FAILURE() << '"' << g.text << "\" decimals " << g.decimals << std::hexfloat << ": got "
                          << got.value << " error " << int(got.error) << ", expected " << expected.value
                          << " error " << int(expected.error);
        }
    }
}

// ---- writing -------------------------------------------------------------

TEST(Differential, FixedPointFieldAgreesWithTheX87Transcription)
{
    std::mt19937_64 rng(188732910);
    // The exponent is what is spread evenly, so tiny values come up as often as large ones. The
    // sizes run from 1e-12 to 1e5, past what ten columns can hold.
    std::uniform_real_distribution<double> log_size(-12.0, 5.0);
    int mismatches = 0;
    for (int i = 0; i < CASES && mismatches < 10; ++i) {
        double x = 0;
        // The three kinds take turns: any size, exact ties such as 1/64 = 0.015625, and values at
        // or beside a halfway point, where a small error in scaling would change the last digit.
        if (i % 3 == 0) {
            x = std::pow(10.0, log_size(rng));
        } else if (i % 3 == 1) {
            // Odd multiples of 1/64 end in ...5 at the sixth decimal: exact ties.
            x = static_cast<double>(2 * (rng() % 300000) + 1) / 64.0;
        } else {
            // Near a 5-decimal halfway point, within a few units in the last place.
            const double halfway = (static_cast<double>(rng() % 1000000000) + 0.5) * 1e-5 /
                                   std::pow(10.0, static_cast<double>(rng() % 6));
            x = halfway;
            // The step is from -3 to 3 and is counted down to zero. Positive steps move x up by
            // one double each and negative ones move it towards zero; 0 leaves the halfway value
            // itself.
            for (int step = static_cast<int>(rng() % 7) - 3; step != 0; step += step > 0 ? -1 : 1) {
                x = std::nextafter(x, step > 0 ? INFINITY : 0.0);
            }
        }
        // Negative values have one column less for digits, so they reach the asterisks sooner.
        if (rng() & 1) {
            x = -x;
        }
        std::string got(10, '?');
        write_fixed_field(x, 5, got);
        // The oracle gets the width of 10 and the five decimals used for the call above; the two
        // must be changed together.
        const std::string expected = oracle_fixed(x, 10, 5);
        if (got != expected) {
            ++mismatches;
            ADD_FAILURE() << std::hexfloat << x << std::defaultfloat << " (" << x << "): got \"" << got
                          << "\", expected \"" << expected << '"';
        }
    }
}

#else

// Without the format the run reports a skipped test, so the missing comparison can be seen in the
// results.
TEST(Differential, NeedsTheX87Format)
{
    GTEST_SKIP() << "long double is not the x87 80-bit format here; the table tests still run";
}

#endif

} // namespace
} // namespace crd2f01
