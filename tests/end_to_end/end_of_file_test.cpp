// End-to-end: a source that its end cuts short, as a file still being
// written looks, never converts to fewer atoms than the whole file gives:
// each prefix converts all of them, or stops with a message, exit status 1
// and the older result as it was (a prefix without the marker record gives
// its message and the table without atoms, as any file without one does).
#include "tests/support/f05.hpp"
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <thread>

namespace crd2f01::testing {
namespace {

const std::string NOT_FOUND = "*** Data Not Found ***\r\n";
const std::string OLDER = "an older result\r\n";

std::string example(const std::string& name, const std::string& file = "F05")
{
    return read_file(std::filesystem::path(CRD2F01_EXAMPLES) / name / file);
}

// What is wrong with the run on `source`, or "": exit 0 with the whole
// file's result and nothing printed, or exit 1 with a message and the
// older result kept.
std::string judged(const ProgramRun& run, const std::string& left, const std::string& whole)
{
    if (run.exit_code == 0 && run.out.empty() && left == whole) {
        return "";
    }
    if (run.exit_code == 1 && !run.out.empty() && left == OLDER) {
        return "";
    }
    if (run.exit_code == 1 && run.out.starts_with(NOT_FOUND) && left == result_file({}) &&
        own_lines(run.err).find(": no marker record among") != std::string::npos) {
        return "";
    }
    return "exit " + std::to_string(run.exit_code) + ", output \"" + run.out + "\", " +
           (left == OLDER   ? "older result kept"
            : left == whole ? "whole result"
                            : "another result");
}

TEST(EndOfFile, EveryPrefixOfTwoExamplesConvertsWholeOrStopsKeepingTheOlderResult)
{
    // Every prefix natively; under an emulator, where each run costs far
    // more, every 5th (and the last lines' every one, where the cut record
    // closes the block).
    for (const std::string name : {"water", "benzene"}) {
        const std::string source = example(name);
        const std::string whole = example(name, "expected.F01.F05");
        const std::size_t tail = source.rfind('\n', source.size() - 2);
        constexpr int THREADS = 8;
        std::vector<std::string> problems(THREADS);
        std::vector<int> complete(THREADS, 0);
        std::vector<std::thread> workers;
        for (int t = 0; t < THREADS; ++t) {
            workers.emplace_back([&, t] {
                for (std::size_t n = static_cast<std::size_t>(t); n <= source.size(); n += THREADS) {
                    if (on_emulator() && n % 5 != 0 && n < tail) {
                        continue;
                    }
                    ScratchDirectory dir;
                    dir.write("F05", source.substr(0, n));
                    dir.write("F01.F05", OLDER);
                    const ProgramRun run = run_program(dir.path());
                    const std::string problem = judged(run, dir.read("F01.F05"), whole);
                    complete[t] += run.exit_code == 0 ? 1 : 0;
                    if (!problem.empty() && problems[t].empty()) {
                        problems[t] = name + " cut after " + std::to_string(n) + " bytes: " + problem;
                    }
                }
            });
        }
        for (auto& w : workers) {
            w.join();
        }
        for (const auto& p : problems) {
            EXPECT_EQ(p, "");
        }
        // Only the prefixes that hold the closing record to its column 65
        // (with or without its line end) convert.
        int completed = 0;
        for (const int c : complete) {
            completed += c;
        }
        EXPECT_EQ(completed, 2) << name;
    }
}

TEST(EndOfFile, AFileAppendedToInPiecesConvertsOnlyOnceItsBlockIsClosed)
{
    // A producer's buffered writes end anywhere in a line: after each
    // 37-byte piece the file is converted, as a loop waiting for it would.
    const std::string source = example("fullerene");
    const std::string whole = example("fullerene", "expected.F01.F05");
    ScratchDirectory dir;
    const int fd = ::open((dir / "F05").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    int complete = 0;
    for (std::size_t at = 0; at < source.size(); at += 37) {
        const std::string piece = source.substr(at, 37);
        ASSERT_EQ(::write(fd, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
        dir.write("F01.F05", OLDER);
        const ProgramRun run = run_program(dir.path());
        EXPECT_EQ(judged(run, dir.read("F01.F05"), whole), "") << "after " << at + piece.size() << " bytes";
        complete += run.exit_code == 0 ? 1 : 0;
    }
    ::close(fd);
    EXPECT_EQ(complete, 1); // the last piece: 4767 bytes are 128 pieces and 31 more
}

TEST(EndOfFile, OnlyALastLineCutBeforeColumn65WithoutItsEndMeetsTheEnd)
{
    const std::string water = example("water");
    const std::string whole = example("water", "expected.F01.F05");
    const std::size_t closing = water.rfind('\n', water.size() - 2) + 1; // the closing record
    struct Case {
        std::string name;
        std::string source;
        bool converts;
    };
    const std::vector<Case> cases = {
        {"the closing record whole, without its line end", water.substr(0, water.size() - 1), true},
        {"the closing record cut, then a Ctrl-Z", water.substr(0, closing + 30) + "\x1a", true},
        {"the closing record cut, with its line end", water.substr(0, closing + 30) + "\n", true},
        {"a blank line with its end", water.substr(0, closing) + "\n", true},
        {"the closing record cut after column 64", water.substr(0, water.size() - 2), false},
        {"the closing record cut, a CR at its end", water.substr(0, closing + 30) + "\r", false},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        dir.write("F05", c.source);
        dir.write("F01.F05", OLDER);
        const ProgramRun run = run_program(dir.path());
        EXPECT_EQ(run.out, c.converts ? "" : NOT_FOUND) << c.name;
        EXPECT_EQ(dir.read("F01.F05"), c.converts ? whole : OLDER) << c.name;
        EXPECT_EQ(run.exit_code, c.converts ? 0 : 1) << c.name;
    }
    // Standard error says where the file ends.
    ScratchDirectory dir;
    dir.write("F05", water.substr(0, closing + 30));
    const ProgramRun run = run_program(dir.path());
    EXPECT_EQ(own_lines(run.err),
              "crd2f01: F05:10: end of file inside coordinate record 4 of the block, after 30 of its 65 "
              "columns (a record whose NEQ, columns 61-65, is 0 ends the block)\n");
}

} // namespace
} // namespace crd2f01::testing
