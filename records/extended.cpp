#include "records/extended.hpp"

#include <bit>
#include <cassert>

namespace crd2f01 {
namespace {

int bit_length(u128 m)
{
    const auto high = static_cast<std::uint64_t>(m >> 64);
    if (high != 0) {
        return 128 - __builtin_clzll(high);
    }
    const auto low = static_cast<std::uint64_t>(m);
    return low == 0 ? 0 : 64 - __builtin_clzll(low);
}

// Decides round-to-nearest-even for a value whose kept part is `kept` and
// whose discarded part, `rest`, is compared with `half` (half a unit of the
// kept part's last place). `sticky` adds non-zero bits below `rest`.
bool rounds_up(u128 kept, u128 rest, u128 half, bool sticky)
{
    if (rest != half) {
        return rest > half;
    }
    return sticky || (kept & 1) != 0;
}

} // namespace

Extended Extended::round_to_significand(bool negative, u128 m, std::int32_t lsb_exponent, bool sticky)
{
    const int bits = bit_length(m);
    if (bits == 0) {
        return Extended{};
    }
    if (bits <= 64) {
        assert(!sticky);
        const auto sig = static_cast<std::uint64_t>(m) << (64 - bits);
        return Extended{negative, sig, lsb_exponent + bits - 1};
    }
    const int shift = bits - 64;
    u128 kept = m >> shift;
    const u128 rest = m & ((u128{1} << shift) - 1);
    const u128 half = u128{1} << (shift - 1);
    std::int32_t exponent = lsb_exponent + bits - 1;
    if (rounds_up(kept, rest, half, sticky)) {
        ++kept;
        if (kept >> 64 != 0) {
            kept >>= 1;
            ++exponent;
        }
    }
    return Extended{negative, static_cast<std::uint64_t>(kept), exponent};
}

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

Extended operator*(Extended a, Extended b)
{
    const bool negative = a.negative_ != b.negative_;
    if (a.is_zero() || b.is_zero()) {
        return Extended{negative, 0, 0};
    }
    // The exact product has 127 or 128 bits; its last bit weighs
    // 2^(ea - 63 + eb - 63).
    const u128 product = u128{a.significand_} * b.significand_;
    return Extended::round_to_significand(negative, product, a.exponent_ + b.exponent_ - 126, false);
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
    // the remainder then tells whether anything lies below it.
    const u128 numerator = u128{a.significand_} << 64;
    u128 quotient = numerator / b.significand_;
    u128 remainder = numerator % b.significand_;
    std::int32_t lsb_exponent = a.exponent_ - b.exponent_ - 64;
    if (quotient >> 64 == 0) {
        remainder <<= 1;
        quotient <<= 1;
        if (remainder >= b.significand_) {
            remainder -= b.significand_;
            quotient |= 1;
        }
        --lsb_exponent;
    }
    return Extended::round_to_significand(negative, quotient, lsb_exponent, remainder != 0);
}

double Extended::to_double() const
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
    if (rounds_up(kept, rest, half, false)) {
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
