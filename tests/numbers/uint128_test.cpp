// The portable 128-bit integers against the compiler's own, where it has
// them: every operation the conversions use, on random and edge operands.
#include "crd2f01/numbers/uint128.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace crd2f01 {
namespace {

#if defined(__SIZEOF_INT128__)

__extension__ typedef unsigned __int128 native;

Uint128 portable(native n)
{
    return Uint128::from_words(static_cast<std::uint64_t>(n >> 64), static_cast<std::uint64_t>(n));
}

TEST(Uint128, AgreesWithTheCompilersOwnType)
{
    std::mt19937_64 rng(128);
    // Operands of every length, with the edges of each word among them.
    const auto operand = [&] {
        const int bits = static_cast<int>(rng() % 129);
        native n = (native{rng()} << 64) | rng();
        n = bits == 0 ? 0 : n >> (128 - bits);
        switch (rng() % 8) {
        case 0:
            return ~native{0} >> (rng() % 128);
        case 1:
            return native{1} << (rng() % 128);
        default:
            return n;
        }
    };
    for (int i = 0; i < 200000; ++i) {
        const native a = operand();
        const native b = operand();
        const int shift = static_cast<int>(rng() % 128);
        const Uint128 pa = portable(a);
        const Uint128 pb = portable(b);
        ASSERT_EQ(pa + pb, portable(a + b));
        ASSERT_EQ(pa - pb, portable(a - b));
        ASSERT_EQ(pa * pb, portable(a * b));
        ASSERT_EQ(pa << shift, portable(a << shift));
        ASSERT_EQ(pa >> shift, portable(a >> shift));
        ASSERT_EQ(pa & pb, portable(a & b));
        ASSERT_EQ(pa | pb, portable(a | b));
        ASSERT_EQ(pa < pb, a < b);
        ASSERT_EQ(pa == pb, a == b);
        if (b != 0) {
            ASSERT_EQ(pa / pb, portable(a / b));
            ASSERT_EQ(pa % pb, portable(a % b));
        }
        const std::uint64_t x = rng() >> (rng() % 64);
        const std::uint64_t y = rng();
        ASSERT_EQ(Uint128::multiply_64(x, y), portable(native{x} * y));
    }
    EXPECT_EQ(Uint128(-1), portable(~native{0})); // converts as the built-in types do
}

#else

TEST(Uint128, AgreesWithTheCompilersOwnType)
{
    GTEST_SKIP() << "this compiler has no 128-bit integers to compare with; the digests check the results";
}

#endif

} // namespace
} // namespace crd2f01
