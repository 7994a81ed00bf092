/*
 * Turns a failed field conversion into a failure code, and a failure into its one-line report. The
 * report's wording comes from the failure's row in FAILURES; only the argument comes from the
 * failure itself. The caller owns the output bytes, and nothing is allocated.
 */
#include "crd2f01/records/failure.hpp"

#include "crd2f01/records/record_framing.hpp"

#include <algorithm>
#include <cassert>

namespace crd2f01 {

FailureCode failure_code_of(FieldError error)
{
    switch (error) {
    case FieldError::bad_character:
        return FailureCode::bad_character;
    case FieldError::integer_overflow:
        return FailureCode::integer_overflow;
    case FieldError::range_exceeded:
        return FailureCode::range_exceeded;
    // No conversion error gives FailureCode::none, which a Failure tests as false.
    case FieldError::none:
        break;
    }
    return FailureCode::none;
}

std::size_t compose_report(const Failure& failure, std::span<char> out)
{
    assert(out.size() >= MAX_REPORT_LENGTH);
    // For none, failure_kind() would index before the first row of the table.
    assert(failure.code != FailureCode::none);
    const FailureKind& text = failure_kind(failure.code);
    std::size_t n = 0;
    auto put = [&](std::string_view s) {
        const std::size_t room = out.size() - RECORD_TERMINATOR.size() - n; // the terminator always fits
        const std::size_t count = std::min(s.size(), room);
        std::copy_n(s.begin(), count, out.begin() + static_cast<std::ptrdiff_t>(n));
        n += count;
    };
    put("*ERR* ");
    put(text.group);
    // Two digits with a leading zero, so numbers must stay below 100: 9 gives "-09 ".
    const char digits[] = {'-', static_cast<char>('0' + text.number / 10),
                           static_cast<char>('0' + text.number % 10), ' '};
    put(std::string_view(digits, sizeof digits));
    const std::string_view message = text.message;
    const std::size_t placeholder = message.find("%s1");
    if (placeholder == std::string_view::npos) {
        put(message);
    } else {
        put(std::string_view(message.data(), placeholder));
        put(failure.argument);
        // The 3 is the length of "%s1". In "system file error - %s1" it stands at 20 of 23 bytes,
        // so nothing follows the argument.
        put(std::string_view(message.data() + placeholder + 3, message.size() - placeholder - 3));
    }
    std::copy(RECORD_TERMINATOR.begin(), RECORD_TERMINATOR.end(),
              out.begin() + static_cast<std::ptrdiff_t>(n));
    return n + RECORD_TERMINATOR.size();
}

} // namespace crd2f01
