/*
 * Checks the integer and fixed-point writers, which fill a field supplied by the caller and take
 * its size as the width. Tables pin down padding, rounding, signs and the asterisks of a value
 * that does not fit. Random tests then compare the shortcuts with the general writers, and
 * write_fixed_field with a rounding done on the exact decimal digits from the C library. Fields
 * start out full of '?', so a column left unwritten shows up in the comparison. The last test
 * covers the choice of the scaling power.
 */
#include "crd2f01/numbers/number_write.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace crd2f01 {
namespace {

std::string integer_text(std::int32_t value, std::size_t width)
{
    std::string field(width, '?');
    write_integer_field(value, field);
    return field;
}

std::string fixed_text(double value)
{
    std::string field(10, '?');
    write_fixed_field(value, 5, field);
    return field;
}

struct IntegerCase {
    std::int32_t value;
    std::size_t width;
    const char* text;
};

TEST(IntegerFieldWriter, WritesTheTable)
{
    // The sign takes a column: 999 fits three columns and -100 does not. INT32_MIN needs its own
    // rows because its magnitude, 2147483648, is no std::int32_t.
    const IntegerCase cases[] = {
        {0, 3, "  0"},
        {7, 3, "  7"},
        {-7, 3, " -7"},
        {-99, 3, "-99"},
        {999, 3, "999"},
        {-100, 3, "***"},
        {1000, 3, "***"},
        {-5, 3, " -5"},
        {-999, 4, "-999"},
        {9999, 4, "9999"},
        {10000, 4, "****"},
        {-1000, 4, "****"},
        {INT32_MIN, 4, "****"},
        {INT32_MIN, 11, "-2147483648"},
        {INT32_MAX, 12, "  2147483647"},
        {1, 1, "1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(integer_text(c.value, c.width), c.text) << c.value << " width " << c.width;
    }
}

struct FixedCase {
    double value;
    const char* text;
};

TEST(FixedFieldWriter, WritesTheTable)
{
    // Ties go away from zero: 0.015625 is exact in binary and gives 0.01563 for either sign. A
    // negative value that rounds to zero loses its minus, one that rounds to 0.00001 keeps it.
    // Width is judged after rounding, so 999.999995 becomes 1000.00000, while its negative would
    // need 11 columns and gives asterisks.
    const FixedCase cases[] = {
        {0.5, "   0.50000"},
        {-0.5, "  -0.50000"},
        {0.0, "   0.00000"},
        {-0.0, "   0.00000"},
        {-0.000004, "   0.00000"},
        {0.000005, "   0.00001"},
        {-0.000005, "  -0.00001"},
        {1.234565, "   1.23456"},
        {0.015625, "   0.01563"},
        {-0.015625, "  -0.01563"},
        // y = m x 10^8 rounds to exactly the halfway point 4968500.
        {0.049685, "   0.04969"},
        {99.999995, "  99.99999"},
        {999.999995, "1000.00000"},
        {-99.999996, "-100.00000"},
        {1234.56789, "1234.56789"},
        {9999.99999, "9999.99999"},
        {-1234.56789, "**********"},
        {-999.99999, "-999.99999"},
        {-999.999995, "**********"},
        {9999.999995, "**********"},
        {12345.6, "**********"},
        {-99999.99999, "**********"},
        {10583.5437774658203125, "**********"},
        {0.52918, "   0.52918"},
        {0.529177188873291015625, "   0.52918"},
        {-1.3229429721832275390625, "  -1.32294"},
        {5.29177188873291015625, "   5.29177"},
        {1e-300, "   0.00000"},
        {4.9e-324, "   0.00000"},
        {1e300, "**********"},
        {8192.0, "8192.00000"},
        {0.0625, "   0.06250"},
        {0x1p-17, "   0.00001"},
        {0x1p-30, "   0.00000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixed_text(c.value), c.text) << c.value;
    }
}

TEST(FixedFieldWriter, DropsTheLeadingZeroOnlyWhenTheFieldIsTooNarrow)
{
    // "-0.50000" has 8 characters, so in 7 columns the zero before the point goes. "-.25000" still
    // has 7 and does not fit 6. With no decimals the point is written all the same, as in " 2.".
    std::string field(7, '?');
    write_fixed_field(-0.5, 5, field);
    EXPECT_EQ(field, "-.50000");
    field.assign(6, '?');
    write_fixed_field(0.25, 5, field);
    EXPECT_EQ(field, ".25000");
    field.assign(6, '?');
    write_fixed_field(-0.25, 5, field);
    EXPECT_EQ(field, "******");
    field.assign(3, '?');
    write_fixed_field(1.5, 0, field);
    EXPECT_EQ(field, " 2.");
}

TEST(IntegerFieldWriter, TheWordShortcutAgreesWithTheGeneralWriter)
{
    std::mt19937_64 rng(10);
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + static_cast<int>(rng() % 10);
        // A ten-digit draw can exceed the 32-bit range; the cast reduces it modulo 2^32, so
        // 3000000000 becomes -1294967296.
        auto value = static_cast<std::int32_t>(rng() % static_cast<std::uint64_t>(std::pow(10.0, digits)));
        value = rng() & 1 ? -value : value;
        // Widths from 1 to 9 are often too narrow for the value, so the asterisks of both writers
        // are compared as well.
        const auto width = static_cast<std::size_t>(1 + rng() % 9);
        std::string fast(width, '?');
        std::string general(width, '?');
        write_integer_field(value, fast);
        integer_field::write_any(value, general);
        ASSERT_EQ(fast, general) << value << " width " << width;
    }
}

// The neighbouring double on the side of zero; for 2^13 it is the largest double under 8192.
double below(double x)
{
    return std::nextafter(x, 0.0);
}

// The word-at-a-time writer of the coordinate range against the general
// one, on the values where the two could part: halfway points of the last
// decimal and their neighbours, the ends of the range, and the widths of
// the integer part, for every number of decimals it takes. Every value in
// the range whose integer part leaves a column for the sign must be its.
TEST(FixedFieldWriter, TheCoordinateRangeAgreesWithTheGeneralWriter)
{
    std::mt19937_64 rng(20270103);
    // Half a power of two beyond the range 2^-4 to 2^13 at either end, so values the shortcut must
    // decline turn up too.
    std::uniform_real_distribution<double> log_size(-4.5, 13.5);
    for (int i = 0; i < 300000; ++i) {
        const int decimals = 4 + static_cast<int>(rng() % 5);
        const double unit = std::pow(10.0, -decimals);
        double x = std::exp2(log_size(rng));
        if (i % 2 == 0) {
            x = (std::floor(x / unit) + 0.5) * unit; // near a halfway point
            // Moves x by up to three neighbouring doubles, up or down, or leaves it on the
            // computed halfway point.
            for (int step = static_cast<int>(rng() % 7) - 3; step != 0; step += step > 0 ? -1 : 1) {
                x = std::nextafter(x, step > 0 ? INFINITY : 0.0);
            }
        }
        x = rng() & 1 ? -x : x;
        std::string fast(10, '?');
        std::string general(10, '?');
        const bool taken = fixed_field::write_coordinate_range(x, decimals, fast);
        fixed_field::write_any(x, decimals, general);
        // What fits the integer columns, one of them the sign's for a negative value.
        const int columns = 9 - decimals - (x < 0 ? 1 : 0);
        // Taking off one unit of the last decimal leaves space for rounding up. A negative value
        // with 5 decimals has 3 integer columns, so room is 999.99999. With 8 decimals a negative
        // value has no integer column, and room 0 demands nothing.
        const double room = columns > 0 ? std::pow(10.0, columns) - unit : 0.0;
        const bool in_range = std::fabs(x) >= 0x1p-4 && std::fabs(x) < 0x1p13;
        if (in_range && std::fabs(x) < room) {
            ASSERT_TRUE(taken) << std::hexfloat << x << " decimals " << decimals;
        }
        // The reverse direction: whatever the shortcut accepts must be in range and match the
        // general writer. When it declines, the contents of fast are not looked at.
        if (taken) {
            ASSERT_TRUE(in_range) << std::hexfloat << x;
            ASSERT_EQ(fast, general) << std::hexfloat << x << std::defaultfloat << " (" << x << ") decimals "
                                     << decimals;
        }
    }
    std::string field(10, '?');
    EXPECT_FALSE(fixed_field::write_coordinate_range(below(0x1p-4), 5, field));
    EXPECT_TRUE(fixed_field::write_coordinate_range(0x1p-4, 5, field));
    EXPECT_EQ(field, "   0.06250");
    // The range is tested on the value before rounding, so this one is accepted although it prints
    // as 8192.00000.
    EXPECT_TRUE(fixed_field::write_coordinate_range(below(0x1p13), 5, field));
    EXPECT_EQ(field, "8192.00000");
    EXPECT_FALSE(fixed_field::write_coordinate_range(-below(0x1p13), 5, field)); // no column for the sign
    EXPECT_FALSE(fixed_field::write_coordinate_range(0x1p13, 5, field));
    EXPECT_FALSE(fixed_field::write_coordinate_range(-0.5, 8, field)); // "-.50000000" is the general one's
    // Nine columns would hold "0.50000", but the shortcut declines that width.
    EXPECT_FALSE(fixed_field::write_coordinate_range(0.5, 5, std::span(field).first(9)));
}

// From 2^-4 up, y = m x 10^K is exact, so the field is m rounded half away
// from zero on its exact decimal expansion, which the C library prints.
std::string exactly_rounded_field(double x, int decimals, std::size_t width)
{
    char buffer[400];
    // A double of at least 2^-4 has no bit below 2^-56, so it has at most 56 decimal places and
    // 100 print it exactly.
    std::snprintf(buffer, sizeof buffer, "%.100f", std::fabs(x));
    std::string digits = buffer;
    const std::size_t point = digits.find('.');
    // The digits without their point, a whole number of units of the last decimal.
    std::string kept = digits.substr(0, point) + digits.substr(point + 1, static_cast<std::size_t>(decimals));
    if (digits[point + 1 + static_cast<std::size_t>(decimals)] >= '5') {
        std::size_t i = kept.size();
        // Carries through trailing nines: 9.996 with 2 decimals has kept "999" and next digit 6,
        // becomes "000", and then gets a leading 1 for 10.00.
        while (i > 0 && kept[i - 1] == '9') {
            kept[--i] = '0';
        }
        if (i == 0) {
            kept.insert(0, "1");
        } else {
            ++kept[i - 1];
        }
    }
    // For all zeros find_first_not_of returns npos, and the min turns that into erasing
    // everything; empty then means zero, which gets no sign.
    kept.erase(0, std::min(kept.find_first_not_of('0'), kept.size()));
    const auto d = static_cast<std::size_t>(decimals);
    const bool zero = kept.empty();
    // Restores at least one integer digit. 0.0625 with 5 decimals is "6250" at this point, gets
    // two zeros, and splits into "0" and "06250".
    kept.insert(0, kept.size() <= d ? d + 1 - kept.size() : 0, '0');
    std::string integer = kept.substr(0, kept.size() - d);
    const std::string sign = !zero && std::signbit(x) ? "-" : "";
    std::string text = sign + integer + "." + kept.substr(kept.size() - d);
    if (text.size() > width && integer == "0") {
        text = sign + "." + kept.substr(kept.size() - d);
    }
    if (text.size() > width) {
        return std::string(width, '*');
    }
    return std::string(width - text.size(), ' ') + text;
}

TEST(FixedFieldWriter, EveryWidthAndNumberOfDecimalsAgreesWithExactRounding)
{
    std::mt19937_64 rng(20261222);
    std::uniform_real_distribution<double> log_size(-4.0, 15.0);
    for (int i = 0; i < 200000; ++i) {
        double x = std::exp2(log_size(rng));
        // One value in four is rounded to 3 decimals, and every second of those gets 0.0005 added
        // to end in a 5 at the fourth.
        if (i % 4 == 0) {
            // An exact tie of some decimal place, or a neighbour of it.
            x = std::round(x * 1e3) / 1e3 + 5e-4 * static_cast<double>(i % 8 < 4 ? 1 : 0);
            x = i % 3 == 0 ? std::nextafter(x, 0.0) : x;
        }
        // Keeps to values for which y is exact. Below 2^-4 the writer rounds a scaled value that
        // may itself be rounded, as with 0.049685 in the table, and the exact digits would be the
        // wrong reference.
        if (x < 0x1p-4) {
            continue;
        }
        x = rng() & 1 ? -x : x;
        const int decimals = static_cast<int>(rng() % (MAX_FIXED_DECIMALS + 1));
        // Width and decimals are drawn independently, so fields that cannot hold the decimals
        // occur and must come out as asterisks.
        const auto width = static_cast<std::size_t>(1 + rng() % MAX_FIXED_WIDTH);
        std::string field(width, '?');
        write_fixed_field(x, decimals, field);
        ASSERT_EQ(field, exactly_rounded_field(x, decimals, width))
            << std::hexfloat << x << std::defaultfloat << " (" << x << ") decimals " << decimals;
    }
}

struct PowerCase {
    double m;
    int power;
};

TEST(FixedFieldWriter, ChoosesTheScalingPowerByBinaryExponent)
{
    // Pairs on either side of each switch. The steps in oracle_fixed give the same powers: for
    // 2^-4 the exponent is -4, q is 0 and k is -4, rounded up to 4. For 4.9e-324 the exponent is
    // -1074, q is -323 and k is -327, rounded up to 328.
    const PowerCase cases[] = {
        {0x1p13, 0},          {below(0x1p13), 4}, {0x1p-4, 4},          {below(0x1p-4), 8}, {0x1p-17, 8},
        {below(0x1p-17), 12}, {0x1p-30, 12},      {below(0x1p-30), 16}, {1e300, 0},         {4.9e-324, 328},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixed_field::scaling_power(Extended::from_double(c.m)), c.power) << c.m;
    }
}

} // namespace
} // namespace crd2f01
