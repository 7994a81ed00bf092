// The source is only ever read: opened for reading alone, so that a FIFO
// sees the end of its writer's data and converts, and an append-only file
// converts.
#include "tests/support/f05.hpp"
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace crd2f01::testing {
namespace {

const std::string ONE_ATOM_RESULT = result_file({"    6    1   0.52918  -1.32294   5.29177"});

TEST(Source, AFifoWhoseWriterFinishesIsReadToItsEnd)
{
    if (on_windows()) {
        GTEST_SKIP() << "Windows has no FIFO in the file system";
    }
    // A FIFO cannot be put back to its start: what the first pass reads
    // is kept, and the later passes read it again.
    ScratchDirectory dir;
    ASSERT_EQ(::mkfifo((dir / "F05").c_str(), 0666), 0);
    dir.write("F01.F05", "older result\r\n");
    StartedProgram program(dir.path(), {});
    // The program's open waits for a writer; this one writes and goes.
    const int fifo = ::open((dir / "F05").c_str(), O_WRONLY);
    ASSERT_GE(fifo, 0);
    const std::string source = f05({{6, 1.0, -2.5, 10.0}});
    ASSERT_EQ(::write(fifo, source.data(), source.size()), static_cast<ssize_t>(source.size()));
    ::close(fifo);
    const ProgramRun run = program.wait();
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.read("F01.F05"), ONE_ATOM_RESULT);
}

TEST(Source, AReadOnlySourceConverts)
{
    ScratchDirectory dir;
    dir.write("F05", f05({{6, 1.0, -2.5, 10.0}}));
    ::chmod((dir / "F05").c_str(), 0444); // on Windows the read-only attribute
    RunOptions options;
    options.as_nobody = running_as_root() && !on_windows();
    ::chmod(dir.path().c_str(), 0777);
    const ProgramRun run = run_program(dir.path(), options);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(dir.read("F01.F05"), ONE_ATOM_RESULT);
}

TEST(Source, AnAppendOnlySourceConverts)
{
    if (on_emulator()) {
        GTEST_SKIP() << "file attributes are set on the host; the native run shows the rule";
    }
    ScratchDirectory dir;
    dir.write("F05", f05({{6, 1.0, -2.5, 10.0}}));
    const std::string set = "chattr +a '" + (dir / "F05").string() + "' 2>/dev/null";
    if (std::system(set.c_str()) != 0) {
        GTEST_SKIP() << "this file system has no append-only attribute (chattr +a failed)";
    }
    const ProgramRun run = run_program(dir.path());
    std::system(("chattr -a '" + (dir / "F05").string() + "'").c_str());
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(dir.read("F01.F05"), ONE_ATOM_RESULT);
}

} // namespace
} // namespace crd2f01::testing
