// The powers of ten that the exponent-field conversion multiplies:
// C_k = 10^(2^k), k = 0..12, each rounded to nearest (ties to even) to a
// 64-bit significand. The first five are exact. A test recomputes all of
// them with exact integer arithmetic.
#pragma once

#include "numbers/extended.hpp"

#include <array>
#include <cstdint>

namespace crd2f01 {

// 10^0 .. 10^19, every power of ten that fits 64 bits, as integers.
inline constexpr std::array<std::uint64_t, 20> INTEGER_POWERS_OF_TEN = [] {
    std::array<std::uint64_t, 20> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) {
        p[i] = p[i - 1] * 10;
    }
    return p;
}();

// The highest power of ten that is exact in the 64-bit significand:
// 10^27 = 2^27 x 5^27 with 5^27 < 2^64.
inline constexpr int MAX_EXACT_POWER_OF_TEN = 27;

// 10^k and 5^k for the powers of ten that are exact doubles.
inline constexpr int MAX_DOUBLE_POWER_OF_TEN = 22;

inline constexpr std::array<double, MAX_DOUBLE_POWER_OF_TEN + 1> DOUBLE_POWERS_OF_TEN = [] {
    std::array<double, MAX_DOUBLE_POWER_OF_TEN + 1> p{};
    p[0] = 1.0;
    for (std::size_t k = 1; k < p.size(); ++k) {
        p[k] = p[k - 1] * 10.0; // exact: 10^k = 2^k x 5^k with 5^k < 2^53
    }
    return p;
}();

inline constexpr std::array<std::uint64_t, MAX_DOUBLE_POWER_OF_TEN + 1> POWERS_OF_FIVE = [] {
    std::array<std::uint64_t, MAX_DOUBLE_POWER_OF_TEN + 1> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) {
        p[k] = p[k - 1] * 5;
    }
    return p;
}();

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
// computed once by the compiler.
inline constexpr int TABULATED_POWERS = 348;
inline constexpr std::array<Extended, TABULATED_POWERS> TABULATED_POWERS_OF_TEN = [] {
    std::array<Extended, TABULATED_POWERS> table{};
    for (int m = 0; m < TABULATED_POWERS; ++m) {
        table[static_cast<std::size_t>(m)] = power_of_ten_chain(m);
    }
    return table;
}();

} // namespace crd2f01
