// Extended precision: a binary floating-point value with a 64-bit
// significand, every operation rounded to nearest, ties to even, as the
// x87 80-bit format rounds. Both number conversions compute in it so that
// the same text always yields the same bits on every platform.
//
// The exponent is a plain 32-bit integer, far wider than the x87's 15 bits;
// no computation of this program comes near the x87's range, so the results
// are the ones the x87 gives.
#pragma once

#include "crd2f01/numbers/uint128.hpp"

#include <bit>
#include <cassert>
#include <cstdint>

namespace crd2f01 {

class Extended {
public:
    // +0.0.
    constexpr Extended() = default;

    // Exact: every 64-bit integer fits the significand.
    static constexpr Extended from_u64(std::uint64_t n)
    {
        if (n == 0) {
            return Extended{};
        }
        const int shift = std::countl_zero(n);
        return Extended{false, n << shift, 63 - shift};
    }

    // Exact for every finite double, subnormals included.
    static Extended from_double(double value);

    // significand is either 0 or has its top bit set; value =
    // significand x 2^(exponent - 63).
    static constexpr Extended from_parts(bool negative, std::uint64_t significand, std::int32_t exponent)
    {
        return Extended{negative, significand, exponent};
    }

    friend constexpr Extended operator*(Extended a, Extended b)
    {
        const bool negative = a.negative_ != b.negative_;
        if (a.is_zero() || b.is_zero()) {
            return Extended{negative, 0, 0};
        }
        // The exact product has 127 or 128 bits; its last bit weighs
        // 2^(ea - 63 + eb - 63).
        const u128 product = u128{a.significand_} * b.significand_;
        return round_to_significand(negative, product, a.exponent_ + b.exponent_ - 126);
    }
    friend Extended operator/(Extended a, Extended b)
    {
        assert(!b.is_zero());
        const bool negative = a.negative_ != b.negative_;
        if (a.is_zero()) {
            return Extended{negative, 0, 0};
        }
        // Both significands are normalised, so a / b lies in (1/2, 2). The
        // dividend is a x 2^64 when a < b and a x 2^63 otherwise, so that the
        // quotient always has exactly 64 bits; the bit after them rounds and
        // the remainder past it is the sticky part. Chosen without a branch.
        const std::uint64_t sa = a.significand_;
        const std::uint64_t sb = b.significand_;
        const std::uint64_t narrow = sa >= sb ? 1 : 0;
        std::uint64_t remainder = 0;
        std::uint64_t kept = divide_128_by_64(sa >> narrow, (sa << 63) & (0 - narrow), sb, remainder);
        // The next quotient bit is whether 2r >= b; what remains after it
        // decides between a tie and more than half.
        const u128 twice = u128{remainder} << 1;
        const std::uint64_t round_bit = twice >= sb ? 1 : 0;
        const std::uint64_t sticky = twice - (sb & (0 - round_bit)) != 0 ? 1 : 0;
        std::int32_t exponent = a.exponent_ - b.exponent_ - 1 + static_cast<std::int32_t>(narrow);
        kept += round_bit & (sticky | (kept & 1));
        if (kept == 0) [[unlikely]] { // carried out of the 64 bits: 2^64 = 2^63 x 2
            kept = std::uint64_t{1} << 63;
            ++exponent;
        }
        return Extended{negative, kept, exponent};
    }

    // Nearest double, ties to even, with gradual underflow to subnormals and
    // overflow to infinity: one rounding, as an x87 store to a double does.
    double to_double() const
    {
        if (significand_ != 0 && exponent_ >= -1022 && exponent_ < 1023) [[likely]] {
            // A normal result, as nearly every one is: 11 bits go, ties to
            // even. The kept 53 bits include the leading one, so adding them
            // to the exponent field less one carries into it by itself; the
            // range test leaves room for that carry.
            std::uint64_t kept = significand_ >> 11;
            const std::uint64_t rest = significand_ & 0x7FF;
            kept += rest + (kept & 1) > 0x400 ? 1 : 0; // above half, or half and odd
            const auto below_biased = static_cast<std::uint64_t>(exponent_ + 1022);
            const std::uint64_t sign = negative_ ? std::uint64_t{1} << 63 : 0;
            return std::bit_cast<double>(sign | ((below_biased << 52) + kept));
        }
        return to_double_beyond_normal();
    }

    constexpr bool is_zero() const { return significand_ == 0; }
    constexpr bool negative() const { return negative_; }
    constexpr std::uint64_t significand() const { return significand_; }
    // The binary exponent e with 2^e <= |value| < 2^(e+1); meaningless for 0.
    constexpr std::int32_t exponent() const { return exponent_; }

    friend constexpr bool operator==(const Extended&, const Extended&) = default;

private:
    // (high:low) / divisor for high < divisor, so that the quotient fits
    // 64 bits; the remainder goes to `remainder`.
    static std::uint64_t divide_128_by_64(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                          std::uint64_t& remainder)
    {
#if defined(__x86_64__)
        // One hardware division: exact, as every integer division is.
        std::uint64_t quotient = 0;
        __asm__("divq %[d]" : "=a"(quotient), "=d"(remainder) : [d] "r"(divisor), "a"(low), "d"(high));
        return quotient;
#else
        const u128 numerator = (u128{high} << 64) | low;
        remainder = static_cast<std::uint64_t>(numerator % divisor);
        return static_cast<std::uint64_t>(numerator / divisor);
#endif
    }

    // Zero, subnormal, overflowing and near-overflow results.
    double to_double_beyond_normal() const;

    constexpr Extended(bool negative, std::uint64_t significand, std::int32_t exponent)
        : significand_(significand), exponent_(exponent), negative_(negative)
    {
    }

    // Rounds the exact m x 2^lsb_exponent to 64 bits.
    static constexpr Extended round_to_significand(bool negative, u128 m, std::int32_t lsb_exponent)
    {
        const int bits = bit_length(m);
        if (bits == 0) {
            return Extended{};
        }
        if (bits <= 64) {
            return Extended{negative, static_cast<std::uint64_t>(m) << (64 - bits), lsb_exponent + bits - 1};
        }
        const int shift = bits - 64;
        u128 kept = m >> shift;
        const u128 rest = m & ((u128{1} << shift) - 1);
        const u128 half = u128{1} << (shift - 1);
        std::int32_t exponent = lsb_exponent + bits - 1;
        if (rounds_up(kept, rest, half)) {
            ++kept;
            if (kept >> 64 != 0) {
                kept >>= 1;
                ++exponent;
            }
        }
        return Extended{negative, static_cast<std::uint64_t>(kept), exponent};
    }

    // Round to nearest, ties to even: `rest` is what is dropped below
    // `kept`, `half` half a unit of kept's last place.
    static constexpr bool rounds_up(u128 kept, u128 rest, u128 half)
    {
        return rest != half ? rest > half : (kept & 1) != 0;
    }

    // In this order the value is 16 bytes and travels in two registers.
    std::uint64_t significand_ = 0;
    std::int32_t exponent_ = 0;
    bool negative_ = false;
};

} // namespace crd2f01
