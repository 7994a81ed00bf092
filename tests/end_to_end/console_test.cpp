// The console output: each message reaches a terminal when it is written;
// on a pipe messages collect in a small buffer that is written out before a
// report and at the end of the run.
#include "tests/support/f05.hpp"
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace crd2f01::testing {
namespace {

struct Traced {
    ProgramRun run;
    std::vector<std::string> stdout_writes; // the bytes of each write to descriptor 1, as strace shows them
};

// Bytes as strace prints them: quoted, CR and LF escaped.
std::string strace_quoted(const std::string& bytes)
{
    std::string out = "\"";
    for (const char c : bytes) {
        out += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    }
    return out + "\"";
}

Traced traced_run(const ScratchDirectory& dir, Stdout kind)
{
    RunOptions options;
    options.stdout_kind = kind;
    const std::string log = (dir / "trace.log").string();
    options.wrapper = {"strace", "-s", "200", "-o", log, "-e", "trace=write"};
    Traced traced{run_program(dir.path(), options), {}};
    std::istringstream lines(read_file(log));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("write(1, ", 0) == 0) {
            traced.stdout_writes.push_back(line.substr(9, line.rfind(',') - 9));
        }
    }
    return traced;
}

TEST(Console, MessagesReachTheTerminalAtOnceAndAPipeInBlocks)
{
    if (on_emulator()) {
        GTEST_SKIP() << "strace would see the emulator's own system calls";
    }
    const std::string not_found = "*** Data Not Found ***\r\n";
    const std::string end_of_file = "*ERR* IO-09 system file error - end of file\r\n";
    struct Case {
        const char* what;
        std::string source;
        Stdout kind;
        std::vector<std::string> writes; // the bytes of each write to standard output
    };
    const Case cases[] = {
        {"a terminal: each message at once", "", Stdout::terminal, {not_found, not_found}},
        {"a pipe: the messages wait for the end of the run", "", Stdout::pipe, {not_found + not_found}},
        {"a pipe: the messages go out before the report",
         join_lines({"h1", "h2", "h3", ""}),
         Stdout::pipe,
         {not_found, end_of_file}},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        dir.write("F05", c.source);
        const Traced t = traced_run(dir, c.kind);
        std::string all;
        std::vector<std::string> quoted;
        for (const std::string& w : c.writes) {
            all += w;
            quoted.push_back(strace_quoted(w));
        }
        EXPECT_EQ(t.run.out, all) << c.what;
        EXPECT_EQ(t.run.exit_code, 1) << c.what;
        EXPECT_EQ(t.stdout_writes, quoted) << c.what;
    }
}

} // namespace
} // namespace crd2f01::testing
