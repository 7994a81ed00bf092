// The keyboard interrupt is never lost and never waits: a read that waits
// for input returns at once, and one that arrives at any moment of a run
// is reported by the next record operation. Either way the run reports
// KO-05, closes its files and ends by the interrupt signal. SIGTERM, SIGHUP
// and SIGQUIT end it the same way, told on standard error alone.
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

// A table of 200 atoms: more than a small pipe holds.
const std::string LONG_SOURCE = [] {
    std::vector<TestAtom> atoms;
    for (int i = 0; i < 200; ++i) {
        atoms.push_back({6, i * 0.5, -i * 0.25, 1.0, i + 1});
    }
    return f05(atoms);
}();

// Where a process waits for a lock that another holds (locks_lock_inode_wait).
const std::string FLOCK_WAIT = "lock_inode_wait";

struct EndingSignal {
    int number;
    std::string out;  // standard output afterwards
    std::string told; // the end of the line on standard error
};
const EndingSignal ENDING_SIGNALS[] = {
    {SIGINT, INTERRUPTED, ": interrupted from the keyboard\n"},
    {SIGTERM, "", ": stopped by SIGTERM\n"},
    {SIGHUP, "", ": stopped by SIGHUP\n"},
    {SIGQUIT, "", ": stopped by SIGQUIT\n"},
};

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
        // Part of the kernel function it waits in, that of this wait alone:
        // a starting emulator sleeps in a kernel mutex, a "lock" too, before
        // the program has its signal handlers.
        std::string waits_in;
        std::string where; // the start of the line on standard error; "" when the record may vary
        // What the test's reader takes from a FIFO result once the program has ended.
        bool result_read = false;
    };
    const Case cases[] = {
        {"a read of a FIFO whose writer writes nothing",
         [](const ScratchDirectory& dir) {
             EXPECT_EQ(::mkfifo((dir / "F05").c_str(), 0666), 0);
             return ::open((dir / "F05").c_str(), O_RDWR); // a writer that stays
         },
         "pipe_read", "crd2f01: F05:1"},
        {"the lock of a result file that another run holds",
         [](const ScratchDirectory& dir) {
             dir.write("F05", f05({{6, 1.0, -2.5, 10.0}}));
             const int held = ::open((dir / "F01.F05").c_str(), O_RDWR);
             EXPECT_EQ(::flock(held, LOCK_EX), 0);
             return held;
         },
         FLOCK_WAIT, "crd2f01: F01.F05"},
        {"the open of a FIFO result that has no reader",
         [](const ScratchDirectory& dir) {
             dir.write("F05", f05({{6, 1.0, -2.5, 10.0}}));
             std::filesystem::remove(dir / "F01.F05");
             EXPECT_EQ(::mkfifo((dir / "F01.F05").c_str(), 0666), 0);
             return ::open("/dev/null", O_RDONLY); // nothing to hold
         },
         "partner", "crd2f01: F01.F05"},
        {"a write to a FIFO result whose small pipe is full",
         [](const ScratchDirectory& dir) {
             dir.write("F05", LONG_SOURCE);
             std::filesystem::remove(dir / "F01.F05");
             EXPECT_EQ(::mkfifo((dir / "F01.F05").c_str(), 0666), 0);
             // A reader that reads only once the program has ended.
             const int reader = ::open((dir / "F01.F05").c_str(), O_RDONLY | O_NONBLOCK);
             EXPECT_GE(::fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
             return reader;
         },
         "pipe_write", "", true},
    };
    for (const Case& c : cases) {
        for (const EndingSignal& signal : ENDING_SIGNALS) {
            const std::string what = std::string(c.what) + ", signal " + std::to_string(signal.number);
            ScratchDirectory dir;
            dir.write("F01.F05", "older result\r\n");
            const int held = c.arrange(dir);
            ASSERT_GE(held, 0) << what;
            StartedProgram program(dir.path(), {});
            ASSERT_TRUE(wait_until([&] {
                return program.waiting_in().find(c.waits_in) != std::string::npos;
            })) << what
                << ": the program never waited, it is in " << program.waiting_in();
            ::kill(program.pid(), signal.number);
            // Nothing more happens here: the program must end by itself.
            const ProgramRun run = program.wait();
            std::string got;
            if (c.result_read) {
                char buffer[4096];
                for (ssize_t n; (n = ::read(held, buffer, sizeof buffer)) > 0;) {
                    got.append(buffer, static_cast<std::size_t>(n));
                }
            }
            ::close(held);
            EXPECT_EQ(run.out, signal.out) << what;
            const std::string own = own_lines(run.err);
            if (c.where.empty()) {
                EXPECT_TRUE(own.starts_with("crd2f01: F01.F05:") && own.ends_with(signal.told) &&
                            own.find('\n') == own.size() - 1)
                    << what << ": " << own;
            } else {
                EXPECT_EQ(own, c.where + signal.told) << what;
            }
            EXPECT_EQ(run.signal, signal.number) << what;
            if (std::filesystem::is_regular_file(dir / "F01.F05")) {
                EXPECT_EQ(dir.read("F01.F05"), "older result\r\n") << what;
            }
            if (c.result_read) {
                // What reached the reader is the start of the table, and not all of it.
                static const std::string table = [] {
                    ScratchDirectory whole;
                    whole.write("F05", LONG_SOURCE);
                    run_program(whole.path());
                    return whole.read("F01.F05");
                }();
                EXPECT_GT(got.size(), 0u) << what;
                EXPECT_LT(got.size(), table.size()) << what;
                EXPECT_EQ(table.compare(0, got.size(), got), 0) << what;
            }
        }
    }
}

// No signal is waiting for the process: each sent has been delivered or
// dropped, from /proc/PID/status.
bool no_signal_pending(int pid)
{
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    for (const std::string field : {"\nSigPnd:\t", "\nShdPnd:\t"}) {
        const std::size_t at = status.find(field);
        if (at == std::string::npos || status.compare(at + field.size(), 16, "0000000000000000") != 0) {
            return false;
        }
    }
    return true;
}

// A caller that ignores SIGHUP, as nohup does, keeps the run going through it.
TEST(Interrupt, AHangupTheCallerIgnoresIsIgnored)
{
    skip_without_signals();
    if (IsSkipped()) {
        return;
    }
    ScratchDirectory dir;
    const std::string source = f05({{6, 1.0, -2.5, 10.0}});
    dir.write("F05", source);
    dir.write("F01.F05", "older result\r\n");
    ScratchDirectory reference;
    reference.write("F05", source);
    run_program(reference.path());
    const int held = ::open((dir / "F01.F05").c_str(), O_RDWR);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    RunOptions options;
    options.wrapper = {"sh", "-c", "trap '' HUP; exec \"$0\" \"$@\""};
    StartedProgram program(dir.path(), options);
    ASSERT_TRUE(wait_until([&] { return program.waiting_in().find(FLOCK_WAIT) != std::string::npos; }))
        << "the program never waited for the lock; it is in " << program.waiting_in();
    ::kill(program.pid(), SIGHUP);
    ASSERT_TRUE(wait_until([&] { return no_signal_pending(program.pid()); }));
    ::close(held);
    const ProgramRun run = program.wait();
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(dir.read("F01.F05"), reference.read("F01.F05"));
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
    // Three million records and no marker, each holding the marker's
    // letter, through a FIFO whose writer the test is: the search takes
    // the records as they come and cannot end before the interrupt, since
    // the writer stays. The moment is when the test has written a share of
    // them: at once, while the program may still scan what it was given,
    // or once it has taken all of it and waits for more.
    constexpr long long RECORDS = 3'000'000;
    constexpr int MOMENTS = 12;
    std::string records;
    for (long long i = 0; i < RECORDS; ++i) {
        records += "D\n";
    }
    for (int moment = 0; moment < MOMENTS; ++moment) {
        ScratchDirectory dir;
        ASSERT_EQ(::mkfifo((dir / "F05").c_str(), 0666), 0);
        // Opened for reading too, so that the open waits for no reader.
        const int writer = ::open((dir / "F05").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        dir.write("F01.F05", "older result\r\n");
        StartedProgram program(dir.path(), {});
        const auto waits_for_more = [&] {
            return program.waiting_in().find("pipe_read") != std::string::npos;
        };
        // Waiting for its first bytes, the program has its signal actions
        // in place.
        ASSERT_TRUE(wait_until(waits_for_more))
            << "moment " << moment << ": the program never read its source; it is in "
            << program.waiting_in();
        const auto at = static_cast<std::size_t>(2 * RECORDS * moment / MOMENTS);
        for (std::size_t done = 0; done < at;) {
            const ssize_t n = ::write(writer, records.data() + done, at - done);
            ASSERT_GT(n, 0) << "moment " << moment;
            done += static_cast<std::size_t>(n);
        }
        const bool waits = moment % 2 == 1;
        if (waits) {
            ASSERT_TRUE(wait_until(waits_for_more))
                << "moment " << moment << ": the program never waited for more; it is in "
                << program.waiting_in();
        }
        ::kill(program.pid(), SIGINT);
        const ProgramRun run = program.wait();
        ::close(writer);
        const std::string where =
            "interrupt after " + std::to_string(at) + " bytes" + (waits ? ", waiting for more" : "");
        EXPECT_EQ(run.signal, SIGINT) << where << ": " << run.out;
        EXPECT_EQ(run.out, INTERRUPTED) << where;
        EXPECT_NE(own_lines(run.err).find(": interrupted from the keyboard\n"), std::string::npos)
            << where << ": " << run.err;
        EXPECT_EQ(dir.read("F01.F05"), "older result\r\n") << where;
    }
}

} // namespace
} // namespace crd2f01::testing
