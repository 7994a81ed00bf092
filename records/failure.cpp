/*
 * Turns failure codes into the numbers and report lines that stand for them. text_of() is the
 * single table behind both failure_number() and compose_report(), so the two agree on a code's
 * number. Errors from converting a field come in through failure_code_of(), which maps them to
 * failure codes first.
 */
#include "records/failure.hpp"

#include <algorithm>
#include <cassert>

namespace crd2f01 {
namespace {

struct FailureText {
    std::string_view group;
    int number;
    std::string_view message;
};

// The switch has no default, so a compiler that warns about unhandled enumerators will point here
// when a code is added. The code none leaves the switch and gets number 0 with an empty message.
FailureText text_of(FailureCode code)
{
    switch (code) {
    case FailureCode::io07_bad_character:
        return {"IO", 7, "bad character in input field"};
    case FailureCode::io09_system_file_error:
        return {"IO", 9, "system file error - %s1"};
    case FailureCode::io16_past_end_of_file:
        return {"IO", 16, "attempt to perform data transfer past end of file"};
    case FailureCode::io21_invalid_status:
        return {"IO", 21, "invalid STATUS specifier for given file"};
    case FailureCode::io27_past_end_of_record:
        return {"IO", 27, "attempt to perform data transfer past end of record"};
    case FailureCode::io30_inconsistent_attributes:
        return {"IO", 30, "i/o operation not consistent with file attributes"};
    case FailureCode::io37_integer_overflow:
        return {"IO", 37, "integer overflow converting character data to integer"};
    case FailureCode::io38_range_exceeded:
        return {"IO", 38, "range exceeded converting character data to floating-point"};
    case FailureCode::ko05_keyboard_interrupt:
        return {"KO", 5, "program interrupted from keyboard"};
    case FailureCode::mo02_out_of_memory:
        return {"MO", 2, "out of memory"};
    case FailureCode::none:
        break;
    }
    return {"IO", 0, ""};
}

} // namespace

int failure_number(FailureCode code)
{
    // The group is dropped here, so codes can be told apart by number only while no two groups
    // share one, as holds for the table above.
    return text_of(code).number;
}

FailureCode failure_code_of(FieldError error)
{
    switch (error) {
    case FieldError::bad_character:
        return FailureCode::io07_bad_character;
    case FieldError::integer_overflow:
        return FailureCode::io37_integer_overflow;
    case FieldError::range_exceeded:
        return FailureCode::io38_range_exceeded;
    case FieldError::none:
        break;
    }
    return FailureCode::none;
}

std::size_t compose_report(const Failure& failure, std::span<char> out)
{
    assert(out.size() >= MAX_REPORT_LENGTH);
    const FailureText text = text_of(failure.code);
    std::size_t n = 0;
    auto put = [&](std::string_view s) {
        // n stays at or below out.size() - 2, so the subtraction cannot wrap in a buffer of the
        // required size. An argument that is too long is cut, and the message text after it is
        // lost.
        const std::size_t room = out.size() - 2 - n; // CR LF always fits
        const std::size_t count = std::min(s.size(), room);
        std::copy_n(s.begin(), count, out.begin() + static_cast<std::ptrdiff_t>(n));
        n += count;
    };
    put("*ERR* ");
    put(text.group);
    // Exactly two digits are written, so table numbers must stay below 100: 7 gives "-07 ".
    const char digits[] = {'-', static_cast<char>('0' + text.number / 10),
                           static_cast<char>('0' + text.number % 10), ' '};
    put(std::string_view(digits, sizeof digits));
    const std::string_view message = text.message;
    const std::size_t placeholder = message.find("%s1");
    if (placeholder == std::string_view::npos) {
        put(message);
    } else {
        // For io09 with the argument "end of file" this gives "*ERR* IO-09 system file error - end
        // of file", 43 characters, or 45 with CR LF.
        put(std::string_view(message.data(), placeholder));
        put(failure.argument);
        put(std::string_view(message.data() + placeholder + 3, message.size() - placeholder - 3));
    }
    out[n++] = '\r';
    out[n++] = '\n';
    return n;
}

} // namespace crd2f01
