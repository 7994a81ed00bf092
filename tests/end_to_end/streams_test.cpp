// Standard streams closed at start: no file of the run takes their numbers,
// so messages never land in the source or the result, and the exit status
// still tells what happened.
#include "tests/support/f05.hpp"
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace crd2f01::testing {
namespace {

TEST(Streams, ClosedAtStartNeverChangeTheSourceOrTheResult)
{
    const std::string older = "older result\r\n";
    // No marker: the run prints its messages and stops before writing.
    const std::string failing = join_lines({"h1", "h2", "h3", "h4", " no coordinates here"});
    const std::string valid = f05({{6, 1.0, -2.5, 10.0}});
    const std::string converted = result_file({"    6    1   0.52918  -1.32294   5.29177"});
    struct Case {
        std::vector<int> closed;
        const std::string& source;
        int exit_code;
        const std::string& result;
    };
    const Case cases[] = {
        {{0}, failing, 1, older},       {{1}, failing, 1, older},   {{2}, failing, 1, older},
        {{0, 1, 2}, failing, 1, older}, {{1}, valid, 0, converted}, {{0, 1, 2}, valid, 0, converted},
    };
    for (const Case& c : cases) {
        std::string where = "closed:";
        for (const int fd : c.closed) {
            where += " " + std::to_string(fd);
        }
        where += c.exit_code == 0 ? ", a valid source" : ", a source without marker";
        if (on_windows() && c.closed.size() == 3) {
            // wine itself opens files before the program starts, which take
            // the closed numbers: the program's standard handles then lead
            // into wine's own files, which no Windows process would see.
            std::printf("skipped under wine: %s\n", where.c_str());
            continue;
        }
        ScratchDirectory dir;
        dir.write("F05", c.source);
        dir.write("F01.F05", older);
        RunOptions options;
        options.closed_streams = c.closed;
        const ProgramRun run = run_program(dir.path(), options);
        EXPECT_EQ(run.signal, 0) << where;
        EXPECT_EQ(run.exit_code, c.exit_code) << where;
        EXPECT_EQ(dir.read("F05"), c.source) << where;
        EXPECT_EQ(dir.read("F01.F05"), c.result) << where;
    }
}

} // namespace
} // namespace crd2f01::testing
