// The line on standard error that tells where and why a run failed or
// stopped, in the form compilers and grep use:
//     crd2f01: FILE:RECORD: what was wrong
// (FILE alone where no record is at fault). Standard output keeps its
// messages and reports byte for byte; this line comes beside them. It is
// composed only on the failure path, into a fixed buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace crd2f01 {

class Diagnostic {
public:
    static constexpr std::size_t CAPACITY = 600;

    bool empty() const { return length_ == 0; }
    void clear() { length_ = 0; }

    // Starts a new line: "crd2f01: FILE:RECORD: ", or "crd2f01: FILE: " when
    // `record` is 0, or "crd2f01: " when `file` is empty too.
    Diagnostic& start(std::string_view file, std::int32_t record = 0);
    Diagnostic& put(std::string_view text);
    Diagnostic& put(std::int64_t number);
    // `text` in double quotes; a byte that is not printable ASCII, or a
    // quote or backslash, as a backslash escape.
    Diagnostic& quoted(std::string_view text);
    // The columns from..to, counted from 1: "columns 21-40" or "column 17".
    Diagnostic& columns(std::size_t first, std::size_t last);

    // The whole line with its LF.
    std::string_view line();

private:
    std::array<char, CAPACITY> text_{};
    std::size_t length_ = 0;
};

} // namespace crd2f01
