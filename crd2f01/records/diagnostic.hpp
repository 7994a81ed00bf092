// The line on standard error that tells where and why a run failed or
// stopped, in the form compilers and grep use:
//     crd2f01: FILE:RECORD: what was wrong
// (FILE alone where no record is at fault). Standard output keeps its
// messages and reports byte for byte; this line comes beside them. It is
// composed only on the failure path, into a fixed buffer.
//
// Nothing a user controls can split, colour or forge a line: file names and
// field texts show every byte that is not printable ASCII as an escape, an
// empty name as '', a long name shortened in its middle so that the record
// and the reason still fit, and a line cut at the capacity ends in "...".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace crd2f01 {

class Diagnostic {
public:
    static constexpr std::size_t CAPACITY = 600;
    // A file name longer than this, escaped, shows its start and its end.
    static constexpr std::size_t LONGEST_NAME = 240;
    static constexpr std::string_view CUT_MARK = "...";

    Diagnostic() = default;
    // Lines that start with another program's name, for the tools beside
    // crd2f01.
    explicit Diagnostic(std::string_view program) : program_(program) {}

    bool empty() const { return length_ == 0; }
    void clear()
    {
        length_ = 0;
        cut_ = false;
    }

    // Starts a new line: "crd2f01: " (or the program's name).
    Diagnostic& start();
    // Starts a new line: "crd2f01: FILE:RECORD: ", or "crd2f01: FILE: " when
    // `record` is 0.
    Diagnostic& start(std::string_view file, std::int64_t record = 0);
    Diagnostic& put(std::string_view text);
    Diagnostic& put(std::int64_t number);
    // `text` in double quotes; a byte that is not printable ASCII, or a
    // quote or backslash, as a backslash escape.
    Diagnostic& quoted(std::string_view text);
    // A file name: escaped as quoted() does, without the quotes.
    Diagnostic& name(std::string_view file);
    // `count` and the noun, "1 record" or "2 records".
    Diagnostic& counted(std::int64_t count, std::string_view noun);
    // The columns from..to, counted from 1: "columns 21-40" or "column 17".
    Diagnostic& columns(std::size_t first, std::size_t last);

    // The whole line with its LF.
    std::string_view line();

private:
    Diagnostic& escaped(std::string_view text);

    std::string_view program_ = "crd2f01";
    // Left uninitialised: only the bytes put are read, and the XYZ reader
    // makes one for every line it takes, nearly always unused.
    std::array<char, CAPACITY> text_;
    std::size_t length_ = 0;
    bool cut_ = false; // the line reached its capacity and ends in the cut mark
};

} // namespace crd2f01
