// The result file, byte for byte, and what becomes of it when writing fails.
#include "tests/support/f05.hpp"
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace crd2f01::testing {
namespace {

// Bohr values are scaled by about 0.529177, so 1.0, -2.5 and 10.0 become 0.52918, -1.32294 and
// 5.29177. A number too wide for its field turns into asterisks. In the second row 20000.0 gives
// about 10583.5, which needs 11 characters in a field of 10, and 10000 needs five digits in a
// field of four, so the 14 asterisks are two full fields side by side. 9999 still fits, and 1e-6
// rounds to 0.00000.
TEST(Result, RowsFromBohrAndTheFixedTemplate)
{
    ScratchDirectory dir;
    dir.write("F05",
              f05({{6, 1.0, -2.5, 10.0}, {-5, 20000.0, -1.0, 0.0, 10000}, {99, 1e-6, 0.0, 0.0, 9999}}));
    const ProgramRun run = run_program(dir.path());
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(dir.read("F01.F05"), result_file({
                                       "    6    1   0.52918  -1.32294   5.29177",
                                       "   -5 **************  -0.52918   0.00000",
                                       "   99 9999   0.00000   0.00000   0.00000",
                                   }));
}

// There is no marker here, so the block starts at the last record. That record is blank and its
// NEQ counts as zero, which leaves no atoms and only the fixed lines of the template.
TEST(Result, EmptyTableGivesEightLines)
{
    ScratchDirectory dir;
    dir.write("F05", join_lines({"h1", "h2", "h3", "h4", "", ""}));
    run_program(dir.path());
    const std::string result = dir.read("F01.F05");
    EXPECT_EQ(result, result_file({}));
    // Counted apart from result_file, so a line lost from both the helper and the program would
    // still show.
    EXPECT_EQ(std::count(result.begin(), result.end(), '\n'), 8);
}

TEST(Result, AnOlderLongerFileIsCutToTheNewLines)
{
    ScratchDirectory dir;
    dir.write("F05", f05({{6, 1.0, -2.5, 10.0}}));
    // Far longer than the new result, so any bytes left behind the new lines would break the
    // comparison below.
    dir.write("F01.F05", std::string(100000, 'o'));
    const ProgramRun run = run_program(dir.path());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(dir.read("F01.F05"), result_file({"    6    1   0.52918  -1.32294   5.29177"}));
}

TEST(Result, ReadOnlyResultFileIsIO30AfterTheWholeSourceAndStaysUnchanged)
{
    ScratchDirectory dir;
    dir.write("F05", f05({{6, 1.0, -2.5, 10.0}}));
    dir.write("F01.F05", "older\r\n");
    ::chmod((dir / "F01.F05").c_str(), 0444);
    RunOptions options;
    // Root may write a file whatever its mode bits say, so the open would succeed and the error
    // would never appear.
    options.as_nobody = running_as_root() && !on_windows(); // Windows reads the attribute
    const ProgramRun run = run_program(dir.path(), options);
    EXPECT_EQ(run.out, "*ERR* IO-30 i/o operation not consistent with file attributes\r\n");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(dir.read("F01.F05"), "older\r\n");

    // The whole source is read first: a source that fails later in its
    // reading is reported instead.
    dir.write("F05", join_lines({"h1", "h2", "h3", ""}));
    // F01.F05 is still read-only, so the missing IO-30 proves the order. The four records hold no
    // marker, and the blank last one gives an empty block. The atomic numbers are then wanted from
    // record 5, past the end of the file.
    const ProgramRun early = run_program(dir.path(), options);
    EXPECT_EQ(early.out, "*** Data Not Found ***\r\n*ERR* IO-09 system file error - end of file\r\n");
}

TEST(Result, WrittenToAPipeWithoutCutting)
{
    if (on_windows()) {
        GTEST_SKIP() << "Windows has no FIFO in the file system";
    }
    ScratchDirectory dir;
    dir.write("F05", f05({{6, 1.0, -2.5, 10.0}}));
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0666), 0);
    // Held open here for reading and writing, so that neither side can
    // block; the result is far smaller than what a pipe holds.
    const int fifo = ::open((dir / "pipe").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    RunOptions options;
    // The variable carries the name of the result file and sends it to the FIFO, which has no
    // length to cut.
    options.environment = {"F01.F05=pipe"};
    const ProgramRun run = run_program(dir.path(), options);
    std::string received;
    char buffer[4096];
    // The program has ended by now, so its whole output is waiting in the pipe. This descriptor is
    // itself a writer, so read never reports end of file. Once the pipe is empty, O_NONBLOCK makes
    // it return -1, and that ends the loop.
    for (ssize_t n; (n = ::read(fifo, buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fifo);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(received, result_file({"    6    1   0.52918  -1.32294   5.29177"}));
}

} // namespace
} // namespace crd2f01::testing

namespace crd2f01::testing {
namespace {

TEST(Examples, EachGivesItsCommittedResultFile)
{
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(CRD2F01_EXAMPLES)) {
        if (!std::filesystem::exists(entry.path() / "F05")) {
            continue;
        }
        ++seen;
        ScratchDirectory dir;
        // The source is copied so that the run writes its result in the scratch directory and not
        // among the examples.
        dir.write("F05", read_file(entry.path() / "F05"));
        const ProgramRun run = run_program(dir.path());
        EXPECT_EQ(run.out, "") << entry.path();
        EXPECT_EQ(own_lines(run.err), "") << entry.path();
        EXPECT_EQ(run.exit_code, 0) << entry.path();
        EXPECT_EQ(dir.read("F01.F05"), read_file(entry.path() / "expected.F01.F05")) << entry.path();
    }
    // Without this, a wrong or empty examples directory would pass with nothing compared.
    EXPECT_GE(seen, 3);
}

} // namespace
} // namespace crd2f01::testing
