#include "records/extended.hpp"

#include <bit>
#include <cassert>

namespace crd2f01 {
namespace {

// (high:low) / divisor for high < divisor, so that the quotient fits 64
// bits; the remainder goes to *remainder.
inline std::uint64_t divide_128_by_64(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                      std::uint64_t* remainder)
{
#if defined(__x86_64__)
    // One hardware division: exact, as every integer division is.
    std::uint64_t quotient = 0;
    std::uint64_t rest = 0;
    __asm__("divq %[d]" : "=a"(quotient), "=d"(rest) : [d] "r"(divisor), "a"(low), "d"(high));
    *remainder = rest;
    return quotient;
#else
    const u128 numerator = (u128{high} << 64) | low;
    *remainder = static_cast<std::uint64_t>(numerator % divisor);
    return static_cast<std::uint64_t>(numerator / divisor);
#endif
}

} // namespace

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

Extended operator/(Extended a, Extended b)
{
    assert(!b.is_zero());
    const bool negative = a.negative_ != b.negative_;
    if (a.is_zero()) {
        return Extended{negative, 0, 0};
    }
    // (a << 64) / b lies in (2^63, 2^65). Take one more quotient bit when it
    // has only 64, so that the rounding bit is always part of the quotient;
    // the remainder then tells whether anything lies below it. Both
    // significands are normalised, so a < 2b.
    const std::uint64_t sa = a.significand_;
    const std::uint64_t sb = b.significand_;
    std::uint64_t remainder = 0;
    u128 quotient = 0;
    std::int32_t lsb_exponent = a.exponent_ - b.exponent_ - 64;
    if (sa >= sb) {
        quotient = (u128{1} << 64) | divide_128_by_64(sa - sb, 0, sb, &remainder);
    } else {
        // One bit more: (a << 65) / b, as (a << 64) / b and the next bit.
        const std::uint64_t q = divide_128_by_64(sa, 0, sb, &remainder);
        const bool next = remainder >= sb - remainder; // 2r >= b without overflow
        remainder = next ? remainder - (sb - remainder) : remainder * 2;
        quotient = (u128{q} << 1) | (next ? 1 : 0);
        --lsb_exponent;
        // remainder * 2 cannot overflow here: r < b - r gives 2r < b.
    }
    return Extended::round_to_significand(negative, quotient, lsb_exponent, remainder != 0);
}

double Extended::to_double() const
{
    const std::uint64_t sign = negative_ ? std::uint64_t{1} << 63 : 0;
    if (significand_ == 0) {
        return std::bit_cast<double>(sign);
    }
    if (exponent_ >= -1022 && exponent_ < 1023) {
        // A normal result, as nearly every one is: 11 bits go, ties to
        // even; a carry out of the 53 kept bits moves the exponent up one,
        // which the range test leaves room for.
        std::uint64_t kept = significand_ >> 11;
        const std::uint64_t rest = significand_ & 0x7FF;
        kept += (rest > 0x400 || (rest == 0x400 && (kept & 1) != 0)) ? 1 : 0;
        const auto biased = static_cast<std::uint64_t>(exponent_ + 1023 + static_cast<int>(kept >> 53));
        const std::uint64_t fraction = (kept >> (kept >> 53)) & ((std::uint64_t{1} << 52) - 1);
        return std::bit_cast<double>(sign | (biased << 52) | fraction);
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
    if (Extended::rounds_up(kept, rest, half, false)) {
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
