// Unsigned 128-bit integers for the exact arithmetic of the number
// conversions. Uint128 is built on two 64-bit words, so that any C++20
// compiler builds the conversions, 32-bit targets included; u128 is the
// compiler's own unsigned __int128 where the compiler has one (64-bit GCC
// and clang), which is faster, and Uint128 elsewhere. Both give the same
// results: a test holds Uint128 to the compiler's type.
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>

namespace crd2f01 {

class Uint128 {
public:
    constexpr Uint128() = default;
    template <std::integral T>
    constexpr Uint128(T value) // NOLINT: converts like the built-in integers
        : low_(static_cast<std::uint64_t>(value)), high_(sign_word(value))
    {
    }
    static constexpr Uint128 from_words(std::uint64_t high, std::uint64_t low)
    {
        Uint128 n;
        n.high_ = high;
        n.low_ = low;
        return n;
    }

    constexpr std::uint64_t high() const { return high_; }
    constexpr std::uint64_t low() const { return low_; }
    template <std::integral T> explicit constexpr operator T() const { return static_cast<T>(low_); }
    explicit constexpr operator bool() const { return (low_ | high_) != 0; }

    friend constexpr bool operator==(const Uint128&, const Uint128&) = default;
    friend constexpr std::strong_ordering operator<=>(const Uint128& a, const Uint128& b)
    {
        return a.high_ != b.high_ ? a.high_ <=> b.high_ : a.low_ <=> b.low_;
    }

    friend constexpr Uint128 operator+(Uint128 a, Uint128 b)
    {
        const std::uint64_t low = a.low_ + b.low_;
        return from_words(a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low);
    }
    friend constexpr Uint128 operator-(Uint128 a, Uint128 b)
    {
        return from_words(a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_);
    }
    // The product modulo 2^128.
    friend constexpr Uint128 operator*(Uint128 a, Uint128 b)
    {
        Uint128 p = multiply_64(a.low_, b.low_);
        p.high_ += a.high_ * b.low_ + a.low_ * b.high_;
        return p;
    }
    friend constexpr Uint128 operator/(Uint128 a, Uint128 b)
    {
        Uint128 remainder;
        return divide(a, b, remainder);
    }
    friend constexpr Uint128 operator%(Uint128 a, Uint128 b)
    {
        Uint128 remainder;
        divide(a, b, remainder);
        return remainder;
    }

    friend constexpr Uint128 operator&(Uint128 a, Uint128 b)
    {
        return from_words(a.high_ & b.high_, a.low_ & b.low_);
    }
    friend constexpr Uint128 operator|(Uint128 a, Uint128 b)
    {
        return from_words(a.high_ | b.high_, a.low_ | b.low_);
    }
    friend constexpr Uint128 operator~(Uint128 a) { return from_words(~a.high_, ~a.low_); }
    // Shifts by 0 to 127 bits, the count of any integer type.
    template <std::integral N> friend constexpr Uint128 operator<<(Uint128 a, N count)
    {
        const auto n = static_cast<int>(count);
        if (n == 0) {
            return a;
        }
        if (n >= 64) {
            return from_words(a.low_ << (n - 64), 0);
        }
        return from_words((a.high_ << n) | (a.low_ >> (64 - n)), a.low_ << n);
    }
    template <std::integral N> friend constexpr Uint128 operator>>(Uint128 a, N count)
    {
        const auto n = static_cast<int>(count);
        if (n == 0) {
            return a;
        }
        if (n >= 64) {
            return from_words(0, a.high_ >> (n - 64));
        }
        return from_words(a.high_ >> n, (a.low_ >> n) | (a.high_ << (64 - n)));
    }

    constexpr Uint128& operator+=(Uint128 b) { return *this = *this + b; }
    constexpr Uint128& operator-=(Uint128 b) { return *this = *this - b; }
    constexpr Uint128& operator<<=(int n) { return *this = *this << n; }
    constexpr Uint128& operator>>=(int n) { return *this = *this >> n; }
    constexpr Uint128& operator++() { return *this += 1; }

    // The full product of two 64-bit words, from 32-bit halves.
    static constexpr Uint128 multiply_64(std::uint64_t a, std::uint64_t b)
    {
        const std::uint64_t a0 = a & 0xFFFFFFFF;
        const std::uint64_t a1 = a >> 32;
        const std::uint64_t b0 = b & 0xFFFFFFFF;
        const std::uint64_t b1 = b >> 32;
        const std::uint64_t p00 = a0 * b0;
        const std::uint64_t p01 = a0 * b1;
        const std::uint64_t p10 = a1 * b0;
        const std::uint64_t p11 = a1 * b1;
        const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
        return from_words(p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32),
                          (middle << 32) | (p00 & 0xFFFFFFFF));
    }

private:
    // A negative value converts as the built-in types do, modulo 2^128.
    template <std::integral T> static constexpr std::uint64_t sign_word(T value)
    {
        if constexpr (std::signed_integral<T>) {
            return value < 0 ? ~std::uint64_t{0} : 0;
        } else {
            return 0;
        }
    }

    // Long division, one quotient bit at a time from the divisor's highest
    // useful position: exact, as every integer division must be.
    static constexpr Uint128 divide(Uint128 a, Uint128 b, Uint128& remainder)
    {
        if (b.high_ == 0 && a.high_ == 0) {
            remainder = Uint128{a.low_ % b.low_};
            return Uint128{a.low_ / b.low_};
        }
        Uint128 quotient;
        remainder = a;
        if (a < b) {
            return quotient;
        }
        const int shift = length(a) - length(b);
        Uint128 divisor = b << shift;
        for (int i = shift; i >= 0; --i) {
            if (remainder >= divisor) {
                remainder -= divisor;
                quotient = quotient | (Uint128{1} << i);
            }
            divisor >>= 1;
        }
        return quotient;
    }
    static constexpr int length(Uint128 n)
    {
        return n.high_ != 0 ? 128 - std::countl_zero(n.high_) : 64 - std::countl_zero(n.low_);
    }

    std::uint64_t low_ = 0;
    std::uint64_t high_ = 0;
};

#if defined(__SIZEOF_INT128__) && !defined(CRD2F01_PORTABLE_UINT128)
__extension__ typedef unsigned __int128 u128;
#else
using u128 = Uint128;
#endif

// The high and low words of n.
constexpr std::uint64_t high_word(u128 n)
{
    return static_cast<std::uint64_t>(n >> 64);
}
constexpr std::uint64_t low_word(u128 n)
{
    return static_cast<std::uint64_t>(n);
}

// The number of significant bits of n: 0 for 0.
constexpr int bit_length(u128 n)
{
    const std::uint64_t high = high_word(n);
    return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(low_word(n));
}

} // namespace crd2f01
