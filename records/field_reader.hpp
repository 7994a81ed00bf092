// Taking a padded record apart by a field list into the caller's variables.
#pragma once

#include "records/failure.hpp"
#include "records/field_list.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace crd2f01 {

// One variable of a read: a text of fixed length, a 32-bit integer or a
// double.
class ReadTarget {
public:
    enum class Kind : std::uint8_t { text, integer, real };

    static ReadTarget text(std::span<char> chars)
    {
        return ReadTarget{Kind::text, chars.data(), chars.size()};
    }
    static ReadTarget integer(std::int32_t& value) { return ReadTarget{Kind::integer, &value, 0}; }
    static ReadTarget real(double& value) { return ReadTarget{Kind::real, &value, 0}; }

    Kind kind() const { return kind_; }
    std::span<char> chars() const { return {static_cast<char*>(target_), length_}; }
    std::int32_t& integer_value() const { return *static_cast<std::int32_t*>(target_); }
    double& real_value() const { return *static_cast<double*>(target_); }

private:
    ReadTarget(Kind kind, void* target, std::size_t length) : kind_(kind), target_(target), length_(length) {}
    Kind kind_;
    void* target_;
    std::size_t length_;
};

// Works `layout` over `record` (at most RECORD_LENGTH characters; the
// columns after them up to RECORD_LENGTH read as blanks), assigning each
// variable as soon as its field converts. On a failure the variables
// before the failing field keep their new values and the rest keep their
// old ones; the failure's code is returned.
FailureCode read_fields(std::string_view record, const FieldLayout& layout,
                        std::span<const ReadTarget> targets);

} // namespace crd2f01
