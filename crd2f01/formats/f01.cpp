#include "crd2f01/formats/f01.hpp"

namespace crd2f01 {

std::string IntegerRange::text() const
{
    return std::to_string(lowest) + " to " + std::to_string(highest);
}

std::string coordinate_range_text()
{
    // The digits before the point fill what the point and the decimals
    // leave of the field; every decimal is a 9.
    const IntegerRange units = integer_range(COORDINATE_WIDTH - COORDINATE_DECIMALS - 1);
    // Built in place: GCC 12 sees an overlap that cannot be in the
    // operator+ of a literal and a temporary string (-Wrestrict).
    std::string decimals(static_cast<std::size_t>(COORDINATE_DECIMALS) + 1, '9');
    decimals.front() = '.';
    return std::to_string(units.lowest) + decimals + " to " + std::to_string(units.highest) + decimals;
}

} // namespace crd2f01
