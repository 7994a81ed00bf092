// The atom row of the result file, column by column.
#include "crd2f01/conversion/result_file.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace crd2f01 {
namespace {

// The values go in the order of the row's columns, and only the built.length bytes are returned,
// so the expected text must include the closing CR LF.
std::string row(std::int32_t z, std::int32_t neq, double x, double y, double zc)
{
    std::array<char, RECORD_WITH_TERMINATOR> out{};
    const std::array values = {WriteValue::of(z), WriteValue::of(neq), WriteValue::of(x), WriteValue::of(y),
                               WriteValue::of(zc)};
    // A number too wide for its column is no failure: the rows with asterisks must also give
    // FailureCode::none here.
    const BuiltRecord built = build_record(ATOM_ROW_FIELDS, values, out);
    EXPECT_EQ(built.failure, FailureCode::none);
    return std::string(out.data(), built.length);
}

TEST(AtomRow, RendersEveryColumn)
{
    struct RowCase {
        std::string got;
        std::string expected;
    };
    // A minus sign takes a column too: -999 fills the four of the second number, while -1000 needs
    // five and becomes ****. Likewise 9999.99999 just fills its ten, and 10583.54377 would need
    // eleven.
    const RowCase cases[] = {
        {row(6, 1, 1.234565, -0.5, 0.0), "    6    1   1.23456  -0.50000   0.00000\r\n"},
        {row(1000, 10000, 0, 0, 0), "  *** ****   0.00000   0.00000   0.00000\r\n"},
        {row(-5, -999, 9999.99999, -999.99999, 10583.5437774658203125),
         "   -5 -9999999.99999-999.99999**********\r\n"},
        {row(-100, -1000, 0, 0, 0), "  *** ****   0.00000   0.00000   0.00000\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
}

} // namespace
} // namespace crd2f01
