// convert_many() with work of the caller's own done on the calling thread
// while the others convert, before it converts too: Python's module makes
// the memory of its objects for the results then, in place of after.
#pragma once

#include "crd2f01/crd2f01.hpp"

#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace crd2f01::library {

// As crd2f01::convert_many(sources, threads), calling `meanwhile` (when
// given) once on the calling thread: while the others convert, or first
// when there are no others. What it throws the call throws once the
// conversions end.
std::vector<Conversion> convert_many(std::span<const std::string_view> sources, unsigned threads,
                                     const std::function<void()>& meanwhile);

} // namespace crd2f01::library
