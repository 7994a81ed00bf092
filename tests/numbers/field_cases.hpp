// Field texts and values for the number conversion tests: generators of
// fixed-seed streams (only std::mt19937_64's raw output, which every
// standard library gives alike, one draw a statement) and, where long
// double is the x87 80-bit format, a plain transcription of both
// conversions in it.
#pragma once

#include "crd2f01/numbers/number_read.hpp"
#include "tests/support/x87_reference.hpp"

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace crd2f01::field_cases {

struct GeneratedField {
    std::string text;
    int decimals = 0;
    // What the text means, kept apart from the text itself.
    std::string digit_string;
    bool has_point = false;
    int fraction_digits = 0;
    int exponent = 0;
    bool letter_q = false;
    bool negative = false;
};

inline GeneratedField generate_field(std::mt19937_64& rng)
{
    GeneratedField g;
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint64_t>(n)); };
    const int length = 1 + pick(25);
    for (int i = 0; i < length; ++i) {
        const int kind = pick(10);
        g.digit_string += kind == 0 ? '0' : static_cast<char>('0' + pick(10));
    }
    if (pick(4) == 0) {
        // One draw a statement: the order in which arguments are evaluated
        // differs between machines, and the stream must not.
        const auto replaced = static_cast<std::size_t>(pick(length));
        const auto zeros = static_cast<std::size_t>(pick(length));
        g.digit_string.replace(0, replaced, zeros, '0');
        g.digit_string.resize(static_cast<std::size_t>(length), '0');
    }
    g.decimals = pick(11);
    const int sign = pick(3);
    g.negative = sign == 2;
    std::string text = sign == 0 ? "" : (sign == 1 ? "+" : "-");
    g.has_point = pick(3) != 0;
    if (g.has_point) {
        const int point = pick(length + 1);
        g.fraction_digits = length - point;
        text += g.digit_string.substr(0, static_cast<std::size_t>(point)) + "." +
                g.digit_string.substr(static_cast<std::size_t>(point));
    } else {
        text += g.digit_string;
    }
    if (pick(5) != 0) {
        static const char* const letters[] = {"E", "e", "D", "d", "Q", "q", ""};
        const std::string letter = letters[pick(7)];
        g.letter_q = letter == "Q" || letter == "q";
        g.exponent = pick(841) - 420;
        std::string exponent_sign = g.exponent < 0 ? "-" : (pick(2) == 0 || letter.empty() ? "+" : "");
        text += letter + exponent_sign + std::to_string(std::abs(g.exponent));
    }
    const int padding = pick(6);
    g.text = pick(2) == 0 ? std::string(static_cast<std::size_t>(padding), ' ') + text
                          : text + std::string(static_cast<std::size_t>(padding), ' ');
    return g;
}

// The layout of real coordinates, "   -0.1234567890D+03": a mantissa of up
// to 16 characters right against a letter, a sign and two digits in the
// last columns of a field of 20.
inline GeneratedField generate_aligned_field(std::mt19937_64& rng)
{
    GeneratedField g;
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint64_t>(n)); };
    const int length = 1 + pick(15);
    for (int i = 0; i < length; ++i) {
        g.digit_string += pick(8) == 0 ? '0' : static_cast<char>('0' + pick(10));
    }
    const int sign = pick(3);
    g.negative = sign == 2;
    const int point = pick(3) == 0 ? pick(length + 1) : 1;
    g.has_point = true;
    g.fraction_digits = length - point;
    g.decimals = 10;
    std::string text = (sign == 0 ? "" : (sign == 1 ? "+" : "-")) +
                       g.digit_string.substr(0, static_cast<std::size_t>(point)) + "." +
                       g.digit_string.substr(static_cast<std::size_t>(point));
    static const char letters[] = {'E', 'e', 'D', 'd', 'Q', 'q'};
    const char letter = letters[pick(6)];
    g.letter_q = letter == 'Q' || letter == 'q';
    g.exponent = pick(199) - 99;
    const int magnitude = std::abs(g.exponent);
    text += std::string{letter, g.exponent < 0 || (g.exponent == 0 && pick(2) == 0) ? '-' : '+',
                        static_cast<char>('0' + magnitude / 10), static_cast<char>('0' + magnitude % 10)};
    g.text = std::string(text.size() < 20 ? 20 - text.size() : 0, ' ') + text;
    return g;
}

#if LDBL_MANT_DIG == 64

inline RealField oracle_read(const GeneratedField& g)
{
    const std::size_t first = g.digit_string.find_first_not_of('0');
    if (first == std::string::npos) {
        return {0.0, FieldError::none};
    }
    std::string significant = g.digit_string.substr(first);
    long long power = g.exponent - (g.has_point ? g.fraction_digits : g.decimals);
    if (significant.size() > 19) {
        power += static_cast<long long>(significant.size() - 19);
        significant.resize(19);
    }
    while (significant.back() == '0') {
        significant.pop_back();
        ++power;
    }
    return crd2f01::reference::x87_read(std::stoull(significant), power, g.negative, g.letter_q);
}

// The fixed-point field of `width` with `d` decimals: y = m x 10^K in the
// x87 format, printed exactly by the C library, then rounded half up on its
// decimal digits.
inline std::string oracle_fixed(double x, int width, int d)
{
    const double m = std::fabs(x);
    std::string text;
    bool zero = true;
    if (m != 0.0) {
        int binary_exponent = 0;
        std::frexp(m, &binary_exponent);
        const int e = binary_exponent - 1;
        const int q = (e + 1) * 30103 / 100000;
        const int k = q - 4;
        const int big_k = k >= 0 ? 0 : (-k + 3) / 4 * 4;
        long double ten_k = 1.0L;
        for (int i = 0; i < big_k && big_k <= 27; ++i) {
            ten_k *= 10.0L;
        }
        if (big_k <= 27) {
            const long double y = static_cast<long double>(m) * ten_k;
            char buffer[256];
            std::snprintf(buffer, sizeof buffer, "%.80Lf", y);
            std::string digits = buffer; // exact: y has fewer than 80 binary fraction digits
            const std::size_t point = digits.find('.');
            std::string whole = digits.substr(0, point) + digits.substr(point + 1);
            // Keep digits down to 10^(K-d); the next one decides, half up.
            const long long keep = static_cast<long long>(point) - (big_k - d);
            std::string kept = keep > 0 ? whole.substr(0, static_cast<std::size_t>(keep)) : "0";
            const char next = keep >= 0 && keep < static_cast<long long>(whole.size())
                                  ? whole[static_cast<std::size_t>(keep)]
                                  : '0';
            if (next >= '5') {
                int i = static_cast<int>(kept.size()) - 1;
                while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') {
                    kept[static_cast<std::size_t>(i--)] = '0';
                }
                if (i < 0) {
                    kept.insert(0, "1");
                } else {
                    ++kept[static_cast<std::size_t>(i)];
                }
            }
            // kept counts units of 10^(K-d) of y; divided by 10^K they are
            // units of 10^-d of r.
            std::string units = kept;
            units.erase(0, std::min(units.find_first_not_of('0'), units.size()));
            if (!units.empty()) {
                zero = false;
                while (units.size() <= static_cast<std::size_t>(d)) {
                    units.insert(0, "0");
                }
                text = units.substr(0, units.size() - d) + "." + units.substr(units.size() - d);
            }
        }
    }
    if (zero) {
        text = "0." + std::string(static_cast<std::size_t>(d), '0');
    } else if (std::signbit(x)) {
        text = "-" + text;
    }
    const auto w = static_cast<std::size_t>(width);
    if (text.size() > w && text.find("0.") == (text[0] == '-' ? 1u : 0u)) {
        text.erase(text.find("0."), 1); // the "0" before the point goes first
    }
    if (text.size() > w) {
        return std::string(w, '*');
    }
    return std::string(w - text.size(), ' ') + text;
}

#endif

} // namespace crd2f01::field_cases
