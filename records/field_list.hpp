// Field lists: the declarative layout of one record, shared by reading and
// writing. A list is worked from left to right; a skip moves the column
// position, a literal is placed as written (writing only) and each data
// field takes the next variable or value. Work ends at the first data field
// with nothing left to take, or at the end of the list; either way the next
// read or write starts a new record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace crd2f01 {

enum class FieldKind : std::uint8_t {
    skip,        // `count` columns passed over on reading, left blank on writing
    text,        // `width` characters; width 0: as wide as its variable
    integer,     // 32-bit signed integer in `width` columns
    exponent,    // real number that may carry an exponent; read only
    fixed_point, // real number written with `decimals` places, no exponent
    literal,     // fixed text; written only
    group,       // the next `width` items, `count` times
};

struct FieldItem {
    FieldKind kind = FieldKind::skip;
    std::int16_t count = 0;
    std::int16_t width = 0;
    std::int16_t decimals = 0;
    std::string_view literal;
};

using FieldList = std::span<const FieldItem>;

namespace fields {
constexpr FieldItem skip(int columns)
{
    return {FieldKind::skip, static_cast<std::int16_t>(columns), 0, 0, {}};
}
constexpr FieldItem text(int width = 0)
{
    return {FieldKind::text, 1, static_cast<std::int16_t>(width), 0, {}};
}
constexpr FieldItem integer(int width)
{
    return {FieldKind::integer, 1, static_cast<std::int16_t>(width), 0, {}};
}
constexpr FieldItem exponent(int width, int decimals)
{
    return {
        FieldKind::exponent, 1, static_cast<std::int16_t>(width), static_cast<std::int16_t>(decimals), {}};
}
constexpr FieldItem fixed_point(int width, int decimals)
{
    return {
        FieldKind::fixed_point, 1, static_cast<std::int16_t>(width), static_cast<std::int16_t>(decimals), {}};
}
constexpr FieldItem literal(std::string_view text)
{
    return {FieldKind::literal, 1, 0, 0, text};
}
// `times` repeats of the `items` items that follow.
constexpr FieldItem group(int times, int items)
{
    return {FieldKind::group, static_cast<std::int16_t>(times), static_cast<std::int16_t>(items), 0, {}};
}
} // namespace fields

constexpr bool is_data_field(FieldKind kind)
{
    return kind == FieldKind::text || kind == FieldKind::integer || kind == FieldKind::exponent ||
           kind == FieldKind::fixed_point;
}

// Calls visit(item) for every item in order, groups expanded, while visit
// returns true. Returns false when a visit stopped the work.
template <class Visit> bool walk_field_list(FieldList list, Visit&& visit)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        const FieldItem& item = list[i];
        if (item.kind != FieldKind::group) {
            if (!visit(item)) {
                return false;
            }
            continue;
        }
        const auto span = static_cast<std::size_t>(item.width);
        const FieldList body = list.subspan(i + 1, span);
        for (int n = 0; n < item.count; ++n) {
            if (!walk_field_list(body, visit)) {
                return false;
            }
        }
        i += span;
    }
    return true;
}

} // namespace crd2f01
