// The powers of ten that the exponent-field conversion multiplies:
// C_k = 10^(2^k), k = 0..12, each rounded to nearest (ties to even) to a
// 64-bit significand. The first five are exact. A test recomputes all of
// them with exact integer arithmetic.
#pragma once

#include "crd2f01/numbers/extended.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace crd2f01 {

// base^0 .. base^(N-1), each exact in T: every table of integer powers
// and of exact double powers comes from this one generator.
template <class T, std::size_t N> constexpr std::array<T, N> powers_of(T base)
{
    std::array<T, N> p{};
    p[0] = T{1};
    for (std::size_t i = 1; i < N; ++i) {
        p[i] = p[i - 1] * base;
    }
    return p;
}

// 10^0 .. 10^19, every power of ten that fits 64 bits, and 10^0 .. 10^38 in
// 128 bits.
inline constexpr std::array<std::uint64_t, 20> INTEGER_POWERS_OF_TEN = powers_of<std::uint64_t, 20>(10);
inline constexpr std::array<u128, 39> POWERS_OF_TEN_128 = powers_of<u128, 39>(10);

// The highest power of ten that is exact in the 64-bit significand:
// 10^27 = 2^27 x 5^27 with 5^27 < 2^64.
inline constexpr int MAX_EXACT_POWER_OF_TEN = 27;

// 10^k and 5^k for the powers of ten that are exact doubles: 10^k = 2^k x
// 5^k with 5^k < 2^53.
inline constexpr int MAX_DOUBLE_POWER_OF_TEN = 22;
inline constexpr std::array<double, MAX_DOUBLE_POWER_OF_TEN + 1> DOUBLE_POWERS_OF_TEN =
    powers_of<double, MAX_DOUBLE_POWER_OF_TEN + 1>(10.0);
inline constexpr std::array<std::uint64_t, MAX_DOUBLE_POWER_OF_TEN + 1> POWERS_OF_FIVE =
    powers_of<std::uint64_t, MAX_DOUBLE_POWER_OF_TEN + 1>(5);

inline constexpr int POWER_OF_TEN_STEPS = 13; // covers |e| up to 8191

inline constexpr std::array<Extended, POWER_OF_TEN_STEPS> BINARY_POWERS_OF_TEN = {
    Extended::from_parts(false, 0xA000000000000000, 3),     // 10^1
    Extended::from_parts(false, 0xC800000000000000, 6),     // 10^2
    Extended::from_parts(false, 0x9C40000000000000, 13),    // 10^4
    Extended::from_parts(false, 0xBEBC200000000000, 26),    // 10^8
    Extended::from_parts(false, 0x8E1BC9BF04000000, 53),    // 10^16
    Extended::from_parts(false, 0x9DC5ADA82B70B59E, 106),   // 10^32
    Extended::from_parts(false, 0xC2781F49FFCFA6D5, 212),   // 10^64
    Extended::from_parts(false, 0x93BA47C980E98CE0, 425),   // 10^128
    Extended::from_parts(false, 0xAA7EEBFB9DF9DE8E, 850),   // 10^256
    Extended::from_parts(false, 0xE319A0AEA60E91C7, 1700),  // 10^512
    Extended::from_parts(false, 0xC976758681750C17, 3401),  // 10^1024
    Extended::from_parts(false, 0x9E8B3B5DC53D5DE5, 6803),  // 10^2048
    Extended::from_parts(false, 0xC46052028A20979B, 13606), // 10^4096
};

} // namespace crd2f01

namespace crd2f01 {

// P for |e| = magnitude: starting from 1, multiplied by C_k for each set
// bit k of the magnitude, lowest bit first, each product rounded. The
// rounding of every step is part of the result.
constexpr Extended power_of_ten_chain(std::int64_t magnitude)
{
    Extended p = Extended::from_u64(1);
    for (int k = 0; k < POWER_OF_TEN_STEPS; ++k) {
        if ((magnitude >> k) & 1) {
            p = p * BINARY_POWERS_OF_TEN[static_cast<std::size_t>(k)];
        }
    }
    return p;
}

// The chain's results for the magnitudes that real coordinates use,
// computed once by the compiler. Up to 10^MAX_EXACT_POWER_OF_TEN every
// product of the chain is exact, so these entries are the exact powers.
inline constexpr int TABULATED_POWERS = 348;
inline constexpr std::array<Extended, TABULATED_POWERS> TABULATED_POWERS_OF_TEN = [] {
    std::array<Extended, TABULATED_POWERS> table{};
    for (int m = 0; m < TABULATED_POWERS; ++m) {
        table[static_cast<std::size_t>(m)] = power_of_ten_chain(m);
    }
    return table;
}();

} // namespace crd2f01

namespace crd2f01 {

// The writer scales by these entries as exact powers: 10^k = 5^k x 2^k.
static_assert([] {
    for (std::size_t k = 0; k <= MAX_EXACT_POWER_OF_TEN; ++k) {
        const Extended five = Extended::from_u64(static_cast<std::uint64_t>(POWERS_OF_TEN_128[k] >> k));
        const auto exponent = static_cast<std::int32_t>(five.exponent() + static_cast<int>(k));
        if (!(TABULATED_POWERS_OF_TEN[k] == Extended::from_parts(false, five.significand(), exponent))) {
            return false;
        }
    }
    return true;
}());

} // namespace crd2f01
