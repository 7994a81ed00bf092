// Runs at once in one directory, each converting its own source into the
// same F01.F05: the result file always holds one run's whole result.
#include "tests/support/f05.hpp"
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace crd2f01::testing {
namespace {

// Each source is first converted alone to get its reference result; then every round starts the
// runs together and compares the file they leave with those references.
TEST(Concurrency, RunsOnOneResultFileNeverMixTheirResults)
{
    if (on_wasi()) {
        GTEST_SKIP() << "WASI has no file locks: runs at once on one result file are not guarded there";
    }
    constexpr int RUNS = 3;
    constexpr int ROUNDS = 60;
    ScratchDirectory dir;
    std::vector<std::string> results;
    for (int r = 0; r < RUNS; ++r) {
        // Results of several write-behind blocks, different in every row.
        std::vector<TestAtom> atoms;
        for (int i = 0; i < 999; ++i) {
            // The run number r shifts three of the five values: at i = 4, run 0 gets 1, 2.0, -1.0,
            // 1.0, 5 and run 2 gets 3, 4.0, -1.0, 3.0, 5.
            atoms.push_back({r + 1, i * 0.5 + r, -i * 0.25, 1.0 + r, i + 1});
        }
        const std::string name = "F05." + std::to_string(r);
        dir.write(name, f05(atoms));
        ScratchDirectory alone;
        alone.write("F05", dir.read(name));
        run_program(alone.path());
        results.push_back(alone.read("F01.F05"));
        ASSERT_GT(results.back().size(), 16384u * 2);
    }
    int mixed = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        // Filler that matches no reference, so a whole result left by the round before cannot pass
        // for this round's.
        dir.write("F01.F05", std::string(50000, 'o'));
        std::vector<RunOptions> options(RUNS);
        std::vector<std::unique_ptr<StartedProgram>> programs;
        // All runs start before the first wait; waiting in this loop would run them one after
        // another, with nothing to collide.
        for (int r = 0; r < RUNS; ++r) {
            options[r].environment = {"F05=F05." + std::to_string(r)};
            programs.push_back(std::make_unique<StartedProgram>(dir.path(), options[r]));
        }
        for (int r = 0; r < RUNS; ++r) {
            const ProgramRun run = wait_or_run_again(*programs[r], dir.path(), options[r]);
            EXPECT_EQ(run.out, "") << "round " << round;
            EXPECT_EQ(run.exit_code, 0) << "round " << round;
        }
        const std::string left = dir.read("F01.F05");
        bool whole = false;
        for (const std::string& result : results) {
            // Which run writes last is not fixed, so any one reference will do, but it must match
            // in full.
            whole = whole || left == result;
        }
        mixed += whole ? 0 : 1;
        EXPECT_TRUE(whole) << "round " << round << ": F01.F05 holds " << left.size()
                           << " bytes that are no run's whole result";
    }
    EXPECT_EQ(mixed, 0);
}

} // namespace
} // namespace crd2f01::testing
