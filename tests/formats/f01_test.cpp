// The F01.F05 layout: the ranges its fields hold are those the writer
// writes without asterisks.
#include "crd2f01/formats/f01.hpp"
#include "crd2f01/numbers/number_write.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace crd2f01 {
namespace {

// The vector's size is the width the writer sees. A value that doesn't fit shows as an asterisk,
// so one search of the field decides.
bool fits(std::int32_t n, int width)
{
    std::vector<char> field(static_cast<std::size_t>(width));
    write_integer_field(n, field);
    return std::find(field.begin(), field.end(), '*') == field.end();
}

TEST(F01Layout, AnIntegerRangeIsWhatItsFieldHoldsWithoutAsterisks)
{
    // Both ends and the integers just outside them are tried, so a range too narrow fails as
    // surely as one too wide. For width 3, -99 and 999 fit, while -100 and 1000 don't.
    for (int width = 1; width <= 6; ++width) {
        const IntegerRange range = integer_range(width);
        EXPECT_TRUE(fits(range.lowest, width) && fits(range.highest, width)) << width;
        EXPECT_FALSE(fits(range.lowest - 1, width)) << width;
        EXPECT_FALSE(fits(range.highest + 1, width)) << width;
    }
    EXPECT_EQ(ROW_NEQ_RANGE.text(), "-999 to 9999");
}

TEST(F01Layout, TheCoordinateRangeIsWhatTheFieldHoldsWithoutAsterisks)
{
    const std::string text = coordinate_range_text();
    ASSERT_EQ(text, "-999.99999 to 9999.99999");
    const auto written = [](double value) {
        std::string field(static_cast<std::size_t>(COORDINATE_WIDTH), ' ');
        write_fixed_field(value, COORDINATE_DECIMALS, field);
        return field;
    };
    EXPECT_EQ(written(-999.99999), "-999.99999");
    EXPECT_EQ(written(9999.99999), "9999.99999");
    // With its sign, point and five decimals -1000.00000 needs eleven characters, as 10000.00000
    // does, one more than the field has.
    EXPECT_EQ(written(-1000.0), "**********");
    EXPECT_EQ(written(10000.0), "**********");
}

} // namespace
} // namespace crd2f01
