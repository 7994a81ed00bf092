// Decimal digits eight at a time: eight characters held in one 64-bit
// word, the first character in the lowest byte whatever the machine's byte
// order, tested and converted with a few integer operations (the classic
// SWAR digit tricks). The number readers and writers share them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace crd2f01::digit_words {

constexpr std::uint64_t repeated(std::uint8_t byte)
{
    return 0x0101010101010101ULL * byte;
}

inline std::uint64_t load_eight(const char* p)
{
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return word;
}

inline void store_eight(char* p, std::uint64_t word)
{
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    std::memcpy(p, &word, sizeof word);
}

// The n characters at p (n = 1..8) in the word's low bytes, zeros above:
// overlapping loads that stay inside them.
inline std::uint64_t load_up_to_eight(const char* p, std::size_t n)
{
    const auto load = [&](std::size_t at, std::size_t size) {
        std::uint64_t part = 0;
        std::memcpy(&part, p + at, size);
        if constexpr (std::endian::native == std::endian::big) {
            part = __builtin_bswap64(part) >> (8 * (8 - size));
        }
        return part << (8 * at);
    };
    if (n == 8) {
        return load(0, 8);
    }
    if (n >= 4) {
        return load(0, 4) | load(n - 4, 4);
    }
    if (n >= 2) {
        return load(0, 2) | load(n - 2, 2);
    }
    return load(0, 1);
}

// Bytes 0 to k-1 of a word, for k = 0..8.
constexpr std::uint64_t low_bytes(int k)
{
    return k >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * k)) - 1;
}

// How many of the word's characters, in text order, come before the first
// one whose byte in `mismatch` has its high bit set.
inline int leading_matches(std::uint64_t mismatch)
{
    return mismatch == 0 ? 8 : std::countr_zero(mismatch) / 8;
}

// High bit set in every byte that is not `byte`.
constexpr std::uint64_t bytes_other_than(std::uint64_t word, std::uint8_t byte)
{
    const std::uint64_t x = word ^ repeated(byte);
    return (((x & repeated(0x7F)) + repeated(0x7F)) | x) & repeated(0x80);
}

// High bit set in every byte that is not a digit: x = byte ^ '0' is below
// 10 exactly for '0' to '9'.
constexpr std::uint64_t non_digits(std::uint64_t word)
{
    const std::uint64_t x = word ^ repeated('0');
    return (((x & repeated(0x7F)) + repeated(0x76)) | x) & repeated(0x80);
}

// The value of eight digit characters, the first one the most significant.
constexpr std::uint64_t eight_digits_value(std::uint64_t word)
{
    word -= repeated('0');
    word = word * 10 + (word >> 8); // pairs
    const std::uint64_t pairs_low = word & 0x000000FF000000FF;
    const std::uint64_t pairs_high = (word >> 16) & 0x000000FF000000FF;
    return (pairs_low * (100 + (1000000ULL << 32)) + pairs_high * (1 + (10000ULL << 32))) >> 32;
}

// The eight decimal digits of n < 10^8, leading zeros included, as
// characters. Each step splits every lane of the word in two, the quotient
// into the lower half and the remainder into the upper one, with a
// multiplication that stands for the division (by 10^4, 10^2, then 10):
// lane x 2^h - q x (10^k x 2^h - 1).
constexpr std::uint64_t eight_digit_characters(std::uint64_t n)
{
    std::uint64_t v = (n / 10000) | ((n % 10000) << 32);
    const std::uint64_t hundreds = ((v * 10486) >> 20) & 0x0000007F0000007F; // lane / 100 below 10^4
    v = (v << 16) - hundreds * ((100 << 16) - 1);
    const std::uint64_t tens = ((v * 103) >> 10) & 0x000F000F000F000F; // lane / 10 below 100
    v = (v << 8) - tens * ((10 << 8) - 1);
    return v | repeated('0');
}

} // namespace crd2f01::digit_words
