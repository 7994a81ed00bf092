// Building records from field lists.
#include "crd2f01/records/field_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace crd2f01 {
namespace {

TEST(FieldWriter, SkipsNeverLengthenTheRecordAndLiteralsStayWhole)
{
    std::array<char, RECORD_WITH_TERMINATOR> out{};
    const FieldLayout trailing_skip{std::array{fields::literal("ab"), fields::skip(5)}};
    EXPECT_EQ(std::string(out.data(), build_record(trailing_skip, {}, out).length), "ab\r\n");
    const FieldLayout inner_skip{std::array{fields::literal(" a"), fields::skip(3), fields::literal("b ")}};
    EXPECT_EQ(std::string(out.data(), build_record(inner_skip, {}, out).length), " a   b \r\n");
    const FieldLayout too_long{std::array{fields::skip(1020), fields::literal("12345")}};
    EXPECT_EQ(build_record(too_long, {}, out).failure, FailureCode::past_end_of_record);
}

} // namespace
} // namespace crd2f01
