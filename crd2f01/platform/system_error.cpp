/*
 * Gives a condition's report text by using its enum value as index into a table expanded from the
 * same list.
 */
#include "crd2f01/platform/system_error.hpp"

#include <array>

namespace crd2f01 {
namespace {

constexpr std::array TEXTS{
#define CRD2F01_TEXT(name, text, posix, windows) std::string_view{text},
    CRD2F01_SYSTEM_ERRORS(CRD2F01_TEXT)
#undef CRD2F01_TEXT
};

} // namespace

std::string_view system_error_text(SystemError error)
{
    const auto at = static_cast<std::size_t>(error.condition());
    // A value past the list gets the last row's text, "unknown error".
    return at < TEXTS.size() ? TEXTS[at] : TEXTS.back();
}

} // namespace crd2f01
