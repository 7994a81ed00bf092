// The XYZ reader's decimals: the quick division for short words without an
// exponent gives the bits strtod gives, and so does every other word; and
// the hint names an XYZ only when the reader takes its numbers.
#include "crd2f01/interchange/xyz_read.hpp"

#include "crd2f01/formats/file_kind.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace crd2f01::interchange {
namespace {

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
        std::string word = pick(0, 3) == 0 ? "-" : pick(0, 5) == 0 ? "+" : "";
        const int digits = pick(1, 18);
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

} // namespace
} // namespace crd2f01::interchange
