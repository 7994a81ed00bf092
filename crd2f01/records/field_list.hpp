// Field lists: the declarative layout of one record, shared by reading and
// writing. A list is worked from left to right; a skip moves the column
// position, a literal is placed as written (writing only) and each data
// field takes the next variable or value. Work ends at the first data field
// with nothing left to take, or at the end of the list; either way the next
// read or write starts a new record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

namespace crd2f01 {

enum class FieldKind : std::uint8_t {
    skip,        // `width` columns passed over on reading, left blank on writing
    text,        // `width` characters; width 0: as wide as its variable
    integer,     // 32-bit signed integer in `width` columns
    exponent,    // real number that may carry an exponent; read only
    fixed_point, // real number written with `decimals` places, no exponent
    literal,     // fixed text; written only
    group,       // the next `items` items, `times` times
};

struct FieldItem {
    FieldKind kind = FieldKind::skip;
    std::int16_t width = 0; // a data field's or a skip's columns
    std::int16_t decimals = 0;
    std::int16_t items = 0; // a group's
    std::int16_t times = 0; // a group's
    std::string_view literal;
};

using FieldList = std::span<const FieldItem>;

namespace fields {
constexpr FieldItem skip(int columns)
{
    return {FieldKind::skip, static_cast<std::int16_t>(columns), 0, 0, 0, {}};
}
constexpr FieldItem text(int width = 0)
{
    return {FieldKind::text, static_cast<std::int16_t>(width), 0, 0, 0, {}};
}
constexpr FieldItem integer(int width)
{
    return {FieldKind::integer, static_cast<std::int16_t>(width), 0, 0, 0, {}};
}
constexpr FieldItem exponent(int width, int decimals)
{
    return {
        FieldKind::exponent, static_cast<std::int16_t>(width), static_cast<std::int16_t>(decimals), 0, 0, {}};
}
constexpr FieldItem fixed_point(int width, int decimals)
{
    return {FieldKind::fixed_point,
            static_cast<std::int16_t>(width),
            static_cast<std::int16_t>(decimals),
            0,
            0,
            {}};
}
constexpr FieldItem literal(std::string_view text)
{
    return {FieldKind::literal, 0, 0, 0, 0, text};
}
// `times` repeats of the `items` items that follow.
constexpr FieldItem group(int times, int items)
{
    return {FieldKind::group, 0, 0, static_cast<std::int16_t>(items), static_cast<std::int16_t>(times), {}};
}
} // namespace fields

constexpr bool is_data_field(FieldKind kind)
{
    return kind == FieldKind::text || kind == FieldKind::integer || kind == FieldKind::exponent ||
           kind == FieldKind::fixed_point;
}

// One field of a laid-out list: a data field or a literal, with the
// columns that skips pass over before it.
struct LaidOutField {
    FieldKind kind = FieldKind::literal; // never skip or group
    std::int32_t advance = 0;            // columns skipped before the field
    std::int16_t width = 0;
    std::int16_t decimals = 0;
    std::string_view literal;
};

// A field list as the reader and the writer work it: groups expanded and
// every skip folded into the field after it. Skips after the last field
// are dropped, since they neither read nor lengthen a record. Lists that
// are constants are laid out by the compiler.
class FieldLayout {
public:
    static constexpr std::size_t CAPACITY = 48;

    explicit constexpr FieldLayout(FieldList list) { expand(list); }
    template <std::size_t N>
    explicit constexpr FieldLayout(const std::array<FieldItem, N>& list) : FieldLayout(FieldList(list))
    {
    }

    constexpr std::span<const LaidOutField> fields() const { return {fields_.data(), count_}; }

private:
    constexpr void expand(FieldList list)
    {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const FieldItem& item = list[i];
            if (item.kind == FieldKind::skip) {
                pending_skip_ += item.width;
            } else if (item.kind == FieldKind::group) {
                const FieldList body = list.subspan(i + 1, static_cast<std::size_t>(item.items));
                for (int n = 0; n < item.times; ++n) {
                    expand(body);
                }
                i += body.size();
            } else {
                if (count_ == CAPACITY) {
                    too_many_fields(); // not a constant expression: a compile error for constants
                }
                fields_[count_++] = {item.kind, pending_skip_, item.width, item.decimals, item.literal};
                pending_skip_ = 0;
            }
        }
    }
    static void too_many_fields() { std::abort(); }

    std::array<LaidOutField, CAPACITY> fields_{};
    std::size_t count_ = 0;
    std::int32_t pending_skip_ = 0;
};

} // namespace crd2f01
