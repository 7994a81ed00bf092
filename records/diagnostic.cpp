/*
 * Builds one line of text in a fixed buffer, without allocating. start() drops the previous line
 * and writes the prefix; quoted(), columns() and the number overload of put() all append through
 * the text overload, the one place that limits the length. line() comes last and adds the LF.
 */
#include "records/diagnostic.hpp"

#include <algorithm>

namespace crd2f01 {

Diagnostic& Diagnostic::start(std::string_view file, std::int32_t record)
{
    length_ = 0;
    put("crd2f01: ");
    if (!file.empty()) {
        put(file);
        if (record > 0) {
            put(":").put(std::int64_t{record});
        }
        put(": ");
    }
    return *this;
}

Diagnostic& Diagnostic::put(std::string_view text)
{
    // length_ never exceeds CAPACITY - 1, so this cannot wrap; text beyond the room is dropped
    // silently, and once the buffer is full further calls add nothing.
    const std::size_t room = CAPACITY - 1 - length_; // the LF always fits
    const std::size_t count = std::min(room, text.size());
    std::copy_n(text.begin(), count, text_.begin() + static_cast<std::ptrdiff_t>(length_));
    length_ += count;
    return *this;
}

Diagnostic& Diagnostic::put(std::int64_t number)
{
    char digits[24];
    std::size_t n = sizeof digits;
    const bool negative = number < 0;
    // Unsigned arithmetic gives the magnitude even of the smallest int64, whose own negation would
    // overflow: -5 converts to 2^64 - 5, and 0 minus that wraps to 5.
    auto magnitude = negative ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
    do {
        digits[--n] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) {
        digits[--n] = '-';
    }
    return put(std::string_view(digits + n, sizeof digits - n));
}

Diagnostic& Diagnostic::quoted(std::string_view text)
{
    constexpr char HEX[] = "0123456789abcdef";
    put("\"");
    for (const char c : text) {
        // Plain char may be signed, so the range tests need the unsigned value; byte 0xE9 then
        // comes out as \xe9.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            const char escaped[] = {'\\', c};
            put(std::string_view(escaped, 2));
        } else if (byte == '\t') {
            put("\\t");
        } else if (byte < 0x20 || byte >= 0x7F) {
            const char escaped[] = {'\\', 'x', HEX[byte >> 4], HEX[byte & 15]};
            put(std::string_view(escaped, 4));
        } else {
            put(std::string_view(&c, 1));
        }
    }
    return put("\"");
}

Diagnostic& Diagnostic::columns(std::size_t first, std::size_t last)
{
    if (first == last) {
        return put("column ").put(static_cast<std::int64_t>(first));
    }
    return put("columns ")
        .put(static_cast<std::int64_t>(first))
        .put("-")
        .put(static_cast<std::int64_t>(last));
}

std::string_view Diagnostic::line()
{
    if (length_ == 0) {
        return {};
    }
    // length_ does not count the LF, so a later put() overwrites it and the line can still grow.
    text_[length_] = '\n';
    return {text_.data(), length_ + 1};
}

} // namespace crd2f01
