// The XYZ reader's decimals: the one-pass reading of short words without an
// exponent gives the bits strtod gives and takes exactly those words, and
// every other word gives strtod's bits too; and the hint names an XYZ only
// when the reader takes its numbers.
#include "crd2f01/interchange/xyz_read.hpp"

#include "crd2f01/formats/file_kind.hpp"
#include "crd2f01/numbers/decimal_word.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace crd2f01::interchange {
namespace {

// A random decimal word: a sign with odds one in `minus` ("-"), else one in
// `plus` ("+"), then 1 to `most_digits` digits with a point anywhere
// among them, at either end or nowhere.
template <class Pick> std::string random_decimal(Pick& pick, int minus, int plus, int most_digits)
{
    std::string word = pick(0, minus - 1) == 0 ? "-" : pick(0, plus - 1) == 0 ? "+" : "";
    const int digits = pick(1, most_digits);
    const int point = pick(0, digits + 1); // digits + 1: none
    for (int d = 0; d < digits; ++d) {
        if (d == point) {
            word += '.';
        }
        word += static_cast<char>('0' + pick(0, 9));
    }
    if (point == digits) {
        word += '.';
    }
    return word;
}

TEST(XyzDecimal, GivesTheBitsStrtodGives)
{
    std::mt19937_64 random(40);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::vector<std::string> words = {"0",
                                      "-0",
                                      "+0.0",
                                      ".5",
                                      "5.",
                                      "-.125",
                                      "1e3",
                                      "1E-3",
                                      "0.1",
                                      "9007199254740993",
                                      "123456789012345.6"};
    for (int i = 0; i < 100000; ++i) {
        std::string word = random_decimal(pick, 4, 6, 18);
        if (pick(0, 9) == 0) {
            word += "e" + std::to_string(pick(-30, 30));
        }
        words.push_back(word);
    }
    std::size_t differ = 0;
    for (const std::string& word : words) {
        const double ours = decimal_value(word);
        const double theirs = std::strtod(word.c_str(), nullptr);
        if (std::bit_cast<std::uint64_t>(ours) != std::bit_cast<std::uint64_t>(theirs) && ++differ <= 10) {
            ADD_FAILURE() << word << ": " << ours << " against strtod's " << theirs;
        }
    }
    EXPECT_EQ(differ, 0u);
}

// The hint that crd2f01 gives for a source without a marker record and
// xyz2f05 agree on each word as a coordinate: the hint calls the file an
// XYZ exactly when xyz2f05 takes the word as a number (all lie in the
// range a coordinate must).
TEST(XyzDecimal, TheHintNamesAnXyzOnlyWhenItsNumbersAreRead)
{
    const std::string_view words[] = {"0",    "-1.5", "+.5",      "5.",   "1e2", "1E-5", "1.0D+00", "1d5",
                                      "0x10", "1e",   "1.2.3",    ".",    "-",   "e5",   "1e+",     "inf",
                                      "NaN",  "1,5",  "\xd9\xa1", "1e5x", "--1", "1.5e3"};
    for (const std::string_view word : words) {
        const std::string xyz = "1\nwater\nO 0 " + std::string(word) + " 0\n";
        FileKindTest hint;
        XyzReader reader("in.xyz", "xyz2f05");
        std::string_view rest = xyz;
        for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;
             rest.remove_prefix(end + 1)) {
            hint.take(rest.substr(0, end));
            reader.take(rest.substr(0, end));
        }
        const bool read = reader.finish();
        EXPECT_EQ(hint.kind() == FileKind::xyz, read) << word << ": " << reader.error();
    }
}

// The one-pass reading of the usual words against the reader's grammar and
// strtod, on words of every shape, decimals or not: every word it takes is
// a decimal word of at most fifteen digits without an exponent, with
// strtod's bits, and it takes every such word.
TEST(XyzDecimal, ShortWordsReadInOnePassAsStrtodReadsThem)
{
    std::mt19937_64 random(41);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::vector<std::string> words = {"",
                                      "-",
                                      "+",
                                      ".",
                                      "-.",
                                      "+.",
                                      "..",
                                      "1..",
                                      "1.2.",
                                      "--1",
                                      "+-1",
                                      "1-",
                                      "1e",
                                      "1e5",
                                      "0x1",
                                      "nan",
                                      "inf",
                                      " 1",
                                      "1 ",
                                      "1,5",
                                      "\xD9\xA1",
                                      "1\xB2",
                                      "123456789012345",
                                      "1234567890123456",
                                      ".000000000000001",
                                      "-0.00000000000001",
                                      "99999999999999.9",
                                      "999999999999999."};
    constexpr std::string_view BYTES = "0123456789.-+eE x";
    for (int i = 0; i < 200000; ++i) {
        std::string word;
        if (pick(0, 3) == 0) {
            for (int n = pick(0, 19); n > 0; --n) {
                word += BYTES[static_cast<std::size_t>(pick(0, static_cast<int>(BYTES.size()) - 1))];
            }
        } else {
            word = random_decimal(pick, 3, 5, 17);
        }
        words.push_back(word);
    }
    std::size_t differ = 0;
    std::size_t taken = 0;
    for (const std::string& word : words) {
        const std::optional<double> ours = short_decimal_value(word);
        char* end = nullptr;
        const double theirs = std::strtod(word.c_str(), &end);
        std::size_t digits = 0;
        for (const char c : word) {
            digits += c >= '0' && c <= '9' ? 1 : 0;
        }
        const bool usual = !word.empty() && end == word.c_str() + word.size() && digits > 0 && digits <= 15 &&
                           word.find_first_not_of("0123456789.-+") == std::string::npos;
        taken += ours ? 1 : 0;
        if ((ours.has_value() != usual || (ours && !is_decimal_word(word)) ||
             (ours && std::bit_cast<std::uint64_t>(*ours) != std::bit_cast<std::uint64_t>(theirs))) &&
            ++differ <= 10) {
            ADD_FAILURE() << '"' << word << "\": " << (ours ? std::to_string(*ours) : "none")
                          << " against strtod's " << theirs << (usual ? "" : " (not a usual word)");
        }
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(taken, words.size() / 2);
}

} // namespace
} // namespace crd2f01::interchange
