/*
 * Checks the integer and fixed-point field writers against tables of values and the exact
 * characters expected for them. Two helpers make a field of the wanted width, let a writer fill it
 * in place and return all of it, so leading blanks and asterisks are compared too. A last test
 * goes below the writers and checks the power of ten chosen for scaling at each change of range.
 * The tests share no state and can run in any order.
 */
#include "records/number_write.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace crd2f01 {
namespace {

std::string integer_text(std::int32_t value, std::size_t width)
{
    // The question marks are characters the writer doesn't produce, so a column it failed to fill
    // shows in the comparison.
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
    // A minus sign takes one column, so width 3 holds -99 and 999 but neither -100 nor 1000.
    // INT32_MIN needs all of its 11 columns and is the one value whose negative doesn't fit in 32
    // bits.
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
    // 0.015625 is exact in binary, a true tie, and goes away from zero to 0.01563. 1.234565 has no
    // exact double, so its result depends on the stored and scaled value. The sign is dropped when
    // all digits round to zero. Width is judged after rounding: 999.999995 becomes 1000.00000 and
    // just fits, while -999.999995 would need eleven columns and gives asterisks.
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
    // "-0.50000" needs eight columns, and leaving out the zero makes it fit seven. In six, .25000
    // still fits but -.25000 doesn't, so the field is filled with asterisks.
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
    // With no decimals the point is still written, and the tie at 1.5 goes up to 2.
    write_fixed_field(1.5, 0, field);
    EXPECT_EQ(field, " 2.");
}

// For a positive x this is the largest double smaller than x, which tests a limit from just
// beneath.
double below(double x)
{
    return std::nextafter(x, 0.0);
}

struct PowerCase {
    double m;
    int power;
};

TEST(FixedFieldWriter, ChoosesTheScalingPowerByBinaryExponent)
{
    // The power rises by four at each limit: 0 from 2^13 up, 4 from 2^-4, 8 from 2^-17, 12 from
    // 2^-30 and 16 just below that. Each limit is tried with its lower neighbour, so one moved by
    // a single binary exponent would be noticed. The smallest double needs 328.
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
