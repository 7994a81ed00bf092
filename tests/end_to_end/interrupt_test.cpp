// The keyboard interrupt: reported when it arrives during a record
// operation, after which the process ends by the interrupt signal.
#include "tests/support/f05.hpp"
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace crd2f01::testing {
namespace {

TEST(Interrupt, DuringAReadIsReportedAndEndsTheProcessBySigint)
{
    if (on_windows()) {
        GTEST_SKIP() << "Windows has neither FIFOs nor SIGINT; Ctrl-C is a console event there";
    }
    ScratchDirectory dir;
    ASSERT_EQ(::mkfifo((dir / "F05").c_str(), 0666), 0);
    dir.write("F01.F05", "older result\r\n");
    // Held open for reading and writing, so that no open blocks and no
    // write can block once the program has gone.
    const int fifo = ::open((dir / "F05").c_str(), O_RDWR);
    ASSERT_GE(fifo, 0);
    StartedProgram program(dir.path(), {});
    bool blocked = false;
    for (int i = 0; i < 500 && !blocked; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        blocked = program.waiting_in().find("pipe_read") != std::string::npos;
    }
    ASSERT_TRUE(blocked) << "the program never waited in its read: " << program.waiting_in();
    ::kill(program.pid(), SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string line = "one more line\n";
    ASSERT_EQ(::write(fifo, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    const ProgramRun run = program.wait();
    ::close(fifo);
    EXPECT_EQ(run.out, "*ERR* KO-05 program interrupted from keyboard\r\n");
    EXPECT_EQ(run.signal, SIGINT);
    EXPECT_EQ(dir.read("F01.F05"), "older result\r\n");
}

} // namespace
} // namespace crd2f01::testing
