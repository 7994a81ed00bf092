// The nearest-text search as it first stood, kept as the oracle the writer's
// own search is held to: the nearest ten-digit text by glibc's printing,
// each neighbour's text made a character at a time and compared as strings.
#pragma once

#include "crd2f01/conversion/atom_table.hpp"
#include "crd2f01/formats/f01.hpp"
#include "crd2f01/formats/f05.hpp"
#include "crd2f01/numbers/number_read.hpp"
#include "crd2f01/numbers/number_write.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace crd2f01::oracle {

// The field's text composed a character at a time, right to left.
inline std::string text_of(const BohrDigits& t)
{
    // Filled from the right end, so the columns left of the sign or leading zero stay blank.
    // Digits 1442312738 with exponent 1 give 0.1442312738D+01.
    std::string field(BOHR_WIDTH, ' ');
    std::size_t at = field.size();
    const auto put_digits = [&](std::uint64_t n, int count) {
        for (int i = 0; i < count; ++i) {
            field[--at] = static_cast<char>('0' + n % 10);
            n /= 10;
        }
    };
    put_digits(static_cast<std::uint64_t>(std::abs(t.exponent)), BOHR_EXPONENT_DIGITS);
    field[--at] = t.exponent < 0 ? '-' : '+';
    field[--at] = 'D';
    put_digits(t.digits, BOHR_DECIMALS);
    field[--at] = '.';
    field[--at] = '0';
    if (t.negative) {
        field[--at] = '-';
    }
    return field;
}

inline std::string fixed_text(double angstrom)
{
    std::string text(static_cast<std::size_t>(COORDINATE_WIDTH), ' ');
    write_fixed_field(angstrom, COORDINATE_DECIMALS, text);
    return text;
}

inline std::string converted(const std::string& field)
{
    // Reads the text back and prints it in angstrom. A field that cannot be read gives an empty
    // string, which equals no wanted text, so the search passes over it.
    const RealField read = read_exponent_field(field, BOHR_DECIMALS);
    return read.error == FieldError::none ? fixed_text(BOHR_TO_ANGSTROM * read.value) : std::string();
}

inline BohrDigits nearest(double bohr)
{
    BohrDigits t{std::signbit(bohr), 0, 0};
    // Both zeros end here, so -0.0 loses its sign.
    if (bohr == 0.0) {
        return {};
    }
    char digits[40];
    std::snprintf(digits, sizeof digits, "%.*e", BOHR_DECIMALS - 1, std::fabs(bohr));
    const std::string s = digits;
    // The print has one digit before its point and the field has none. 1.442312738e+00 therefore
    // becomes digits 1442312738, and its exponent goes up by one to 1.
    t.digits = std::strtoull((s.substr(0, 1) + s.substr(2, BOHR_DECIMALS - 1)).c_str(), nullptr, 10);
    t.exponent = std::atoi(s.c_str() + s.find('e') + 1) + 1;
    // A magnitude too small for the exponent's digits becomes zero but keeps its sign.
    if (t.exponent < -BOHR_LARGEST_EXPONENT) {
        t = {t.negative, 0, 0};
    }
    return t;
}

inline std::optional<BohrDigits> stepped(const BohrDigits& t, int step)
{
    constexpr std::uint64_t LOWEST = BOHR_DIGITS_END / 10;
    // Zero has no last digit to step, so a step of any size gives the same small value,
    // 0.1000000000D-09, with the sign of the step.
    if (t.digits == 0) {
        if (step == 0) {
            return t;
        }
        return BohrDigits{step < 0, LOWEST, -(BOHR_DECIMALS - 1)};
    }
    BohrDigits s = t;
    // The step acts on the magnitude: for a negative value, a positive step leads away from zero.
    const auto n = static_cast<std::int64_t>(t.digits) + step;
    // Keeps the digit count fixed: 9999999999 plus 1 becomes 1000000000 with the exponent raised,
    // and 1000000000 minus 1 becomes 9999999990 with it lowered.
    if (n >= static_cast<std::int64_t>(BOHR_DIGITS_END)) {
        s.digits = static_cast<std::uint64_t>(n) / 10;
        ++s.exponent;
    } else if (n < static_cast<std::int64_t>(LOWEST)) {
        s.digits = static_cast<std::uint64_t>(n) * 10;
        --s.exponent;
    } else {
        s.digits = static_cast<std::uint64_t>(n);
    }
    if (std::abs(s.exponent) > BOHR_LARGEST_EXPONENT || s.digits < LOWEST) {
        return std::nullopt;
    }
    return s;
}

inline std::string nearest_bohr_field(double bohr)
{
    return text_of(nearest(bohr));
}

inline std::optional<std::string> bohr_field(double angstrom)
{
    if (!std::isfinite(angstrom)) {
        return std::nullopt;
    }
    const std::string wanted = fixed_text(angstrom);
    // Asterisks mean that the value does not fit the angstrom field.
    if (wanted.find('*') != std::string::npos) {
        return std::nullopt;
    }
    const BohrDigits start = nearest(angstrom / BOHR_TO_ANGSTROM);
    // Tries steps 0, 1, -1, 2, -2 and so on, so the first match is the one fewest steps from the
    // start, the larger magnitude first at equal distance.
    for (int distance = 0; distance <= 64; ++distance) {
        for (const int step : {distance, -distance}) {
            if (const std::optional<BohrDigits> t = stepped(start, step)) {
                const std::string field = text_of(*t);
                if (converted(field) == wanted) {
                    return field;
                }
            }
            if (distance == 0) {
                break;
            }
        }
    }
    return std::nullopt;
}

} // namespace crd2f01::oracle
