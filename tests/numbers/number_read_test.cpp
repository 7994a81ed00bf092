/*
 * Holds the integer and exponent field readers to literal tables and to each other. The tables fix
 * what a field text yields, value or error, for doubles often down to the last bit. The random
 * tests build texts from seeded generators, pass each one to the reader and to the matching
 * read_any, and ask for the same bits and the same error. Other tests call inner steps directly:
 * scan and then digits for the decimal significand, and the divisions by a power of ten. Two
 * counters make sure that the shortcuts are taken often enough for the agreement to mean
 * something.
 */
#include "crd2f01/numbers/number_read.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

namespace crd2f01 {
namespace {

// Adds blanks on the right and leaves a longer text whole. The blanks can change the result:
// "1.5D" ending in the last column is a bad character, while the same text with blanks behind it
// reads as 1.5.
std::string pad(std::string text, std::size_t width)
{
    if (text.size() < width) {
        text.resize(width, ' ');
    }
    return text;
}

struct IntegerCase {
    const char* field;
    // Compared only when error is none; the 0 in the failing rows is a filler.
    std::int32_t value;
    FieldError error;
};

TEST(IntegerField, ReadsTheTable)
{
    // Blanks are skipped wherever they stand, so "1 2" is 12 and "- 5" is -5, and a blank or empty
    // field is 0. A sign with no digit in the field is an error, unlike a field with nothing in
    // it.
    const IntegerCase cases[] = {
        {"  6", 6, FieldError::none},
        {" -0", 0, FieldError::none},
        {"- 5", -5, FieldError::none},
        {"1 2", 12, FieldError::none},
        {"+12", 12, FieldError::none},
        {"   ", 0, FieldError::none},
        {"", 0, FieldError::none},
        {"99999", 99999, FieldError::none},
        {"-9999", -9999, FieldError::none},
        {"2147483647", 2147483647, FieldError::none},
        {"-2147483648", INT32_MIN, FieldError::none},
        {"1.0", 0, FieldError::bad_character},
        {" 1a", 0, FieldError::bad_character},
        {"\t12", 0, FieldError::bad_character},
        {"  -", 0, FieldError::bad_character},
        {" - ", 0, FieldError::bad_character},
        {"+-1", 0, FieldError::bad_character},
        {"2147483648", 0, FieldError::integer_overflow},
        {"-2147483649", 0, FieldError::integer_overflow},
        // A bad character is reported before an overflow.
        {"99999999999x", 0, FieldError::bad_character},
    };
    for (const auto& c : cases) {
        const IntegerField got = read_integer_field(c.field);
        EXPECT_EQ(got.error, c.error) << '"' << c.field << '"';
        if (c.error == FieldError::none) {
            EXPECT_EQ(got.value, c.value) << '"' << c.field << '"';
        }
    }
}

struct RealCase {
    std::string field; // padded with blanks to 20 columns unless 20 long
    // The expected double as its bit pattern. Comparing doubles with == would let -0.0 pass for
    // 0.0, and the table has a negative zero text that must give all bits clear.
    std::uint64_t bits;
};

std::uint64_t bits_of(double d)
{
    return std::bit_cast<std::uint64_t>(d);
}

// Fields made of the characters that matter to the shortcuts, in their
// usual places and out of them.
std::string random_field(std::mt19937_64& rng, std::size_t width, const std::string& alphabet)
{
    std::string field(width, ' ');
    // Digits start at a random column from 0 to width; at width the field stays entirely blank.
    const auto first = static_cast<std::size_t>(rng() % (width + 1));
    for (std::size_t i = first; i < width; ++i) {
        // About one character in six comes from the alphabet, the rest are digits, so most fields
        // are close to valid.
        field[i] = rng() % 6 == 0 ? alphabet[static_cast<std::size_t>(rng() % alphabet.size())]
                                  : static_cast<char>('0' + rng() % 10);
    }
    return field;
}

TEST(IntegerField, TheWordShortcutAgreesWithTheGeneralReader)
{
    std::mt19937_64 rng(8);
    for (int i = 0; i < 200000; ++i) {
        // Widths run from 1 to 8 columns.
        const std::string field = random_field(rng, 1 + rng() % 8, " +-x.");
        const IntegerField fast = read_integer_field(field);
        const IntegerField general = integer_field::read_any(field);
        // The value is compared even when both report an error, so the two readers must also agree
        // on what they return beside it.
        ASSERT_TRUE(fast.value == general.value && fast.error == general.error) << '"' << field << '"';
    }
}

TEST(ExponentField, TheAlignedShortcutAgreesWithTheGeneralReader)
{
    // The coordinate layout and its near misses: the exponent's four
    // columns and the mantissa's sixteen, each character sometimes wrong.
    std::mt19937_64 rng(9);
    for (int i = 0; i < 300000; ++i) {
        std::string mantissa = random_field(rng, 16, " +-.");
        // A column from 0 to 15; the subtraction cannot wrap, since the remainder is at most 15.
        const std::size_t point = 16 - 1 - rng() % 16;
        // One mantissa in four gets no point here, so it may have none and take the 10 implied
        // decimals, or have several from the alphabet.
        if (rng() % 4 != 0) {
            mantissa[point] = '.';
        }
        std::string exponent = "D+00";
        // Six of the eight choices are exponent letters. The other two, 'x' and '+', put a wrong
        // character or a sign in the letter's column.
        exponent[0] = "DdEeQqx+"[rng() % 8];
        exponent[1] = "+-+- 0"[rng() % 6];
        exponent[2] = static_cast<char>(rng() % 12 == 0 ? ' ' : '0' + rng() % 10);
        exponent[3] = static_cast<char>(rng() % 12 == 0 ? '.' : '0' + rng() % 10);
        const std::string field = mantissa + exponent;
        const RealField fast = read_exponent_field(field, 10);
        const RealField general = exponent_field::read_any(field, 10);
        // Bit patterns are compared so that a zero with the wrong sign counts as a difference.
        ASSERT_TRUE(std::bit_cast<std::uint64_t>(fast.value) == std::bit_cast<std::uint64_t>(general.value) &&
                    fast.error == general.error)
            << '"' << field << '"';
    }
}

TEST(ExponentField, TheNormalisedShortcutAgreesWithTheGeneralReader)
{
    // "    0.dddddddddd" and "   -0.dddddddddd" with their exponents, each
    // column sometimes another character that the layout or a reader after
    // it cares about, so that the shortcut meets its near misses.
    std::mt19937_64 rng(10);
    int taken = 0;
    for (int i = 0; i < 300000; ++i) {
        std::string field = rng() % 2 == 0 ? "    0." : "   -0.";
        for (int d = 0; d < 10; ++d) {
            field += static_cast<char>('0' + rng() % 10);
        }
        // The prefix has 6 characters and the digits 10, so the letter falls in column 16, the
        // sign in 17 and the two exponent digits in 18 and 19. The assignments below rely on these
        // positions.
        field += "D+00";
        field[18] = static_cast<char>(rng() % 4 == 0 ? '0' + rng() % 10 : '0'); // mostly within 10^9
        field[19] = static_cast<char>('0' + rng() % 10);
        field[17] = "+-"[rng() % 2];
        field[16] = "DdEeQq"[rng() % 6];
        // Half of the fields get one column overwritten. The new character can equal the old one
        // or suit its column, so some of these are still regular fields.
        if (rng() % 2 == 0) {
            field[static_cast<std::size_t>(rng() % field.size())] = " +-.0x1Dd"[rng() % 9];
        }
        double shortcut = 0.0;
        // Only whether the shortcut accepts the field is counted. Its own result is not looked at
        // here; the check below compares the two full readers.
        taken += exponent_field::read_normalised(field, shortcut) ? 1 : 0;
        const RealField fast = read_exponent_field(field, 10);
        const RealField general = exponent_field::read_any(field, 10);
        ASSERT_TRUE(std::bit_cast<std::uint64_t>(fast.value) == std::bit_cast<std::uint64_t>(general.value) &&
                    fast.error == general.error)
            << '"' << field << '"';
    }
    // A shortcut that declined every field would still agree with the general reader, so a third
    // of the fields is set as the least it must accept.
    EXPECT_GT(taken, 100000); // the shortcut does take the usual fields
}

TEST(ExponentField, DividingInDoublesGivesTheExtendedQuotient)
{
    // Quotients whose rounding to 64 bits lands on the midpoint between two
    // doubles: one division of doubles gives the other neighbour, so the
    // shortcut must leave them to the extended division. Then quotients
    // that are powers of two, and random ones, many of them near midpoints.
    struct Case {
        std::uint64_t n;
        int k;
        double quotient;
    };
    const Case midpoints[] = {
        {1381907468, 10, 0x1.1b03c010ed314p-3},      {1298574465, 8, 0x1.9f8b385d3e9f8p+3},
        {1502012912, 7, 0x1.2c670fa3e1f2p+7},        {2797160502, 11, 0x1.ca496a31c30acp-6},
        {181344902131972, 6, 0x1.59e350c4391d6p+27}, {242225549515251, 19, 0x1.966314d2da65ap-16},
        {48436378403808, 20, 0x1.040a739a9c7f8p-21},
    };
    for (const Case& c : midpoints) {
        double shortcut = 0.0;
        // Declining is the required answer here. The two lines below then check that
        // divide_by_exact_power still delivers the listed quotient, and that its last argument
        // only flips the sign.
        EXPECT_FALSE(exponent_field::divide_in_double(c.n, -c.k, shortcut)) << c.n << "e-" << c.k;
        EXPECT_EQ(exponent_field::divide_by_exact_power(c.n, -c.k, false), c.quotient) << c.n << "e-" << c.k;
        EXPECT_EQ(exponent_field::divide_by_exact_power(c.n, -c.k, true), -c.quotient) << c.n << "e-" << c.k;
    }
    // Quotients that are exactly a power of two, where doubles lie half as far apart below the
    // value as above it. For example 95367431640625 is 5^20, so dividing by 10^20 leaves 2^-20.
    const Case powers_of_two[] = {{5, 1, 0.5},
                                  {10, 1, 1.0},
                                  {125, 3, 0.125},
                                  {20, 1, 2.0},
                                  {95367431640625, 20, 0x1p-20},
                                  {2384185791015625, 22, 0x1p-22}};
    for (const Case& c : powers_of_two) {
        EXPECT_EQ(exponent_field::divide_by_exact_power(c.n, -c.k, false), c.quotient) << c.n << "e-" << c.k;
    }
    std::mt19937_64 rng(17);
    int declined = 0;
    for (int i = 0; i < 1000000; ++i) {
        const int digits = 1 + static_cast<int>(rng() % 19);
        // The added 1 keeps n above zero; with one digit it runs from 1 to 9.
        const std::uint64_t n = 1 + rng() % (INTEGER_POWERS_OF_TEN[static_cast<std::size_t>(digits)] - 1);
        const int k = 1 + static_cast<int>(rng() % MAX_EXACT_POWER_OF_TEN);
        double shortcut = 0.0;
        declined += exponent_field::divide_in_double(n, -k, shortcut) ? 0 : 1;
        // The reference is the extended division, whichever way divide_by_exact_power took for
        // this pair.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(exponent_field::divide_by_exact_power(n, -k, false)),
                  std::bit_cast<std::uint64_t>(exponent_field::divide_in_extended(n, -k)))
            << n << "e-" << k;
    }
    EXPECT_LT(declined, 500000); // the shortcut does take most quotients
}

TEST(ExponentField, GivesTheExactBitPatterns)
{
    // A zero mantissa wins over its sign and its exponent: the negative zero gives all bits clear,
    // and "0.0D+99999" is no range error. A lone sign or point followed by blanks also reads as
    // zero.
    const RealCase cases[] = {
        {"  0.5291772490D+00", 0x3FE0EF052047C080},
        // One unit in the last place above the correctly rounded value:
        // the power of ten is applied in extended precision.
        {"  0.2551788634D+01", 0x40046A1028CAAD16},
        {" -0.9192859054D-12", 0xBD702C187D3D5DF2},
        {"  -0.0000000000D+00", 0x0000000000000000},
        {"1.0D-307", 0x0031FA182C40C60D},
        {"0.0D+99999", 0},
        {"-", 0},
        {"", 0},
        {".", 0},
        {"+ .", 0},
    };
    for (const auto& c : cases) {
        const RealField got = read_exponent_field(pad(c.field, 20), 10);
        EXPECT_EQ(got.error, FieldError::none) << c.field;
        EXPECT_EQ(bits_of(got.value), c.bits) << c.field << std::hex << " got 0x" << bits_of(got.value);
    }
}

struct ValueCase {
    std::string field;
    double value;
};

TEST(ExponentField, ReadsSpellingsAndImpliedDecimals)
{
    // The 10 implied decimals count only without a point: "12345" is 12345 x 10^-10, "1 0" is 10 x
    // 10^-10, but "5." is 5. A sign after the mantissa starts the exponent even without a letter,
    // so "1.0+5" is 100000.
    const ValueCase cases[] = {
        {"12345", 1.2345E-6}, {"1", 1.0E-10},  {"-1", -1.0E-10},  {"1.5E3", 1500},       {"1.5e3", 1500},
        {"1.5q3", 1500},      {"1.5Q3", 1500}, {"1.5d3", 1500},   {" 1.5 E 3", 1500},    {"1.0+5", 100000},
        {"1.0-5", 1.0E-5},    {"1.5D", 1.5},   {"1.5E+03", 1500}, {"-2.5", -2.5},        {"10.0", 10.0},
        {"1 0", 1.0E-9},      {"0.5", 0.5},    {"5.", 5.0},       {"12345.E-4", 1.2345},
    };
    for (const auto& c : cases) {
        const RealField got = read_exponent_field(pad(c.field, 20), 10);
        EXPECT_EQ(got.error, FieldError::none) << c.field;
        // Exact equality, so a result one unit off in the last place fails.
        EXPECT_EQ(got.value, c.value) << c.field;
    }
}

// The scanned number is significand x 10^power, with trailing zeros moved from the significand
// into the power.
struct DigitsCase {
    const char* field;
    int decimals;
    std::uint64_t significand;
    std::int64_t power;
};

TEST(ExponentField, KeepsNineteenSignificantDigitsWithoutRounding)
{
    // In the first row 28 fraction digits hold 24 significant ones. The first 19 are kept and 5
    // dropped, giving power -28 + 5 = -23; rounding would have ended the significand in 790.
    // "1500.00" is 150000 x 10^-2, and its four trailing zeros turn that into 15 x 10^2. "12.5E-3"
    // ignores the 4 implied decimals because it has a point.
    const DigitsCase cases[] = {
        {"0.0000123456789012345678999999", 0, 1234567890123456789, -23},
        {"99999999999999999999", 0, 9999999999999999999u, 1},
        {"000000000000000000001", 0, 1, 0},
        {"1.0D-307", 10, 1, -307},
        {"1500.00", 0, 15, 2},
        {"12345", 10, 12345, -10},
        {"1 0", 10, 1, -9},
        {"12.5E-3", 4, 125, -4},
        {"0.000", 0, 0, 0},
        {".1234567890123456789", 0, 1234567890123456789, -19},
    };
    for (const auto& c : cases) {
        const auto scanned = exponent_field::scan(c.field);
        ASSERT_EQ(scanned.error, FieldError::none) << c.field;
        const auto decimal = exponent_field::digits(scanned, c.decimals);
        EXPECT_EQ(decimal.significand, c.significand) << c.field;
        EXPECT_EQ(decimal.power, c.power) << c.field;
    }
}

struct FailureCase {
    std::string field;
    FieldError error;
};

TEST(ExponentField, RejectsBadFieldsAndOutOfRange)
{
    // The first three rows end in the last column, with no blank after the sign, point or letter,
    // and that makes them errors. An exponent beyond 32 bits is a bad character, not a range
    // error, while +5000 is read and then found out of range. "1.0D-308" fails because it lies
    // below the smallest normal double.
    const FailureCase cases[] = {
        {std::string(19, ' ') + "-", FieldError::bad_character},
        {std::string(19, ' ') + ".", FieldError::bad_character},
        {std::string(16, ' ') + "1.5D", FieldError::bad_character},
        {"E5", FieldError::bad_character},
        {"1.2.3", FieldError::bad_character},
        {"1,5", FieldError::bad_character},
        {"1.5X3", FieldError::bad_character},
        {"\t1.5", FieldError::bad_character},
        {"1.5E", FieldError::bad_character}, // blanks only after E is fine: see above
        {"1.0E-", FieldError::bad_character},
        {"1.0-", FieldError::bad_character},
        {"1.0D+2147483648", FieldError::bad_character},
        {"1Q999999999999999999", FieldError::bad_character}, // exponent beyond 32 bits
        {"1.0D+400", FieldError::range_exceeded},
        {"1.0D-400", FieldError::range_exceeded},
        {"1.0D-308", FieldError::range_exceeded},
        {"1.0D+5000", FieldError::range_exceeded},
        {"1.0D-5000", FieldError::range_exceeded},
        {"1.8D308", FieldError::range_exceeded},
        {"1.797693134862316D308", FieldError::range_exceeded},
    };
    for (const auto& c : cases) {
        // "1.5E" padded has blanks after E and is valid; test it unpadded.
        const std::string field = c.field == "1.5E" ? c.field : pad(c.field, 20);
        const RealField got = read_exponent_field(field, 10);
        EXPECT_EQ(got.error, c.error) << '"' << field << '"';
    }
}

TEST(ExponentField, LetterQLiftsOnlyTheTopLimit)
{
    // 1.797693134862315e308 is 0x7FEFFFFFFFFFFFFB: the largest magnitude
    // accepted without Q. The next double up needs Q.
    const RealField limit = read_exponent_field(pad("1.797693134862315D308", 22), 0);
    EXPECT_EQ(limit.error, FieldError::none);
    EXPECT_EQ(bits_of(limit.value), 0x7FEFFFFFFFFFFFFBu);
    const RealField above = read_exponent_field(pad("1.7976931348623155D308", 22), 0);
    EXPECT_EQ(above.error, FieldError::range_exceeded);
    const RealField above_q = read_exponent_field(pad("1.7976931348623155Q308", 22), 0);
    EXPECT_EQ(above_q.error, FieldError::none);
    // Bit patterns of positive doubles sort like their values, so this says the result is above
    // the limit.
    EXPECT_GT(bits_of(above_q.value), 0x7FEFFFFFFFFFFFFBu);
    const RealField largest_q = read_exponent_field(pad("1.7976931348623157Q308", 22), 0);
    EXPECT_EQ(bits_of(largest_q.value), 0x7FEFFFFFFFFFFFFFu);
    // Q does not reach past the largest finite double, about 1.7977 x 10^308.
    EXPECT_EQ(read_exponent_field(pad("1.8Q308", 22), 0).error, FieldError::range_exceeded);
}

TEST(ExponentField, SmallestNormalIsAcceptedAndBelowIsNot)
{
    // The first text is 2^-1022, the smallest normal double. The second falls just below it and is
    // refused, not returned as a subnormal.
    const RealField smallest = read_exponent_field("2.2250738585072014D-308", 0);
    EXPECT_EQ(smallest.error, FieldError::none);
    EXPECT_EQ(bits_of(smallest.value), 0x0010000000000000u);
    EXPECT_EQ(read_exponent_field("2.2250738585072011D-308", 0).error, FieldError::range_exceeded);
}

} // namespace
} // namespace crd2f01
