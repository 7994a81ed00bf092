// The keyboard interrupt is never lost and never waits: a read that waits
// for input returns at once, and one that arrives at any moment of a run
// is reported by the next record operation. Either way the run reports
// KO-05, closes its files and ends by the interrupt signal.
#include "tests/support/f05.hpp"
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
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

TEST(Interrupt, WhileACallWaitsIsReportedAtOnce)
{
    skip_without_signals();
    if (IsSkipped()) {
        return;
    }
    struct Case {
        const char* what;
        // Makes the program's call wait; returns the descriptor to close after.
        std::function<int(const ScratchDirectory&)> arrange;
        std::string waits_in; // part of the kernel function it waits in
        std::string told;
    };
    const Case cases[] = {
        {"a read of a FIFO whose writer writes nothing",
         [](const ScratchDirectory& dir) {
             EXPECT_EQ(::mkfifo((dir / "F05").c_str(), 0666), 0);
             return ::open((dir / "F05").c_str(), O_RDWR); // a writer that stays
         },
         "pipe_read", "crd2f01: F05:1: interrupted from the keyboard\n"},
        {"the lock of a result file that another run holds",
         [](const ScratchDirectory& dir) {
             dir.write("F05", f05({{6, 1.0, -2.5, 10.0}}));
             const int held = ::open((dir / "F01.F05").c_str(), O_RDWR);
             EXPECT_EQ(::flock(held, LOCK_EX), 0);
             return held;
         },
         "lock", "crd2f01: F01.F05: interrupted from the keyboard\n"},
        {"the open of a FIFO result that has no reader",
         [](const ScratchDirectory& dir) {
             dir.write("F05", f05({{6, 1.0, -2.5, 10.0}}));
             std::filesystem::remove(dir / "F01.F05");
             EXPECT_EQ(::mkfifo((dir / "F01.F05").c_str(), 0666), 0);
             return ::open("/dev/null", O_RDONLY); // nothing to hold
         },
         "partner", "crd2f01: F01.F05: interrupted from the keyboard\n"},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        dir.write("F01.F05", "older result\r\n");
        const int held = c.arrange(dir);
        ASSERT_GE(held, 0) << c.what;
        StartedProgram program(dir.path(), {});
        ASSERT_TRUE(wait_until([&] { return program.waiting_in().find(c.waits_in) != std::string::npos; }))
            << c.what << ": the program never waited, it is in " << program.waiting_in();
        ::kill(program.pid(), SIGINT);
        // Nothing more happens here: the program must end by itself.
        const ProgramRun run = program.wait();
        ::close(held);
        EXPECT_EQ(run.out, INTERRUPTED) << c.what;
        EXPECT_EQ(own_lines(run.err), c.told) << c.what;
        EXPECT_EQ(run.signal, SIGINT) << c.what;
        if (std::filesystem::is_regular_file(dir / "F01.F05")) {
            EXPECT_EQ(dir.read("F01.F05"), "older result\r\n") << c.what;
        }
    }
}

// The bytes the process has taken with read calls, from /proc/PID/io.
long long bytes_read_by(int pid)
{
    const std::string io = read_file("/proc/" + std::to_string(pid) + "/io");
    const std::size_t at = io.find("rchar: ");
    return at == std::string::npos ? -1 : std::stoll(io.substr(at + 7));
}

TEST(Interrupt, InsideARecordThatNeverEndsIsServed)
{
    skip_without_signals();
    if (IsSkipped()) {
        return;
    }
    // Every read of the device gives a full block of zeros at once: the
    // first record never ends and no read ever waits.
    ScratchDirectory dir;
    std::filesystem::create_symlink("/dev/zero", dir / "F05");
    dir.write("F01.F05", "older result\r\n");
    StartedProgram program(dir.path(), {});
    ASSERT_TRUE(wait_until([&] { return bytes_read_by(program.pid()) > (1 << 20); }))
        << "the program never read a megabyte of the source";
    ::kill(program.pid(), SIGINT);
    const ProgramRun run = program.wait();
    EXPECT_EQ(run.out, INTERRUPTED);
    EXPECT_EQ(own_lines(run.err), "crd2f01: F05:1: interrupted from the keyboard\n");
    EXPECT_EQ(run.signal, SIGINT);
    EXPECT_EQ(dir.read("F01.F05"), "older result\r\n");
}

TEST(Interrupt, AtAnyMomentOfALongScanIsNeverLost)
{
    skip_without_signals();
    if (IsSkipped()) {
        return;
    }
    // Three million records and no marker: the search reads them all, one
    // by one, since each holds the marker's letter.
    constexpr long long RECORDS = 3'000'000;
    constexpr int MOMENTS = 12;
    ScratchDirectory dir;
    std::string records;
    for (long long i = 0; i < RECORDS; ++i) {
        records += "D\n";
    }
    dir.write("F05", records);
    for (int moment = 0; moment < MOMENTS; ++moment) {
        dir.write("F01.F05", "older result\r\n");
        StartedProgram program(dir.path(), {});
        // The moment: when the first pass has read this share of the file.
        const long long at = 2 * RECORDS * moment / MOMENTS;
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
