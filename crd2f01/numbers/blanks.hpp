// Blank filling for the short runs of columns that fields and skips leave,
// usually two or three blanks: a few word stores.
#pragma once

#include <cstddef>
#include <cstring>

namespace crd2f01 {

inline void fill_blanks(char* at, std::size_t count)
{
    constexpr char BLANKS[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (count >= 8 && count <= 16) {
        std::memcpy(at, BLANKS, 8); // two stores that may overlap
        std::memcpy(at + count - 8, BLANKS, 8);
        return;
    }
    if (count >= 4 && count < 8) {
        std::memcpy(at, BLANKS, 4);
        std::memcpy(at + count - 4, BLANKS, 4);
        return;
    }
    if (count >= 2 && count < 4) {
        std::memcpy(at, BLANKS, 2);
        std::memcpy(at + count - 2, BLANKS, 2);
        return;
    }
    if (count < 2) {
        if (count == 1) {
            *at = ' ';
        }
        return;
    }
    std::memset(at, ' ', count);
}

} // namespace crd2f01
