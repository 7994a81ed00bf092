// A decimal number as a word of a free-format file (an XYZ's coordinate):
// a sign, digits with at most one point, an exponent after e or E. No D
// exponent: the programs that write and read those files (strtod, Python's
// float, Open Babel's XYZ) take none, so neither does xyz2f05, and the hint
// that names an XYZ asks the same rule, so that it never names one that
// xyz2f05 then refuses for its numbers.
#pragma once

#include <cstddef>
#include <string_view>

namespace crd2f01 {

constexpr bool is_decimal_word(std::string_view word)
{
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < word.size() && word[at] >= '0' && word[at] <= '9') {
            ++at;
        }
        return at - start;
    };
    if (at < word.size() && (word[at] == '+' || word[at] == '-')) {
        ++at;
    }
    std::size_t mantissa = digits();
    if (at < word.size() && word[at] == '.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return false;
    }
    if (at < word.size() && (word[at] == 'e' || word[at] == 'E')) {
        ++at;
        if (at < word.size() && (word[at] == '+' || word[at] == '-')) {
            ++at;
        }
        if (digits() == 0) {
            return false;
        }
    }
    return at == word.size();
}

} // namespace crd2f01
