// crd2f01 as a library: the whole conversion of an F05 held in memory, and
// F05 and F01.F05 written and read as molecules. The one header a program
// needs; the layers' own headers (crd2f01/records/..., ...) stay there for
// those who want the parts.
//
//     const crd2f01::Conversion run = crd2f01::convert(f05_bytes);
//     if (run.status == 0) { use(run.result); }
//
// Every function here is safe to call from several threads at once: each
// call's state is its own. None touches a file, an environment variable or
// a signal of the process, and none throws but std::bad_alloc.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace crd2f01 {

// What the program gives for an F05: the run itself, on files in memory.
struct Conversion {
    std::string result;      // the bytes F01.F05 holds afterwards; empty when none was written
    std::string console;     // what standard output shows (messages and failure reports, CR LF)
    std::string diagnostics; // the lines standard error shows, each ending with a line feed
    int status = 0;          // the exit status: 0 only when the console stayed empty
};

// Runs the very conversion `crd2f01` makes of a file F05 holding `f05`
// into a new F01.F05, byte for byte, but for the hint for a file of
// another kind: it names the tool that makes an F05, with no command
// naming a file F05 that the caller does not have.
Conversion convert(std::string_view f05);

// convert() of each source, on `threads` threads (0: one a processor),
// the results in the sources' order. Each conversion's state is its own, so
// the results are those of convert() one after another. The sources are read
// where they lie and must stay unchanged until the call returns.
std::vector<Conversion> convert_many(std::span<const std::string_view> sources, unsigned threads = 0);

// A molecule as F05 and F01.F05 hold it, coordinates in angstrom. The
// integers are 64-bit, as wide as write_f05's range checks, so that a
// value beyond its columns is refused in words that name it as given.
// A list a quantity, as C, Fortran and numpy hand them over, where the
// layers below keep an atom at a time (interchange/molecule.hpp).
struct Molecule {
    std::vector<std::int64_t> numbers;            // atomic numbers
    std::vector<std::array<double, 3>> positions; // x, y, z in angstrom, one an atom
    std::vector<std::int64_t> neq;                // NEQ, one an atom; empty: 1, 2, 3, ...
};

// Bytes, or why there are none: `error` then says it in the words the
// programs use.
struct Written {
    std::string bytes;
    std::string error;
    bool succeeded() const { return error.empty(); }
};

struct Read {
    Molecule molecule;
    std::string error;
    bool succeeded() const { return error.empty(); }
};

struct F05Options {
    std::array<std::string, 4> header; // the four header records; blank when empty
    bool crlf = false;                 // CR LF line ends instead of LF
};

// The F05 whose conversion gives back each coordinate at five decimals,
// as xyz2f05 writes it; refused (nothing written) when a value does not fit
// its columns, there are no atoms or more than 999, or the lengths differ.
Written write_f05(const Molecule& molecule, const F05Options& options = {});

// The atoms of an F05 as crd2f01 converts them (each coordinate the value
// of the text it writes), or why it does not convert. The error calls the
// bytes F05, as convert() does; with a `name` (the file they were read
// from), it calls them by that name, and the hint for a file of another
// kind gives the command that makes an F05 of that file. An empty name is
// none.
Read read_f05(std::string_view f05);
Read read_f05(std::string_view f05, std::string_view name);

// The atoms of an F01.F05 table.
Read read_table(std::string_view f01);

// Whether the bytes begin with an F01.F05 table's first line: what tells a
// table from an F05, whose first record is a header of any content.
bool is_table(std::string_view bytes);

} // namespace crd2f01
