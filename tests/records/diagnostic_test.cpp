// The line on standard error cannot be split, coloured or forged by a file
// name or a field text, and a line cut at its capacity shows it.
#include "crd2f01/records/diagnostic.hpp"

#include <gtest/gtest.h>

#include <string>

namespace crd2f01 {
namespace {

TEST(Diagnostic, HostileNamesAndTextsAreEscaped)
{
    struct Case {
        std::string name;
        std::string text;
        std::string line;
    };
    // Bytes outside ASCII are escaped one at a time, so the two UTF-8 bytes of the accented letter
    // give \xc3\xa9. An empty name is shown as '' and an empty text as a bare pair of double
    // quotes.
    const Case cases[] = {
        {"F05", "6x", "crd2f01: F05:7: \"6x\"\n"},
        {"a\nb", "x", "crd2f01: a\\nb:7: \"x\"\n"},
        {"\x1b[31mred", "\r", "crd2f01: \\x1b[31mred:7: \"\\r\"\n"},
        {"tab\there", "\"q\\", "crd2f01: tab\\there:7: \"\\\"q\\\\\"\n"},
        {"caf\xc3\xa9", "\x7f\x01", "crd2f01: caf\\xc3\\xa9:7: \"\\x7f\\x01\"\n"},
        {"", "", "crd2f01: '':7: \"\"\n"},
    };
    for (const Case& c : cases) {
        Diagnostic d;
        d.start(c.name, 7).quoted(c.text);
        EXPECT_EQ(std::string(d.line()), c.line) << c.line;
    }
}

TEST(Diagnostic, ALongNameIsShortenedInItsMiddleAndTheReasonStays)
{
    const std::string name = "/" + std::string(300, 'a') + "/" + std::string(300, 'b') + "/F05";
    Diagnostic d;
    d.start(name, 12).put("write: No space left on device");
    const std::string line(d.line());
    EXPECT_EQ(line.substr(0, 10), "crd2f01: /");
    // The 606-character name loses the part where its two long runs meet, so both its start and
    // the F05 at its end survive.
    EXPECT_NE(line.find("aaa...bbb"), std::string::npos) << line;
    EXPECT_NE(line.find("bbb/F05:12: write: No space left on device\n"), std::string::npos) << line;
    // Nine is the length of the prefix with its blank; the line number, the reason and the newline
    // take 36 of the 40 characters allowed.
    EXPECT_LE(line.size(), 9 + Diagnostic::LONGEST_NAME + 40);
}

TEST(Diagnostic, ALineCutAtItsCapacityEndsInAMark)
{
    Diagnostic d;
    // The first put alone overfills the line, so the second must leave no trace. The mark and the
    // newline count towards CAPACITY.
    d.start("F05", 3).put(std::string(2 * Diagnostic::CAPACITY, 'x')).put("never seen");
    const std::string line(d.line());
    EXPECT_EQ(line.size(), Diagnostic::CAPACITY);
    EXPECT_EQ(line.substr(line.size() - 4), "...\n");
    EXPECT_EQ(line.find("never"), std::string::npos);
}

TEST(Diagnostic, CountsReadInTheSingularForOne)
{
    // Zero takes the plural. Only the first pair spells out its type; the braced ones after it
    // convert to that type.
    for (const auto& [count, text] : {std::pair{0, "0 records"}, {1, "1 record"}, {2, "2 records"}}) {
        Diagnostic d;
        d.start().counted(count, "record");
        EXPECT_EQ(std::string(d.line()), std::string("crd2f01: ") + text + "\n");
    }
}

} // namespace
} // namespace crd2f01
