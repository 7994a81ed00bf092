// The keyboard interrupt is never lost and never waits: a read that waits
// for input returns at once, and one that arrives at any moment of a run
// is reported by the next record operation. Either way the run reports
// KO-05, closes its files and ends by the interrupt signal.
#include "tests/support/f05.hpp"
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace crd2f01::testing {
namespace {

const std::string INTERRUPTED = "*ERR* KO-05 program interrupted from keyboard\r\n";

void skip_without_signals()
{
    if (on_windows()) {
        GTEST_SKIP() << "Windows has no SIGINT; Ctrl-C is a console event there";
    }
    if (on_wasi()) {
        GTEST_SKIP() << "WASI has no signals: no keyboard interrupt reaches a WebAssembly program";
    }
}

TEST(Interrupt, InAWaitingReadIsReportedAtOnce)
{
    skip_without_signals();
    if (IsSkipped()) {
        return;
    }
    ScratchDirectory dir;
    ASSERT_EQ(::mkfifo((dir / "F05").c_str(), 0666), 0);
    dir.write("F01.F05", "older result\r\n");
    // A writer that stays and writes nothing: the program's read waits.
    const int fifo = ::open((dir / "F05").c_str(), O_RDWR);
    ASSERT_GE(fifo, 0);
    StartedProgram program(dir.path(), {});
    ASSERT_TRUE(wait_until([&] { return program.waiting_in().find("pipe_read") != std::string::npos; }))
        << "the program never waited in its read: " << program.waiting_in();
    ::kill(program.pid(), SIGINT);
    // Nothing more is written: the program must end by itself.
    const ProgramRun run = program.wait();
    ::close(fifo);
    EXPECT_EQ(run.out, INTERRUPTED);
    EXPECT_EQ(own_lines(run.err), "crd2f01: F05:1: interrupted from the keyboard\n");
    EXPECT_EQ(run.signal, SIGINT);
    EXPECT_EQ(dir.read("F01.F05"), "older result\r\n");
}

TEST(Interrupt, WhileWaitingForTheResultFilesLockIsReportedAtOnce)
{
    skip_without_signals();
    if (IsSkipped()) {
        return;
    }
    ScratchDirectory dir;
    dir.write("F05", f05({{6, 1.0, -2.5, 10.0}}));
    dir.write("F01.F05", "older result\r\n");
    // Another run's lock, held here.
    const int held = ::open((dir / "F01.F05").c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    StartedProgram program(dir.path(), {});
    ASSERT_TRUE(wait_until([&] { return program.waiting_in().find("lock") != std::string::npos; }))
        << "the program never waited for the lock: " << program.waiting_in();
    ::kill(program.pid(), SIGINT);
    const ProgramRun run = program.wait();
    ::close(held);
    EXPECT_EQ(run.out, INTERRUPTED);
    EXPECT_EQ(own_lines(run.err), "crd2f01: F01.F05: interrupted from the keyboard\n");
    EXPECT_EQ(run.signal, SIGINT);
    EXPECT_EQ(dir.read("F01.F05"), "older result\r\n");
}

TEST(Interrupt, AtAnyMomentOfALongScanIsNeverLost)
{
    skip_without_signals();
    if (IsSkipped()) {
        return;
    }
    // Three million blank records and no marker: the search reads them all.
    constexpr long long RECORDS = 3'000'000;
    constexpr int MOMENTS = 12;
    ScratchDirectory dir;
    dir.write("F05", std::string(RECORDS, '\n'));
    for (int moment = 0; moment < MOMENTS; ++moment) {
        dir.write("F01.F05", "older result\r\n");
        StartedProgram program(dir.path(), {});
        // The moment: when the first pass has read this share of the file.
        const long long at = RECORDS * moment / MOMENTS;
        int fd = -1;
        ASSERT_TRUE(wait_until([&] {
            fd = fd >= 0 ? fd : descriptor_of(program.pid(), dir / "F05");
            return fd >= 0 && offset_of(program.pid(), fd) >= at;
        })) << "moment "
            << moment;
        ::kill(program.pid(), SIGINT);
        const ProgramRun run = program.wait();
        const std::string where = "interrupt at byte " + std::to_string(at);
        EXPECT_EQ(run.signal, SIGINT) << where << ": " << run.out;
        ASSERT_GE(run.out.size(), INTERRUPTED.size()) << where;
        EXPECT_EQ(run.out.substr(run.out.size() - INTERRUPTED.size()), INTERRUPTED) << where;
        EXPECT_EQ(dir.read("F01.F05"), "older result\r\n") << where;
    }
}

} // namespace
} // namespace crd2f01::testing
