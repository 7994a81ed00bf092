// The system calls of a run: the source is read in blocks of 16384 bytes,
// the block found by its marker read on from the block the search ended in
// and the first block read again for the atomic numbers (a source of one
// block is read once), and the result written in blocks, with only its
// first record going out on its own. A result the run creates is empty
// already and is not cut; an older one is cut once.
#include "tests/support/f05.hpp"
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace crd2f01::testing {
namespace {

// Rounds up to whole blocks: 16384 bytes make one, 16385 make two, and 0 make none.
std::size_t blocks(std::size_t bytes)
{
    return (bytes + 16383) / 16384;
}

struct Calls {
    int reads = 0;
    int writes = 0;
    int cuts = 0;
    std::size_t source_size = 0;
    std::size_t result_size = 0;
};

Calls calls_of_a_run(int atom_count, bool older_result = false)
{
    std::vector<TestAtom> atoms;
    for (int i = 0; i < atom_count; ++i) {
        atoms.push_back({1 + i % 90, i * 0.37 - 100, 50 - i * 0.11, (i % 13) * 1.5, i + 1});
    }
    ScratchDirectory dir;
    dir.write("F05", f05(atoms));
    if (older_result) {
        dir.write("F01.F05", std::string(100, 'o'));
    }
    const std::string log = (dir / "calls.log").string();
    RunOptions options;
    options.wrapper = {"strace", "-o", log, "-e", "trace=openat,read,write,ftruncate"};
    const ProgramRun run = run_program(dir.path(), options);
    EXPECT_EQ(run.exit_code, 0) << run.out;

    // Which descriptor each file got, then the calls on each. Lines look
    // like: openat(AT_FDCWD, "F05", ...) = 3   and   read(3, "...", 16384) = 349
    std::string source_fd;
    std::string result_fd;
    Calls calls;
    std::istringstream lines(read_file(log));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t result_at = line.rfind("= ");
        if (line.rfind("openat(AT_FDCWD, \"", 0) == 0 && result_at != std::string::npos) {
            const std::string fd = line.substr(result_at + 2);
            if (line.find("\"F05\"") != std::string::npos) {
                source_fd = fd;
            } else if (line.find("\"F01.F05\"") != std::string::npos) {
                result_fd = fd;
            }
            continue;
        }
        const std::size_t paren = line.find('(');
        const std::size_t comma = line.find(',');
        if (paren == std::string::npos || comma == std::string::npos || comma < paren) {
            continue;
        }
        const std::string call = line.substr(0, paren);
        const std::string fd = line.substr(paren + 1, comma - paren - 1);
        calls.reads += call == "read" && fd == source_fd ? 1 : 0;
        calls.writes += call == "write" && fd == result_fd ? 1 : 0;
        calls.cuts += call == "ftruncate" && fd == result_fd ? 1 : 0;
    }
    EXPECT_FALSE(source_fd.empty() || result_fd.empty()) << "the opens were not seen in the trace";
    calls.source_size = dir.read("F05").size();
    calls.result_size = dir.read("F01.F05").size();
    return calls;
}

TEST(SyscallBudget, ReadsAndWritesGoInBlocks)
{
    if (on_emulator()) {
        GTEST_SKIP() << "strace would see the emulator's own system calls";
    }
    ASSERT_EQ(std::system("strace -V >/dev/null 2>&1"), 0)
        << "strace is needed to count system calls (Debian package strace); this test cannot pass without it";
    const Calls big = calls_of_a_run(999);
    EXPECT_LE(static_cast<std::size_t>(big.reads), blocks(big.source_size) + 1)
        << "source of " << big.source_size << " bytes";
    EXPECT_LE(static_cast<std::size_t>(big.writes), blocks(big.result_size) + 2)
        << "result of " << big.result_size << " bytes";
    EXPECT_GE(big.reads, 3);
    EXPECT_GE(big.writes, 2);
    EXPECT_EQ(big.cuts, 0) << "a result the run created was cut";

    const Calls small = calls_of_a_run(3);
    ASSERT_LT(small.source_size, 16384u);
    EXPECT_EQ(small.reads, 1);
    EXPECT_EQ(small.writes, 2);

    const Calls over_older = calls_of_a_run(3, true);
    EXPECT_EQ(over_older.cuts, 1);
    EXPECT_EQ(over_older.result_size, small.result_size);
}

} // namespace
} // namespace crd2f01::testing
