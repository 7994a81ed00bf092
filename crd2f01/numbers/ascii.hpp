// ASCII letters without regard to case, as the readers of other formats
// compare element symbols and keys: no locale, no byte above 0x7F folded.
#pragma once

#include <cstddef>
#include <string_view>

namespace crd2f01 {

constexpr char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace crd2f01
