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

// Runs the program under strace and returns the run with its writes to descriptor 1, in order. The
// -s option matters: by default strace cuts strings after 32 characters, and the joined messages
// are longer than that.
Traced traced_run(const ScratchDirectory& dir, Stdout kind)
{
    RunOptions options;
    options.stdout_kind = kind;
    const std::string log = (dir / "trace.log").string();
    options.wrapper = {"strace", "-s", "200", "-o", log, "-e", "trace=write"};
    // The run has to finish before the log is read.
    Traced traced{run_program(dir.path(), options), {}};
    std::istringstream lines(read_file(log));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("write(1, ", 0) == 0) {
            // Keeps what lies between the nine-character prefix and the last comma, quotes and
            // escapes included: write(1, "ab", 2) = 2 yields "ab" with its quotes. Searching from
            // the right lets the message itself hold commas.
            traced.stdout_writes.push_back(line.substr(9, line.rfind(',') - 9));
        }
    }
    return traced;
}

// An empty F05 produces the same message twice, so two separate writes are expected. Their \r\n is
// doubly escaped because strace prints control characters as escapes.
TEST(Console, OnATerminalEachMessageIsWrittenAtOnce)
{
    if (on_emulator()) {
        GTEST_SKIP() << "strace would see the emulator's own system calls";
    }
    ScratchDirectory dir;
    dir.write("F05", "");
    const Traced t = traced_run(dir, Stdout::terminal);
    EXPECT_EQ(t.run.out, "*** Data Not Found ***\r\n*** Data Not Found ***\r\n");
    EXPECT_EQ(t.run.exit_code, 1);
    EXPECT_EQ(t.stdout_writes, (std::vector<std::string>{"\"*** Data Not Found ***\\r\\n\"",
                                                         "\"*** Data Not Found ***\\r\\n\""}));
}

TEST(Console, OnAPipeMessagesWaitForTheEndOfTheRun)
{
    if (on_emulator()) {
        GTEST_SKIP() << "strace would see the emulator's own system calls";
    }
    ScratchDirectory dir;
    dir.write("F05", "");
    const Traced t = traced_run(dir, Stdout::pipe);
    EXPECT_EQ(t.run.out, "*** Data Not Found ***\r\n*** Data Not Found ***\r\n");
    // The same output as on a terminal, but both messages arrive in a single write.
    EXPECT_EQ(t.stdout_writes,
              (std::vector<std::string>{"\"*** Data Not Found ***\\r\\n*** Data Not Found ***\\r\\n\""}));
}

// Here a message is followed by an error report. Two writes in this order show that the buffered
// message went out first and was not joined to the report.
TEST(Console, OnAPipeMessagesAreWrittenOutBeforeTheReport)
{
    if (on_emulator()) {
        GTEST_SKIP() << "strace would see the emulator's own system calls";
    }
    ScratchDirectory dir;
    dir.write("F05", join_lines({"h1", "h2", "h3", ""}));
    const Traced t = traced_run(dir, Stdout::pipe);
    EXPECT_EQ(t.run.out, "*** Data Not Found ***\r\n*ERR* IO-09 system file error - end of file\r\n");
    EXPECT_EQ(t.stdout_writes,
              (std::vector<std::string>{"\"*** Data Not Found ***\\r\\n\"",
                                        "\"*ERR* IO-09 system file error - end of file\\r\\n\""}));
}

} // namespace
} // namespace crd2f01::testing
