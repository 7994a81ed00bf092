// An F01.F05 is taken in only whole, as crd2f01 writes it: every damage a
// table can come with is refused with the line it is on, never read as
// zeros or as fewer atoms.
#include "crd2f01/interchange/structure_read.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace crd2f01::interchange {
namespace {

// The header is 40 columns wide, as an atom row is. The reader knows a table by this line alone,
// so the tests that start from HEADER fail together if one blank of it changes.
const std::string HEADER = "| Z ||NEQ||   X    ||   Y    ||   Z    |";
// Columns count from 1: 1-2 blank, 3-5 atomic number, 6 blank, 7-10 NEQ, then x, y and z of ten
// columns each, ending at 40. Cases below cut and splice this row by those positions, so its width
// must stay 40.
const std::string O_ROW = "    8    1   0.00000   0.00000   0.11926";
const std::string H_ROW = "    1    2   0.00000   0.76324  -0.47705";
// The order matters, since cases pick these lines by index: 0 is the separator that ends the atom
// rows, 3 the Unit line. The reader expects them one after another.
const std::vector<std::string> CLOSING = {
    "---------------------------------------------",  "|NEQ||  CHG   ||U/D||   RD   ||   VD   |    1",
    "---------------------------------------------",  "    0     Unit     (0:angstrom  1:atomic)",
    "    0     Spin     (0:non-spin  1:spin  )",      "    0     M.P.     (0:No        1:Yes   )",
    "    0     Sample Point ( <100000, =0 autoset )",
};

// The table with `rows` between its header and its closing lines, CR LF
// ended as crd2f01 writes it.
std::string table(const std::vector<std::string>& rows, const std::vector<std::string>& closing = CLOSING)
{
    std::string bytes = HEADER + "\r\n";
    for (const std::vector<std::string>* part : {&rows, &closing}) {
        for (const std::string& line : *part) {
            bytes += line + "\r\n";
        }
    }
    return bytes;
}

TEST(F01Read, ReadsAWholeTableExactly)
{
    // Three forms must read alike: the plain table, one followed by blank lines ended either way,
    // and one whose first row has blanks past column 40. Only text is refused in those places.
    for (const std::string& bytes :
         {table({O_ROW, H_ROW}), table({O_ROW, H_ROW}) + "\r\n  \n", table({O_ROW + "   ", H_ROW})}) {
        const Structure s = read_f01("t.f01", bytes);
        ASSERT_TRUE(s.ok()) << s.error;
        // The count is asserted, not just expected, because the lines below index both atoms.
        ASSERT_EQ(s.atoms.size(), 2u);
        EXPECT_EQ(s.atoms[0].atomic_number, 8);
        EXPECT_EQ(s.atoms[0].neq, 1);
        // Exact equality is meant: the reader must give the same double as the compiler gives for
        // the literal, not one merely near it.
        EXPECT_EQ(s.atoms[0].z, 0.11926);
        EXPECT_EQ(s.atoms[1].atomic_number, 1);
        EXPECT_EQ(s.atoms[1].neq, 2);
        EXPECT_EQ(s.atoms[1].y, 0.76324);
        EXPECT_EQ(s.atoms[1].z, -0.47705);
    }
}

TEST(F01Read, RefusesEveryDamageNamingItsLine)
{
    std::vector<std::string> other_unit = CLOSING;
    // Only the digit differs and the width is the same, so the refusal must come from comparing
    // the line's content.
    other_unit[3] = "    1     Unit     (0:angstrom  1:atomic)";
    // Line numbers in the errors follow from the layout: header on 1, first row on 2. With one row
    // the closing lines are 3 to 9, so the Unit line is 6 and whatever follows the table is on 10.
    // A row cut to 39 columns would still hold a plausible z of 0.1192, which is why width is
    // checked as well as the number.
    const struct {
        const char* name;
        std::string bytes;
        // The whole message, compared for equality: rewording any error in the reader means
        // changing it here too.
        std::string error;
    } cases[] = {
        {"empty", "", "t.f01: empty: no F01.F05 table"},
        {"no header", O_ROW + "\n", "t.f01:1: not an F01.F05 table: its first line is not the table header"},
        {"a cut row", table({O_ROW, "    1    2   0.00000   0.76"}),
         "t.f01:3: a row of 27 columns, shorter than an atom row (columns 21-30, y, is cut or missing)"},
        {"a row without its last column", table({O_ROW.substr(0, 39)}),
         "t.f01:2: a row of 39 columns, shorter than an atom row (columns 31-40, z, is cut or missing)"},
        {"an empty row", table({O_ROW, "", H_ROW}), "t.f01:3: a blank line among the atom rows"},
        {"a blank atomic number", table({"         2   0.00000   0.76324  -0.47705"}),
         "t.f01:2: columns 3-5 (the atomic number): blank"},
        {"a blank NEQ", table({"    1        0.00000   0.76324  -0.47705"}),
         "t.f01:2: columns 7-10 (NEQ): blank"},
        {"a blank coordinate", table({"    1    2   0.00000             -0.47705"}),
         "t.f01:2: columns 21-30 (y): blank"},
        {"a letter in a coordinate", table({"    1    2   0.00000   0.7x324  -0.47705"}),
         "t.f01:2: columns 21-30 (y): \"0.7x324\" is not a number"},
        {"a letter in the atomic number", table({"    8x   1   0.00000   0.00000   0.11926"}),
         "t.f01:2: column 6: text where an atom row is blank"},
        {"a blank inside a number", table({"    1    2   0.00000   0.7 324  -0.47705"}),
         "t.f01:2: columns 21-30 (y): \"0.7 324\" is not a number"},
        {"a coordinate without its point", table({"    1    2   0.00000     76324  -0.47705"}),
         "t.f01:2: columns 21-30 (y): \"76324\" has no decimal point"},
        {"a coordinate that did not fit", table({"    1    2 *******************  -0.47705"}),
         "t.f01:2: columns 11-20 (x): asterisks, a value that did not fit the table"},
        {"a row shifted left", table({"   8    1   0.00000   0.00000   0.11926 "}),
         "t.f01:2: columns 3-5 (the atomic number): \"8\" does not end in the field's last column"},
        {"a row shifted right", table({" " + O_ROW}), "t.f01:2: columns 3-5 (the atomic number): blank"},
        {"text after the row", table({O_ROW + "  1"}),
         "t.f01:2: text after column 40, where an atom row ends"},
        {"text in the leading columns", table({"x" + O_ROW.substr(1)}),
         "t.f01:2: columns 1-2: text where an atom row is blank"},
        {"a CR inside a row", table({O_ROW.substr(0, 20) + "\r" + O_ROW.substr(21)}),
         "t.f01:2: columns 21-30 (y): \"\\r  0.00000\" is not a number"},
        {"control bytes in a field", table({"    1    2   0.00000  0.7\x1b[31m  -0.47705"}),
         "t.f01:2: columns 21-30 (y): \"0.7\\x1b[31m\" is not a number"},
        {"no rows", table({}), "t.f01:2: the table holds no atom rows"},
        {"cut before the separator", HEADER + "\n" + O_ROW + "\n",
         "t.f01:3: end of file where an atom row or the table's separator was expected"},
        {"cut in the closing lines", table({O_ROW}, {CLOSING.begin(), CLOSING.begin() + 3}),
         "t.f01:6: end of file where the table's line \"    0     Unit     (0:angstrom  1:atomic)\" was "
         "expected"},
        {"a row after the separator", table({O_ROW}, {CLOSING[0], H_ROW}),
         "t.f01:4: an atom row outside the table"},
        {"a row after the last line", table({O_ROW}) + H_ROW + "\r\n",
         "t.f01:10: an atom row outside the table"},
        {"a second table", table({O_ROW}) + table({H_ROW}), "t.f01:10: text after the table's last line"},
        {"another unit", table({O_ROW}, other_unit),
         "t.f01:6: not the table's line \"    0     Unit     (0:angstrom  1:atomic)\""},
    };
    for (const auto& c : cases) {
        const Structure s = read_f01("t.f01", c.bytes);
        EXPECT_EQ(s.error, c.error) << c.name;
        // Holds also where a good row came before the damage, as in "a cut row": atoms already
        // read must not be handed out beside an error.
        EXPECT_TRUE(s.atoms.empty()) << c.name;
    }
}

// The name is the user's file name, shown in Open Babel's error: no byte of
// it may split or colour that line.
TEST(F01Read, ANameInAnErrorIsEscaped)
{
    // The line end, the escape byte and the quote each come out as a backslash form, while the
    // message around the name stays as it is.
    EXPECT_EQ(read_f01("a\nb\x1b[31m\"c.f01", table({})).error,
              "a\\nb\\x1b[31m\\\"c.f01:2: the table holds no atom rows");
    // With no bytes there is no line to name, so the name is followed directly by the message.
    EXPECT_EQ(read_f01("\x01", "").error, "\\x01: empty: no F01.F05 table");
}

TEST(F05Read, TheTitleIsTheFirstRecordAsCrd2f01FramesIt)
{
    // Starts with the line end of the title record, so a title ending in CR makes a CR LF ending
    // once joined.
    const std::string rest = "\n \n \n \n       8\n"
                             "    0.0000000000D+00    0.0000000000D+00    0.0000000000D+00    1\n"
                             "    0.0000000000D+00    0.0000000000D+00    0.0000000000D+00    0\n";
    // The outer blanks and the CR of the line end go, a CR inside the title stays, and a blank
    // title becomes empty.
    for (const auto& [first, title] : std::initializer_list<std::pair<std::string, std::string>>{
             {" water\r", "water"}, {" a\rb ", "a\rb"}, {"  ", ""}}) {
        const Structure s = read_f05("F05", first + rest);
        ASSERT_TRUE(s.ok()) << s.error;
        EXPECT_EQ(s.title, title);
        // The record with NEQ 0 closes the block and is not counted as an atom.
        EXPECT_EQ(s.atoms.size(), 1u);
    }
}

TEST(F05Read, AFileCutInsideItsClosingRecordIsNoStructure)
{
    // Blank NEQ columns that the end of the file cut off close nothing, as
    // in crd2f01; the whole record without its line end does.
    const std::string f05 = " water\n \n \n \n       8         1\n"
                            "    0.0000000000D+00    0.0000000000D+00    0.0000000000D+00    1\n"
                            "    0.0000000000D+00    0.0000000000D+00    0.1000000000D+01    2\n"
                            "    0.0000000000D+00    0.0000000000D+00    0.0000000000D+00    0";
    const Structure cut = read_f05("F05", f05.substr(0, f05.size() - 30));
    EXPECT_FALSE(cut.ok());
    EXPECT_TRUE(cut.atoms.empty());
    EXPECT_NE(cut.error.find("*** Data Not Found ***\ncrd2f01: F05:8: end of file inside coordinate record 3 "
                             "of the block, after 35 of its 65 columns"),
              std::string::npos)
        << cut.error;
    const Structure whole = read_f05("F05", f05);
    ASSERT_TRUE(whole.ok()) << whole.error;
    EXPECT_EQ(whole.atoms.size(), 2u);
}

TEST(F01Read, AFileIsATableWhenItsFirstRecordIsTheHeader)
{
    EXPECT_TRUE(starts_as_table(HEADER + "\r\n"));
    EXPECT_TRUE(starts_as_table(HEADER));
    EXPECT_TRUE(starts_as_table(HEADER + "\x1a"));
    // Only one CR belongs to the line end; the other stays in the record, which then differs from
    // the header.
    EXPECT_FALSE(starts_as_table(HEADER + "\r\r\n"));
    EXPECT_FALSE(starts_as_table(" " + HEADER + "\n"));
    // A header further down does not count.
    EXPECT_FALSE(starts_as_table(" water\n" + HEADER + "\n"));
    EXPECT_FALSE(starts_as_table(""));
}

} // namespace
} // namespace crd2f01::interchange
