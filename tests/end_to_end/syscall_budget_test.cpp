// The system calls of a 999-atom run: the source is read in blocks of
// 16384 bytes in three passes, and the result written in blocks, with only
// its first record going out on its own.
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

TEST(SyscallBudget, ReadsAndWritesGoInBlocks)
{
    if (on_emulator()) {
        GTEST_SKIP() << "strace would see the emulator's own system calls";
    }
    ASSERT_EQ(std::system("strace -V >/dev/null 2>&1"), 0)
        << "strace is needed to count system calls (Debian package strace); this test cannot pass without it";
    std::vector<TestAtom> atoms;
    for (int i = 0; i < 999; ++i) {
        atoms.push_back({1 + i % 90, i * 0.37 - 100, 50 - i * 0.11, (i % 13) * 1.5, i + 1});
    }
    ScratchDirectory dir;
    dir.write("F05", f05(atoms));
    const std::string log = (dir / "calls.log").string();
    RunOptions options;
    // The trace goes to its own file, so the program's standard streams stay free of it.
    options.wrapper = {"strace", "-o", log, "-e", "trace=openat,read,write"};
    const ProgramRun run = run_program(dir.path(), options);
    ASSERT_EQ(run.exit_code, 0) << run.out;

    // Which descriptor each file got, then the calls on each. Lines look
    // like: openat(AT_FDCWD, "F05", ...) = 3   and   read(3, "...", 16384) = 349
    std::string source_fd;
    std::string result_fd;
    int reads = 0;
    int writes = 0;
    std::istringstream lines(read_file(log));
    for (std::string line; std::getline(lines, line);) {
        // The last "= " is taken because the quoted data earlier in a line may contain the same
        // characters.
        const std::size_t result_at = line.rfind("= ");
        if (line.rfind("openat(AT_FDCWD, \"", 0) == 0 && result_at != std::string::npos) {
            const std::string fd = line.substr(result_at + 2);
            if (line.find("\"F05\"") != std::string::npos) {
                source_fd = fd;
            } else if (line.find("\"F01.F05\"") != std::string::npos) {
                result_fd = fd;
            }
            // An open has its descriptor as the result, not as the first argument, so it must not
            // reach the parsing below.
            continue;
        }
        const std::size_t paren = line.find('(');
        const std::size_t comma = line.find(',');
        // Passes over lines that are not calls with arguments, such as strace's closing exit line.
        if (paren == std::string::npos || comma == std::string::npos || comma < paren) {
            continue;
        }
        const std::string call = line.substr(0, paren);
        const std::string fd = line.substr(paren + 1, comma - paren - 1);
        // Descriptor numbers are reused: the loader may have read libraries through the same
        // number earlier. Those reads are not counted, since source_fd stays empty until the open
        // of F05 has been seen.
        reads += call == "read" && fd == source_fd ? 1 : 0;
        writes += call == "write" && fd == result_fd ? 1 : 0;
    }
    ASSERT_FALSE(source_fd.empty() || result_fd.empty()) << "the opens were not seen in the trace";
    const std::size_t source_size = dir.read("F05").size();
    const std::size_t result_size = dir.read("F01.F05").size();
    // Each of the three passes may need one read more than its blocks, the one that returns 0 at
    // the end of the file. A source of 70000 bytes has 5 blocks, so up to 18 reads are allowed.
    EXPECT_LE(static_cast<std::size_t>(reads), 3 * blocks(source_size) + 3)
        << "source of " << source_size << " bytes";
    // One of the two extra writes is the first record, which goes out on its own.
    EXPECT_LE(static_cast<std::size_t>(writes), blocks(result_size) + 2)
        << "result of " << result_size << " bytes";
    // The upper limits would also hold for a count of zero, so these lower ones show that the
    // trace was really matched.
    EXPECT_GE(reads, 3);
    EXPECT_GE(writes, 2);
}

} // namespace
} // namespace crd2f01::testing
