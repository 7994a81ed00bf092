// The same bytes on every machine: fixed-seed streams of field texts and of
// values go through both number conversions, and their results (bits,
// failures, texts) fold into digests that must equal the constants below,
// taken from the x86-64 build, where every case that the x87 transcription
// covers is also held to it. This test runs on every target.
#include "crd2f01/numbers/number_read.hpp"
#include "crd2f01/numbers/number_write.hpp"
#include "tests/numbers/field_cases.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace crd2f01 {
namespace {

using namespace field_cases;

constexpr std::uint64_t READING_DIGEST = 0xFA7150DF436BAA4E;
constexpr std::uint64_t WRITING_DIGEST = 0x461546D170C773B6;
constexpr int CASES = 200000;

// FNV-1a over bytes; words go in little-endian order on every machine.
class Digest {
public:
    void bytes(std::string_view text)
    {
        for (const char c : text) {
            value_ = (value_ ^ static_cast<unsigned char>(c)) * 0x100000001B3;
        }
        word(text.size());
    }
    void word(std::uint64_t w)
    {
        for (int i = 0; i < 8; ++i) {
            value_ = (value_ ^ ((w >> (8 * i)) & 0xFF)) * 0x100000001B3;
        }
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xCBF29CE484222325;
};

std::string hex(std::uint64_t n)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(n));
    return text;
}

int pick(std::mt19937_64& rng, int n)
{
    return static_cast<int>(rng() % static_cast<std::uint64_t>(n));
}

// Blanks put inside a field after its first character change nothing of
// its value: blanks are ignored wherever they stand.
std::string with_inner_blanks(std::mt19937_64& rng, std::string text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return text;
    }
    for (int n = 1 + pick(rng, 3); n > 0; --n) {
        const std::size_t at =
            first + 1 + static_cast<std::size_t>(pick(rng, static_cast<int>(text.size() - first)));
        text.insert(std::min(at, text.size()), 1, ' ');
    }
    return text;
}

// 17 to 24 significant digits: decimal values between and next to the
// midpoints of neighbouring doubles, where the 64-bit rounding decides.
std::string long_significand(std::mt19937_64& rng)
{
    std::string text = pick(rng, 2) == 0 ? " " : "-";
    text += "0.";
    const int digits = 17 + pick(rng, 8);
    text += static_cast<char>('1' + pick(rng, 9));
    for (int i = 1; i < digits; ++i) {
        // Runs of 9s and 0s sit next to a rounding boundary.
        const int kind = pick(rng, 4);
        text += kind == 0 ? '9' : kind == 1 ? '0' : static_cast<char>('0' + pick(rng, 10));
    }
    const int exponent = pick(rng, 80) - 40;
    return text + "D" + (exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
}

// Any characters the readers meet, most of them wrong somewhere.
std::string junk(std::mt19937_64& rng)
{
    static const std::string alphabet = "  0123456789.+-EeDdQqx,\t";
    std::string text;
    for (int n = 1 + pick(rng, 22); n > 0; --n) {
        text += alphabet[static_cast<std::size_t>(pick(rng, static_cast<int>(alphabet.size())))];
    }
    return text;
}

TEST(Digests, ReadingGivesTheSameBitsOnEveryMachine)
{
    std::mt19937_64 rng(16);
    Digest digest;
    [[maybe_unused]] int mismatches = 0;
    for (int i = 0; i < CASES; ++i) {
        GeneratedField g;
        bool covered = true; // by the x87 transcription
        switch (i % 6) {
        case 0:
            g = generate_aligned_field(rng);
            break;
        case 1:
        case 2:
            g = generate_field(rng);
            break;
        case 3:
            g = generate_field(rng);
            g.text = with_inner_blanks(rng, g.text);
            break;
        case 4:
            g.text = long_significand(rng);
            g.decimals = 10;
            covered = false;
            break;
        default:
            g.text = junk(rng);
            g.decimals = pick(rng, 11);
            covered = false;
            break;
        }
        const RealField got = read_exponent_field(g.text, g.decimals);
        const IntegerField integer = read_integer_field(std::string_view(g.text).substr(0, 11));
        digest.bytes(g.text);
        digest.word(static_cast<std::uint64_t>(g.decimals));
        digest.word(static_cast<std::uint64_t>(got.error));
        digest.word(std::bit_cast<std::uint64_t>(got.value));
        digest.word(static_cast<std::uint64_t>(integer.error));
        digest.word(static_cast<std::uint32_t>(integer.value));
#if LDBL_MANT_DIG == 64
        if (covered && mismatches < 10) {
            const RealField expected = oracle_read(g);
            if (got.error != expected.error ||
                std::bit_cast<std::uint64_t>(got.value) != std::bit_cast<std::uint64_t>(expected.value)) {
                ++mismatches;
                ADD_FAILURE() << '"' << g.text << "\" decimals " << g.decimals << ": not the transcription's";
            }
        }
#else
        (void)covered;
#endif
    }
    EXPECT_EQ(hex(digest.value()), hex(READING_DIGEST));
}

// A double of a given size: random significand bits, binary exponent e.
double sized(std::mt19937_64& rng, int e)
{
    const std::uint64_t bits = (static_cast<std::uint64_t>(1023 + e) << 52) | (rng() >> 12);
    return std::bit_cast<double>(bits);
}

TEST(Digests, WritingGivesTheSameTextsOnEveryMachine)
{
    std::mt19937_64 rng(17);
    Digest digest;
    [[maybe_unused]] int mismatches = 0;
    for (int i = 0; i < CASES; ++i) {
        const int width = 1 + pick(rng, MAX_FIXED_WIDTH);
        const int decimals = pick(rng, MAX_FIXED_DECIMALS + 1);
        double x = 0.0;
        switch (i % 5) {
        case 0:
            x = sized(rng, pick(rng, 80) - 45);
            break;
        case 1: {
            // Odd multiples of a power of two: exact ties at some decimal.
            const int odd = 2 * pick(rng, 1 << 20) + 1; // one draw a statement, in a fixed order
            x = static_cast<double>(odd) / static_cast<double>(1 << (1 + pick(rng, 20)));
            break;
        }
        case 2: {
            // Next to a halfway point of the field's last decimal: (n + 1/2)
            // / 10^d, one correctly rounded division, then a few steps.
            const double scale = DOUBLE_POWERS_OF_TEN[static_cast<std::size_t>(decimals)];
            x = (static_cast<double>(rng() % 100000000) + 0.5) / scale;
            for (int step = pick(rng, 7) - 3; step != 0; step += step > 0 ? -1 : 1) {
                x = std::nextafter(x, step > 0 ? INFINITY : 0.0);
            }
            break;
        }
        case 3:
            x = static_cast<double>(rng() % 100000000000) / 1000.0; // fits or overflows the field
            break;
        default:
            x = pick(rng, 2) == 0 ? 0.0 : -0.0;
            break;
        }
        if (pick(rng, 2) == 0) {
            x = -x;
        }
        std::string text(static_cast<std::size_t>(width), '?');
        write_fixed_field(x, decimals, text);
        digest.word(std::bit_cast<std::uint64_t>(x));
        digest.word(static_cast<std::uint64_t>(width * 100 + decimals));
        digest.bytes(text);

        const auto bits = static_cast<std::uint32_t>(rng());
        const auto value = static_cast<std::int32_t>(bits >> pick(rng, 32));
        std::string integer(static_cast<std::size_t>(1 + pick(rng, 11)), '?');
        write_integer_field(pick(rng, 2) == 0 ? value : -value, integer);
        digest.bytes(integer);
#if LDBL_MANT_DIG == 64
        const std::string expected = oracle_fixed(x, width, decimals);
        if (text != expected && mismatches < 10) {
            ++mismatches;
            ADD_FAILURE() << std::hexfloat << x << " width " << width << " decimals " << decimals
                          << ": got \"" << text << "\", the transcription gives \"" << expected << '"';
        }
#endif
    }
    EXPECT_EQ(hex(digest.value()), hex(WRITING_DIGEST));
}

} // namespace
} // namespace crd2f01
