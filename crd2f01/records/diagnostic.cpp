/*
 * Composes one line of text in a fixed array, piece by piece, through calls that return the object
 * so that they chain. Whatever is added, numbers and escaped names included, ends up in the put()
 * that takes text, the one place that checks the room and cuts. Once the line is cut, further
 * pieces are dropped until clear() or a start() empties it. line() returns a view into the array,
 * which later pieces overwrite.
 */
#include "crd2f01/records/diagnostic.hpp"

#include <algorithm>

namespace crd2f01 {
namespace {

// The bytes that show `byte`: itself, or a backslash escape.
std::string_view escape(char byte, std::array<char, 4>& room)
{
    constexpr char HEX[] = "0123456789abcdef";
    // Unsigned, so that the shift and mask below index HEX from 0 to 15 even where char is signed:
    // byte 0xE9 gives 14 and 9, shown as \xe9.
    const auto b = static_cast<unsigned char>(byte);
    switch (byte) {
    case '"':
        return "\\\"";
    case '\\':
        return "\\\\";
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    default:
        break;
    }
    if (b < 0x20 || b >= 0x7F) {
        room = {'\\', 'x', HEX[b >> 4], HEX[b & 15]};
        return {room.data(), 4};
    }
    room[0] = byte;
    return {room.data(), 1};
}

std::size_t escaped_length(std::string_view text)
{
    std::size_t length = 0;
    std::array<char, 4> room{};
    for (const char c : text) {
        length += escape(c, room).size();
    }
    return length;
}

} // namespace

Diagnostic& Diagnostic::start()
{
    clear();
    return put(program_).put(": ");
}

Diagnostic& Diagnostic::start(std::string_view file, std::int64_t record)
{
    start().name(file);
    if (record > 0) {
        put(":").put(record);
    }
    return put(": ");
}

Diagnostic& Diagnostic::put(std::string_view text)
{
    if (cut_) {
        return *this;
    }
    const std::size_t room = CAPACITY - 1 - length_; // the LF always fits
    // With 590 bytes held, room is 9: a text of 20 keeps 6 bytes and the mark fills the other 3,
    // leaving index 599 for the LF.
    if (text.size() > room) {
        // What does not fit is cut, visibly.
        const std::size_t kept = room >= CUT_MARK.size() ? room - CUT_MARK.size() : 0;
        std::copy_n(text.begin(), kept, text_.begin() + static_cast<std::ptrdiff_t>(length_));
        length_ += kept;
        text = CUT_MARK.substr(0, room - kept);
        cut_ = true;
    }
    std::copy(text.begin(), text.end(), text_.begin() + static_cast<std::ptrdiff_t>(length_));
    length_ += text.size();
    return *this;
}

Diagnostic& Diagnostic::put(std::int64_t number)
{
    char digits[24];
    std::size_t n = sizeof digits;
    const bool negative = number < 0;
    // Negated as unsigned, since the lowest int64 has no positive counterpart.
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

Diagnostic& Diagnostic::escaped(std::string_view text)
{
    std::array<char, 4> room{};
    for (const char c : text) {
        // Put one escape at a time, so a cut never splits one: an escape of at most 4 bytes that
        // does not fit finds room for 3 or fewer, and none of it is kept.
        put(escape(c, room));
    }
    return *this;
}

Diagnostic& Diagnostic::quoted(std::string_view text)
{
    return put("\"").escaped(text).put("\"");
}

Diagnostic& Diagnostic::name(std::string_view file)
{
    if (file.empty()) {
        return put("''");
    }
    if (escaped_length(file) <= LONGEST_NAME) {
        return escaped(file);
    }
    // The start and the end of a long name, each about half of what is shown.
    const std::size_t half = (LONGEST_NAME - CUT_MARK.size()) / 2;
    // Each end may show (240 - 3) / 2 = 118 characters, measured after escaping, so a byte shown
    // as \xe9 uses 4 of them.
    std::size_t head = 0;
    for (std::size_t shown = 0; head < file.size();) {
        const std::size_t next = escaped_length(file.substr(head, 1));
        if (shown + next > half) {
            break;
        }
        shown += next;
        ++head;
    }
    std::size_t tail = file.size();
    for (std::size_t shown = 0; tail > head;) {
        const std::size_t next = escaped_length(file.substr(tail - 1, 1));
        if (shown + next > half) {
            break;
        }
        shown += next;
        --tail;
    }
    return escaped(file.substr(0, head)).put(CUT_MARK).escaped(file.substr(tail));
}

Diagnostic& Diagnostic::counted(std::int64_t count, std::string_view noun)
{
    put(count).put(" ").put(noun);
    return count == 1 ? *this : put("s");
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
    // length_ stays as it is, so a repeated call gives the same line and a later put() overwrites
    // the LF.
    text_[length_] = '\n';
    return {text_.data(), length_ + 1};
}

} // namespace crd2f01
