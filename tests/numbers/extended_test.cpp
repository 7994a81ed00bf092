#include "crd2f01/numbers/extended.hpp"
#include "crd2f01/numbers/powers_of_ten.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace crd2f01 {
namespace {

// A little-endian big natural number, enough to hold 10^4096 exactly.
using Natural = std::vector<std::uint32_t>;

void multiply_small(Natural& n, std::uint32_t factor)
{
    std::uint64_t carry = 0;
    for (auto& limb : n) {
        const std::uint64_t p = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(p);
        carry = p >> 32;
    }
    if (carry != 0) {
        n.push_back(static_cast<std::uint32_t>(carry));
    }
}

bool bit(const Natural& n, std::int64_t i)
{
    if (i < 0) {
        return false;
    }
    const auto limb = static_cast<std::size_t>(i / 32);
    return limb < n.size() && ((n[limb] >> (i % 32)) & 1) != 0;
}

std::int64_t bit_length(const Natural& n)
{
    return static_cast<std::int64_t>(n.size() - 1) * 32 + (32 - __builtin_clz(n.back()));
}

// Rounds n to 64 significant bits, ties to even, by looking at its bits.
Extended round_natural(const Natural& n)
{
    const std::int64_t top = bit_length(n) - 1;
    std::uint64_t sig = 0;
    for (std::int64_t i = top; i > top - 64; --i) {
        sig = (sig << 1) | (bit(n, i) ? 1 : 0);
    }
    const bool round_bit = bit(n, top - 64);
    bool sticky = false;
    for (std::int64_t i = top - 65; i >= 0 && !sticky; --i) {
        sticky = bit(n, i);
    }
    std::int64_t exponent = top;
    if (round_bit && (sticky || (sig & 1) != 0)) {
        ++sig;
        if (sig == 0) {
            sig = std::uint64_t{1} << 63;
            ++exponent;
        }
    }
    return Extended::from_parts(false, sig, static_cast<std::int32_t>(exponent));
}

TEST(PowersOfTen, AreTheCorrectlyRoundedPowers)
{
    // The exact powers rounded by the big integers; C_5 and C_12 as the
    // format's documentation gives them hold the rounding itself to account.
    const std::pair<int, Extended> documented[] = {
        {5, Extended::from_parts(false, 0x9DC5ADA82B70B59E, 106)},
        {12, Extended::from_parts(false, 0xC46052028A20979B, 13606)},
    };
    Natural power{1};
    int digits = 0;
    for (int k = 0; k < POWER_OF_TEN_STEPS; ++k) {
        while (digits < (1 << k)) {
            multiply_small(power, 10);
            ++digits;
        }
        const Extended rounded = round_natural(power);
        EXPECT_EQ(rounded, BINARY_POWERS_OF_TEN[static_cast<std::size_t>(k)]) << "k = " << k;
        for (const auto& [index, constant] : documented) {
            if (index == k) {
                EXPECT_EQ(rounded, constant) << "k = " << k;
            }
        }
    }
}

TEST(Extended, ConvertsIntegersAndDoublesExactly)
{
    EXPECT_TRUE(Extended::from_u64(0).is_zero());
    EXPECT_EQ(Extended::from_u64(1), Extended::from_parts(false, std::uint64_t{1} << 63, 0));
    EXPECT_EQ(Extended::from_u64(UINT64_MAX), Extended::from_parts(false, UINT64_MAX, 63));
    const double samples[] = {1.0, -2.5, 0x1p-1074, 0x1.fffffffffffffp1023, 0x1p-1022, 0x0.8p-1022, 1e-300};
    for (const double d : samples) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(Extended::from_double(d).to_double()),
                  std::bit_cast<std::uint64_t>(d))
            << d;
    }
    EXPECT_EQ(Extended::from_double(0x1p-1074), Extended::from_parts(false, std::uint64_t{1} << 63, -1074));
}

struct RoundCase {
    std::uint64_t significand;
    std::int32_t exponent;
    std::uint64_t bits;
};

TEST(Extended, RoundsToDoubleAtTheEdgesOfTheRange)
{
    const RoundCase cases[] = {
        // Ties go to even; just above a tie goes up.
        {0x8000000000000400, 0, 0x3FF0000000000000},
        {0x8000000000000401, 0, 0x3FF0000000000001},
        {0x8000000000000C00, 0, 0x3FF0000000000002},
        // Rounding up into the next binade.
        {0xFFFFFFFFFFFFFC00, 0, 0x4000000000000000},
        // Overflow: above the largest finite double by half a unit or more.
        {0xFFFFFFFFFFFFF800, 1023, 0x7FEFFFFFFFFFFFFF},
        {0xFFFFFFFFFFFFFC00, 1023, 0x7FF0000000000000},
        {0x8000000000000000, 1024, 0x7FF0000000000000},
        // Smallest normal, and a subnormal rounding up into it.
        {0x8000000000000000, -1022, 0x0010000000000000},
        {0xFFFFFFFFFFFFFFFF, -1023, 0x0010000000000000},
        {0xFFFFFFFFFFFFF000, -1023, 0x000FFFFFFFFFFFFF},
        // Subnormals, and the halfway point below the smallest one.
        {0x8000000000000000, -1074, 0x0000000000000001},
        {0x8000000000000000, -1075, 0x0000000000000000},
        {0x8000000000000001, -1075, 0x0000000000000001},
        {0xC000000000000000, -1074, 0x0000000000000002},
        {0xFFFFFFFFFFFFFFFF, -1076, 0x0000000000000000},
        {0x8000000000000000, -5000, 0x0000000000000000},
    };
    for (const auto& c : cases) {
        const double d = Extended::from_parts(false, c.significand, c.exponent).to_double();
        EXPECT_EQ(std::bit_cast<std::uint64_t>(d), c.bits)
            << std::hex << c.significand << " e " << std::dec << c.exponent;
        const double negative = Extended::from_parts(true, c.significand, c.exponent).to_double();
        EXPECT_EQ(std::bit_cast<std::uint64_t>(negative), c.bits | 0x8000000000000000);
    }
}

#if LDBL_MANT_DIG == 64
// The x87 format serves here as the oracle for each operation.
long double to_long_double(const Extended& x)
{
    const long double v = std::ldexp(static_cast<long double>(x.significand()), x.exponent() - 63);
    return x.negative() ? -v : v;
}

Extended random_extended(std::mt19937_64& rng, int exponent_range)
{
    const std::uint64_t sig = rng() | (std::uint64_t{1} << 63);
    const auto exponent =
        static_cast<std::int32_t>(static_cast<int>(rng() % (2 * exponent_range + 1)) - exponent_range);
    return Extended::from_parts((rng() & 1) != 0, sig, exponent);
}

bool same(const Extended& x, long double expected)
{
    return to_long_double(x) == expected && std::signbit(to_long_double(x)) == std::signbit(expected);
}

TEST(Extended, AgreesWithTheX87OnRandomOperations)
{
    std::mt19937_64 rng(20261222);
    for (int i = 0; i < 300000; ++i) {
        const Extended a = random_extended(rng, 5000);
        const Extended b = random_extended(rng, 5000);
        ASSERT_TRUE(same(a * b, to_long_double(a) * to_long_double(b))) << i;
        ASSERT_TRUE(same(a / b, to_long_double(a) / to_long_double(b))) << i;
        // Significands with few bits set give many exact ties.
        const Extended c =
            Extended::from_parts(false, (rng() & 0xFFF000000000FFFF) | (std::uint64_t{1} << 63), 3);
        const Extended d =
            Extended::from_parts(false, (rng() & 0xF0000000000000FF) | (std::uint64_t{1} << 63), -2);
        ASSERT_TRUE(same(c * d, to_long_double(c) * to_long_double(d))) << i;
        const Extended near = random_extended(rng, 1100);
        const double expected = static_cast<double>(to_long_double(near));
        ASSERT_EQ(std::bit_cast<std::uint64_t>(near.to_double()), std::bit_cast<std::uint64_t>(expected))
            << i;
    }
}
#else
TEST(Extended, AgreesWithTheX87OnRandomOperations)
{
    GTEST_SKIP() << "long double is not the x87 80-bit format here; no oracle";
}
#endif

} // namespace
} // namespace crd2f01

namespace crd2f01 {
namespace {

// The conversions rely on IEEE double products and quotients rounded once:
// a build whose doubles carry extended intermediates (the x87 unit without
// SSE2) keeps 2^1023 x 2 finite inside the expression and gets 2^1023 back.
TEST(Doubles, AreComputedInTheirOwnPrecision)
{
    volatile double largest_power = 0x1p1023;
    volatile double two = 2.0;
    const double twice_then_half = largest_power * two / two;
    EXPECT_TRUE(std::isinf(twice_then_half)) << "doubles are computed with extended intermediate precision";
}

} // namespace
} // namespace crd2f01
