#include "crd2f01/numbers/extended.hpp"

#include <bit>
#include <cassert>

namespace crd2f01 {

Extended Extended::from_double(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const auto biased = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    assert(biased != 0x7FF);
    if (biased == 0) {
        if (fraction == 0) {
            return Extended{negative, 0, 0};
        }
        // Subnormal: fraction x 2^-1074, normalised into the wide exponent.
        const int shift = __builtin_clzll(fraction);
        return Extended{negative, fraction << shift, -1074 + 63 - shift};
    }
    const std::uint64_t sig = (fraction | (std::uint64_t{1} << 52)) << 11;
    return Extended{negative, sig, biased - 1023};
}

double Extended::to_double_beyond_normal() const
{
    const std::uint64_t sign = negative_ ? std::uint64_t{1} << 63 : 0;
    if (significand_ == 0) {
        return std::bit_cast<double>(sign);
    }
    // Number of low significand bits that a double cannot keep: 11 for a
    // normal result, more for a subnormal one (whose last place is 2^-1074).
    int shift = 11;
    if (exponent_ < -1022) {
        const std::int64_t extra = std::int64_t{-1022} - exponent_;
        if (extra > 64) {
            return std::bit_cast<double>(sign); // far below half of 2^-1074
        }
        shift = 11 + static_cast<int>(extra);
    }
    const u128 sig = significand_;
    u128 kept = sig >> shift;
    const u128 rest = sig & ((u128{1} << shift) - 1);
    const u128 half = u128{1} << (shift - 1);
    if (Extended::rounds_up(kept, rest, half)) {
        ++kept;
    }
    if (exponent_ < -1022) {
        // A carry into bit 52 gives the smallest normal pattern by itself.
        return std::bit_cast<double>(sign | static_cast<std::uint64_t>(kept));
    }
    std::int64_t exponent = exponent_;
    if (kept >> 53 != 0) {
        kept >>= 1;
        ++exponent;
    }
    if (exponent > 1023) {
        return std::bit_cast<double>(sign | 0x7FF0000000000000);
    }
    const auto fraction = static_cast<std::uint64_t>(kept) & ((std::uint64_t{1} << 52) - 1);
    return std::bit_cast<double>(sign | (static_cast<std::uint64_t>(exponent + 1023) << 52) | fraction);
}

} // namespace crd2f01
