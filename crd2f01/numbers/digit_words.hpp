// Decimal digits eight at a time: eight characters held in one 64-bit
// word, the first character in the lowest byte whatever the machine's byte
// order, tested and converted with a few integer operations (the classic
// SWAR digit tricks). The number readers and writers share them.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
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
            part = __builtin_bswap64(part); // the first character into the lowest byte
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

// LOW_BYTES[k] holds bytes 0 to k-1 of a word, for k = 0..8.
inline constexpr std::array<std::uint64_t, 9> LOW_BYTES = [] {
    std::array<std::uint64_t, 9> masks{};
    for (std::size_t k = 0; k < masks.size(); ++k) {
        masks[k] = k == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * k)) - 1;
    }
    return masks;
}();

inline std::uint64_t low_bytes(int k)
{
    return LOW_BYTES[static_cast<std::size_t>(k)];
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

// The value of eight digit characters, the first one the most significant:
// neighbouring digits, pairs, then quads are joined, each step one
// multiplication that adds ten (10^2, 10^4) times the lower neighbour.
constexpr std::uint64_t eight_digits_value(std::uint64_t word)
{
    word = ((word & 0x0F0F0F0F0F0F0F0F) * (10 * 256 + 1)) >> 8;
    word = ((word & 0x00FF00FF00FF00FF) * (100 * 65536 + 1)) >> 16;
    return ((word & 0x0000FFFF0000FFFF) * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;
}

// The decimal digits of n, leading zeros included, as characters, the
// first in the lowest byte: lanes of 32 bits holding numbers below 10^4
// each become four digits. Each step splits every lane in two, the
// quotient into the lower half and the remainder into the upper one, with
// a multiplication that stands for the division (by 10^2, then 10):
// lane x 2^h - q x (10^k x 2^h - 1).
constexpr std::uint64_t digit_characters_of_lanes(std::uint64_t v)
{
    const std::uint64_t hundreds = ((v * 10486) >> 20) & 0x0000007F0000007F; // lane / 100 below 10^4
    v = (v << 16) - hundreds * ((100 << 16) - 1);
    const std::uint64_t tens = ((v * 103) >> 10) & 0x000F000F000F000F; // lane / 10 below 100
    v = (v << 8) - tens * ((10 << 8) - 1);
    return v | repeated('0');
}

// The eight digits of n < 10^8 (the first four in the lower lane).
constexpr std::uint64_t eight_digit_characters(std::uint64_t n)
{
    return digit_characters_of_lanes((n / 10000) | ((n % 10000) << 32));
}

// The four digits of n < 10^4, in the low four bytes.
constexpr std::uint64_t four_digit_characters(std::uint64_t n)
{
    return digit_characters_of_lanes(n) & 0xFFFFFFFF;
}

// The last k digits of n < 10^k (k = 1..8), leading zeros included, in
// the low k bytes.
constexpr std::uint64_t last_digit_characters(std::uint64_t n, int k)
{
    return k <= 4 ? four_digit_characters(n) >> (8 * (4 - k)) : eight_digit_characters(n) >> (8 * (8 - k));
}

} // namespace crd2f01::digit_words
