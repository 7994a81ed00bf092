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

TEST(FieldWriter, TextFieldsAreRightJustifiedOrCutToTheirFirstCharacters)
{
    struct Case {
        int width;
        std::string_view text;
        std::string_view record;
    };
    const Case cases[] = {
        {0, "abc", "|abc|"},                       // as wide as the value
        {0, "", "||"},                             // an empty value takes no column
        {5, "abc", "|  abc|"},                     // blanks first in a wider field
        {3, "abc", "|abc|"},   {2, "abc", "|ab|"}, // the first characters of a longer value
    };
    for (const Case& c : cases) {
        const FieldLayout layout{
            std::array{fields::literal("|"), fields::text(c.width), fields::literal("|")}};
        std::array<char, RECORD_WITH_TERMINATOR> out{};
        const std::array values = {WriteValue::of(c.text)};
        const BuiltRecord built = build_record(layout, values, out);
        EXPECT_EQ(std::string(out.data(), built.length), std::string(c.record) + "\r\n")
            << c.width << " " << c.text;
    }
    // A text that would end past the record length is IO-27, as a number is.
    std::array<char, RECORD_WITH_TERMINATOR> out{};
    const std::string long_text(RECORD_LENGTH, 'x');
    const FieldLayout after_one{std::array{fields::literal("|"), fields::text()}};
    EXPECT_EQ(build_record(after_one, std::array{WriteValue::of(std::string_view(long_text))}, out).failure,
              FailureCode::past_end_of_record);
}

} // namespace
} // namespace crd2f01
