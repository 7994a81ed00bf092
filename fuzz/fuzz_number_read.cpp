// The two reading conversions on arbitrary field bytes: they must never
// crash or trip a sanitizer, and where long double is the x87 format the
// exponent field must agree with a plain transcription of its algorithm.
#include "crd2f01/numbers/number_read.hpp"
#include "tests/support/x87_reference.hpp"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

#if defined(CRD2F01_X87_REFERENCE)
bool agrees(const crd2f01::exponent_field::Decimal& d, bool negative, bool q, const crd2f01::RealField& got)
{
    if (d.significand == 0) {
        return got.error == crd2f01::FieldError::none && std::bit_cast<std::uint64_t>(got.value) == 0;
    }
    const crd2f01::RealField expected = crd2f01::reference::x87_read(d.significand, d.power, negative, q);
    return got.error == expected.error &&
           std::bit_cast<std::uint64_t>(got.value) == std::bit_cast<std::uint64_t>(expected.value);
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const int decimals = data[0] % 16;
    const std::string_view field(reinterpret_cast<const char*>(data + 1), size - 1);
    // The word shortcuts must agree with the general readers on every field.
    const crd2f01::IntegerField integer = crd2f01::read_integer_field(field);
    const crd2f01::IntegerField integer_general = crd2f01::integer_field::read_any(field);
    if (integer.value != integer_general.value || integer.error != integer_general.error) {
        std::abort();
    }
    const crd2f01::RealField got = crd2f01::read_exponent_field(field, decimals);
    const crd2f01::RealField general = crd2f01::exponent_field::read_any(field, decimals);
    if (std::bit_cast<std::uint64_t>(got.value) != std::bit_cast<std::uint64_t>(general.value) ||
        got.error != general.error) {
        std::abort();
    }
#if defined(CRD2F01_X87_REFERENCE)
    const auto scanned = crd2f01::exponent_field::scan(field);
    if (scanned.error != crd2f01::FieldError::none && got.error != scanned.error) {
        std::abort();
    }
    if (scanned.error == crd2f01::FieldError::none) {
        const auto decimal = crd2f01::exponent_field::digits(scanned, decimals);
        if (!agrees(decimal, scanned.negative, scanned.letter_q, got)) {
            std::abort();
        }
    }
#endif
    return 0;
}
