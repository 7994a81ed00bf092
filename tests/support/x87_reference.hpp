// The reference for the exponent field's decimal-to-binary step, where
// long double is the x87 80-bit format: significand x 10^power formed and
// applied in that format from correctly rounded powers 10^(2^k), rounded
// once to a double. The tests and the fuzz target both hold the readers to
// it; where long double is another format there is no reference.
#pragma once

#include "crd2f01/numbers/number_read.hpp"

#include <cfloat>

#if LDBL_MANT_DIG == 64
#define CRD2F01_X87_REFERENCE 1

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace crd2f01::reference {

inline long double x87_power_constant(int k)
{
    static const auto constants = [] {
        std::array<long double, 13> c{};
        for (int i = 0; i < 13; ++i) {
            const std::string text = "1e" + std::to_string(1 << i);
            c[static_cast<std::size_t>(i)] = std::strtold(text.c_str(), nullptr); // correctly rounded
        }
        return c;
    }();
    return constants[static_cast<std::size_t>(k)];
}

// significand (at most 19 digits, not 0) x 10^power with its sign; a Q
// field may reach the largest doubles that the others refuse.
inline RealField x87_read(std::uint64_t significand, long long power, bool negative, bool letter_q)
{
    if (std::llabs(power) > 4096) {
        return {0.0, FieldError::range_exceeded};
    }
    long double p = 1.0L;
    for (int k = 0; k < 13; ++k) {
        if ((std::llabs(power) >> k) & 1) {
            p *= x87_power_constant(k);
        }
    }
    const auto n = static_cast<long double>(significand);
    const auto r = static_cast<double>(power >= 0 ? n * p : n / p);
    if (std::isinf(r) || r < DBL_MIN || (std::bit_cast<std::uint64_t>(r) > 0x7FEFFFFFFFFFFFFB && !letter_q)) {
        return {0.0, FieldError::range_exceeded};
    }
    return {negative ? -r : r, FieldError::none};
}

} // namespace crd2f01::reference

#endif
