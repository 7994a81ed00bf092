// Building F05 source files for tests, from the F05 writer's records
// (a test often needs a given value in bohr, or a record out of place).
#pragma once

#include "crd2f01/interchange/f05_writer.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace crd2f01::testing {

// A coordinate in the layout the marker test expects: "0.dddddddddd",
// the letter D and a signed two-digit exponent, right-justified in 20
// columns, so that the D stands in the field's 17th column.
inline std::string coordinate_field(double bohr)
{
    return interchange::nearest_bohr_field(bohr);
}

struct TestAtom {
    int atomic_number;
    double x, y, z;
    int neq = 1;
};

inline std::string coordinate_record(double x, double y, double z, int neq)
{
    return interchange::coordinate_record({coordinate_field(x), coordinate_field(y), coordinate_field(z)},
                                          neq);
}

// Eight atomic numbers per record in columns 6-8, 16-18, ..., 76-78.
inline std::vector<std::string> atomic_number_records(const std::vector<int>& numbers)
{
    std::vector<std::string> records;
    for (std::size_t i = 0; i < numbers.size() || records.empty(); i += 8) {
        const std::size_t n = std::min<std::size_t>(8, numbers.size() - i);
        records.push_back(interchange::atomic_number_record(std::span(numbers).subspan(i, n)));
    }
    return records;
}

inline std::string join_lines(const std::vector<std::string>& lines, const std::string& terminator = "\n")
{
    std::string text;
    for (const auto& line : lines) {
        text += line + terminator;
    }
    return text;
}

// A whole F05: four header records, the atomic-number records, one other
// record, the coordinate block and its ending record with NEQ zero.
inline std::vector<std::string> f05_lines(const std::vector<TestAtom>& atoms)
{
    std::vector<std::string> lines = {" header record 1", " header record 2", " header record 3",
                                      " header record 4"};
    std::vector<int> numbers;
    for (const auto& a : atoms) {
        numbers.push_back(a.atomic_number);
    }
    for (const auto& r : atomic_number_records(numbers)) {
        lines.push_back(r);
    }
    lines.push_back(" geometry follows");
    for (const auto& a : atoms) {
        lines.push_back(coordinate_record(a.x, a.y, a.z, a.neq));
    }
    lines.push_back(coordinate_record(0, 0, 0, 0));
    return lines;
}

inline std::string f05(const std::vector<TestAtom>& atoms)
{
    return join_lines(f05_lines(atoms));
}

// The lines of F01.F05 after the atom rows.
inline const std::array<std::string, 7>& result_template()
{
    static const std::array<std::string, 7> lines = {
        "---------------------------------------------",  "|NEQ||  CHG   ||U/D||   RD   ||   VD   |    1",
        "---------------------------------------------",  "    0     Unit     (0:angstrom  1:atomic)",
        "    0     Spin     (0:non-spin  1:spin  )",      "    0     M.P.     (0:No        1:Yes   )",
        "    0     Sample Point ( <100000, =0 autoset )",
    };
    return lines;
}

inline std::string result_file(const std::vector<std::string>& rows)
{
    std::vector<std::string> lines = {"| Z ||NEQ||   X    ||   Y    ||   Z    |"};
    lines.insert(lines.end(), rows.begin(), rows.end());
    lines.insert(lines.end(), result_template().begin(), result_template().end());
    return join_lines(lines, "\r\n");
}

} // namespace crd2f01::testing
