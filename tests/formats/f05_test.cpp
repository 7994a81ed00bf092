// The F05 layout: the bohr field's text and the records built from it.
#include "crd2f01/formats/f05.hpp"
#include "crd2f01/records/field_reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace crd2f01 {
namespace {

// The characters are copied by pointer and length, so the text doesn't depend on a closing NUL and
// outlives the local field.
std::string text_of(const BohrDigits& value)
{
    const BohrField field = bohr_field_text(value);
    return {field.data(), field.size()};
}

TEST(F05Layout, TheBohrFieldPutsItsDInTheMarkersColumn)
{
    struct Case {
        BohrDigits value;
        const char* text;
    };
    // The ten-digit integer supplies the digits after "0.", so 5291772109 with exponent -3 reads
    // 0.5291772109D-03. A default value is zero and gets the exponent +00.
    const Case cases[] = {
        {{}, "    0.0000000000D+00"},
        {{false, 1'000'000'000, 1}, "    0.1000000000D+01"},
        {{true, 5'291'772'109, -3}, "   -0.5291772109D-03"},
        {{false, 9'999'999'999, BOHR_LARGEST_EXPONENT}, "    0.9999999999D+99"},
        {{true, 1'000'000'000, -BOHR_LARGEST_EXPONENT}, "   -0.1000000000D-99"},
    };
    for (const Case& c : cases) {
        const std::string text = text_of(c.value);
        EXPECT_EQ(text, c.text);
        // Columns count from 1 and string positions from 0, hence the subtraction.
        EXPECT_EQ(text[MARKER_COLUMNS[0] - 1], MARKER[0]) << text;
    }
}

TEST(F05Layout, RecordsBuiltForWritingAreReadBackByTheReadingLists)
{
    std::array<char, RECORD_WITH_TERMINATOR> out{};
    const std::array<std::int32_t, 3> numbers = {1, -99, 999};
    EXPECT_EQ(atomic_number_record(numbers, out), "       1       -99       999");
    EXPECT_EQ(atomic_number_record({}, out), "");

    // In these digits x is 0.1D+01, which is 1.0, and y is -0.25D+00; both are exact in binary, so
    // the values read back can be compared with ==.
    const std::string x = text_of({false, 1'000'000'000, 1});
    const std::string y = text_of({true, 2'500'000'000, 0});
    const std::string record(coordinate_record({x, y, x}, -11, out));
    EXPECT_EQ(record, x + y + x + "  -11");
    // The NEQ of -11 ends in the digit 1, which is enough for the marker test in spite of the
    // sign.
    EXPECT_TRUE(is_marker_record(record));
    double xyz[3] = {};
    std::int32_t neq = 0;
    // The order of the targets is the order of the fields in the record. Both reads below use the
    // same targets, so the second has to replace the -11 left in neq.
    const std::array targets = {ReadTarget::real(xyz[0]), ReadTarget::real(xyz[1]), ReadTarget::real(xyz[2]),
                                ReadTarget::integer(neq)};
    ASSERT_EQ(read_fields(record, COORDINATE_LIST, targets), FailureCode::none);
    EXPECT_EQ(xyz[0], 1.0);
    EXPECT_EQ(xyz[1], -0.25);
    EXPECT_EQ(neq, -11);

    const std::string closing(closing_record(out));
    ASSERT_EQ(read_fields(closing, COORDINATE_LIST, targets), FailureCode::none);
    EXPECT_EQ(neq, CLOSING_NEQ);
    EXPECT_FALSE(is_marker_record(closing));
}

TEST(F05Layout, OnlyANeqEndingInTheMarkersDigitMarksTheBlock)
{
    // Only the last decimal digit counts, not the sign or a 1 elsewhere: 9991 marks the block, 10
    // and 12 don't.
    for (const std::int32_t neq : {1, -1, 11, -11, 9991}) {
        EXPECT_TRUE(neq_marks_the_block(neq)) << neq;
    }
    for (const std::int32_t neq : {0, 2, 10, -10, 12, 9999}) {
        EXPECT_FALSE(neq_marks_the_block(neq)) << neq;
    }
}

} // namespace
} // namespace crd2f01
