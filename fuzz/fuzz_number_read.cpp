// The two reading conversions on arbitrary field bytes: they must never
// crash or trip a sanitizer, and where long double is the x87 format the
// exponent field must agree with a plain transcription of its algorithm.
#include "numbers/number_read.hpp"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

#if LDBL_MANT_DIG == 64
// The x87 transcription of the decimal-to-binary step.
bool agrees(const crd2f01::exponent_field::Decimal& d, bool negative, bool q, const crd2f01::RealField& got)
{
    if (d.significand == 0) {
        return got.error == crd2f01::FieldError::none && std::bit_cast<std::uint64_t>(got.value) == 0;
    }
    const long long power = d.power;
    if (std::llabs(power) > 4096) {
        return got.error == crd2f01::FieldError::range_exceeded;
    }
    long double p = 1.0L;
    for (int k = 0; k < 13; ++k) {
        if ((std::llabs(power) >> k) & 1) {
            const std::string text = "1e" + std::to_string(1 << k);
            p *= std::strtold(text.c_str(), nullptr);
        }
    }
    const long double n = static_cast<long double>(d.significand);
    const double r = static_cast<double>(power >= 0 ? n * p : n / p);
    const bool out_of_range =
        std::isinf(r) || r < DBL_MIN || (std::bit_cast<std::uint64_t>(r) > 0x7FEFFFFFFFFFFFFB && !q);
    if (out_of_range) {
        return got.error == crd2f01::FieldError::range_exceeded;
    }
    return got.error == crd2f01::FieldError::none &&
           std::bit_cast<std::uint64_t>(got.value) == std::bit_cast<std::uint64_t>(negative ? -r : r);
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
#if LDBL_MANT_DIG == 64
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
