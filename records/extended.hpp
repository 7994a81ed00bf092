// Extended precision: a binary floating-point value with a 64-bit
// significand, every operation rounded to nearest, ties to even, as the
// x87 80-bit format rounds. Both number conversions compute in it so that
// the same text always yields the same bits on every platform.
//
// The exponent is a plain 32-bit integer, far wider than the x87's 15 bits;
// no computation of this program comes near the x87's range, so the results
// are the ones the x87 gives.
#pragma once

#include <cstdint>

namespace crd2f01 {

// GCC and clang (MinGW included) provide 128-bit integers on every 64-bit target.
__extension__ typedef unsigned __int128 u128;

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
        const int shift = __builtin_clzll(n);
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

    friend Extended operator*(Extended a, Extended b);
    friend Extended operator/(Extended a, Extended b);

    // Nearest double, ties to even, with gradual underflow to subnormals and
    // overflow to infinity: one rounding, as an x87 store to a double does.
    double to_double() const;

    constexpr bool is_zero() const { return significand_ == 0; }
    constexpr bool negative() const { return negative_; }
    constexpr std::uint64_t significand() const { return significand_; }
    // The binary exponent e with 2^e <= |value| < 2^(e+1); meaningless for 0.
    constexpr std::int32_t exponent() const { return exponent_; }

    friend constexpr bool operator==(const Extended&, const Extended&) = default;

private:
    constexpr Extended(bool negative, std::uint64_t significand, std::int32_t exponent)
        : negative_(negative), significand_(significand), exponent_(exponent)
    {
    }

    // Rounds m x 2^lsb_exponent to 64 bits. `sticky` says that non-zero
    // bits were already discarded below m's last bit; it needs m to carry at
    // least one bit beyond the 64 kept, so that the rounding bit is in m.
    static Extended round_to_significand(bool negative, u128 m, std::int32_t lsb_exponent, bool sticky);

    bool negative_ = false;
    std::uint64_t significand_ = 0;
    std::int32_t exponent_ = 0;
};

} // namespace crd2f01
