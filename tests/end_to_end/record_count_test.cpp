// End-to-end: record numbers and counts past 2^31. A source of more
// records than a 32-bit counter holds converts as any other, and its
// records are counted right.
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

namespace crd2f01::testing {
namespace {

// Appends `count` empty lines to the file open at `fd`, a large block at a
// time.
void append_empty_lines(int fd, std::uint64_t count)
{
    const std::string block(std::size_t{1} << 22, '\n');
    while (count > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, block.size()));
        ASSERT_EQ(::write(fd, block.data(), n), static_cast<ssize_t>(n));
        count -= n;
    }
}

TEST(RecordCount, AMarkerAfter2To31RecordsConvertsAndTheSearchCountsThemAll)
{
    if (on_windows() || on_wasi()) {
        GTEST_SKIP() << "a file of 2 GiB through this platform's emulator costs minutes; the native and the "
                        "Linux builds show the rule";
    }
    const std::uint64_t EMPTY_LINES = (std::uint64_t{1} << 31) + 48;
    const std::string water = read_file(std::filesystem::path(CRD2F01_EXAMPLES) / "water" / "F05");
    const std::string expected =
        read_file(std::filesystem::path(CRD2F01_EXAMPLES) / "water" / "expected.F01.F05");
    // The empty lines go between water's atomic numbers (record 5) and its
    // block, which the search for the marker record passes over.
    std::size_t head = 0;
    for (int record = 0; record < 6; ++record) {
        head = water.find('\n', head) + 1;
    }
    ScratchDirectory dir; // removed with its 2 GiB file at the end
    const int fd = ::open((dir / "F05").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, water.data(), head), static_cast<ssize_t>(head));
    append_empty_lines(fd, EMPTY_LINES);

    // No marker yet: every record is counted.
    const ProgramRun none = run_program(dir.path());
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_EQ(none.out, "*** Data Not Found ***\r\n");
    EXPECT_NE(
        own_lines(none.err).find("crd2f01: F05: no marker record among the 2147483702 records searched"),
        std::string::npos)
        << own_lines(none.err);

    // Water's block after them: its own table.
    ASSERT_EQ(::write(fd, water.data() + head, water.size() - head),
              static_cast<ssize_t>(water.size() - head));
    ::close(fd);
    const ProgramRun run = run_program(dir.path());
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(own_lines(run.err), "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(dir.read("F01.F05"), expected);
}

} // namespace
} // namespace crd2f01::testing
