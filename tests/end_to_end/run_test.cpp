// End-to-end: the built crd2f01 in a scratch directory, checking standard
// output byte for byte, the exit status and what became of F01.F05.
#include "tests/support/f05.hpp"
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace crd2f01::testing {
namespace {

const std::string READ_ERROR = "*** Read Error ***\r\n";
const std::string NOT_FOUND = "*** Data Not Found ***\r\n";
const std::string OLD_RESULT = "an older result file\r\nwith two lines\r\n";

const std::vector<TestAtom> WATER = {
    {8, 0.0, 0.0, 0.2217},
    {1, 0.0, 1.4309, -0.8867},
    {1, 0.0, -1.4309, -0.8867},
};

TEST(Run, CompleteRunWritesNothingToTheConsoleAndExitsZero)
{
    ScratchDirectory dir;
    dir.write("F05", f05(WATER));
    const ProgramRun run = run_program(dir.path());
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(dir.read("F01.F05"), result_file({
                                       "    8    1   0.00000   0.00000   0.11732",
                                       "    1    1   0.00000   0.75720  -0.46922",
                                       "    1    1   0.00000  -0.75720  -0.46922",
                                   }));
}

TEST(Run, EnvironmentVariablesInAnyCaseNameTheFiles)
{
    if (on_wasi()) {
        GTEST_SKIP() << "a WASI program reaches only its working directory, not an absolute path";
    }
    ScratchDirectory dir;
    ScratchDirectory elsewhere;
    elsewhere.write("molecule.dat", f05(WATER));
    RunOptions options;
    options.environment = {"f05=" + (elsewhere / "molecule.dat").string(),
                           "F01.f05=" + (elsewhere / "out.txt").string()};
    const ProgramRun run = run_program(dir.path(), options);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_FALSE(dir.exists("F01.F05"));
    EXPECT_EQ(elsewhere.read("out.txt").substr(0, 42), "| Z ||NEQ||   X    ||   Y    ||   Z    |\r\n");
}

TEST(Run, NamesAreTrimmedButVariableValuesAreUsedAsTheyStand)
{
    if (on_windows()) {
        GTEST_SKIP() << "Windows drops the trailing blanks of a file name";
    }
    ScratchDirectory dir;
    dir.write(" F05 ", f05(WATER)); // would be found only if the value were not trimmed
    RunOptions options;
    options.environment = {"F05= F05 "};
    const ProgramRun run = run_program(dir.path(), options);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(dir.exists("F01.F05"));
}

TEST(Run, SourceDirectoryThatCannotBeWrittenIsRefusedAtTheOpen)
{
    if (on_windows()) {
        GTEST_SKIP() << "Windows opens no directory for reading as a file, and has no other user to run as";
    }
    // The source is opened for reading alone, which a directory allows:
    // the probe of its kind refuses it, whoever may write it.
    ScratchDirectory dir;
    std::filesystem::create_directory(dir / "F05");
    dir.write("F01.F05", "older\r\n");
    RunOptions options;
    options.as_nobody = running_as_root();
    ::chmod(dir.path().c_str(), 0777);
    ::chmod((dir / "F05").c_str(), 0555);
    const ProgramRun run = run_program(dir.path(), options);
    EXPECT_EQ(run.out, "*ERR* IO-09 system file error - Is a directory\r\n");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(dir.read("F01.F05"), "older\r\n");
}

struct StopCase {
    const char* name;
    std::string source;
    std::string out;
};

// Runs that stop before their first result record: an older result file
// stays byte for byte, and a missing one is created empty.
TEST(Run, StopsBeforeWritingLeaveTheResultFileAsItWas)
{
    const std::string headers = join_lines({"h1", "h2", "h3", "h4", "      6"});
    std::vector<std::string> too_many = {"h1", "h2", "h3", "h4", "      6"};
    for (int i = 0; i < 1000; ++i) {
        too_many.push_back(coordinate_record(1.0, 2.0, 3.0, 1));
    }
    too_many.push_back(coordinate_record(0, 0, 0, 0));
    const StopCase cases[] = {
        {"empty source", "", NOT_FOUND + NOT_FOUND},
        {"no marker, last record with NEQ", headers + coordinate_record(1, 2, 3, 2) + "\n",
         NOT_FOUND + NOT_FOUND},
        {"no marker, last record not a number", headers + "not a marker\n",
         NOT_FOUND + READ_ERROR + NOT_FOUND},
        {"block without its ending record",
         headers + join_lines({coordinate_record(1, 2, 3, 1), coordinate_record(1, 2, 3, 1)}), NOT_FOUND},
        {"letters in the ending record",
         headers + join_lines({coordinate_record(1, 2, 3, 1), "    x.0000000000D+00"}),
         READ_ERROR + NOT_FOUND},
        {"exponent out of range",
         headers + join_lines({coordinate_record(1, 2, 3, 1),
                               "   0.1000000000D+400    0.1000000000D+01    0.1000000000D+01    1",
                               coordinate_record(0, 0, 0, 0)}),
         READ_ERROR + NOT_FOUND},
        {"1000 records without NEQ zero", join_lines(too_many), "*** Too Many Atoms ***\r\n"},
        {"end of file in the header records",
         join_lines({coordinate_record(1, 2, 3, 1), coordinate_record(0, 0, 0, 0)}),
         "*ERR* IO-09 system file error - end of file\r\n"},
        {"end of file in the atomic-number records", join_lines({"h1", "h2", "h3", ""}),
         NOT_FOUND + "*ERR* IO-09 system file error - end of file\r\n"},
        {"letter in an atomic-number field past the last atom",
         join_lines({"h1", "h2", "h3", "h4", "      6         x", coordinate_record(1, 2, 3, 1),
                     coordinate_record(0, 0, 0, 0)}),
         "*ERR* IO-07 bad character in input field\r\n"},
    };
    for (const auto& c : cases) {
        for (const bool older : {true, false}) {
            ScratchDirectory dir;
            dir.write("F05", c.source);
            if (older) {
                dir.write("F01.F05", OLD_RESULT);
            }
            const ProgramRun run = run_program(dir.path());
            EXPECT_EQ(run.out, c.out) << c.name;
            EXPECT_EQ(run.exit_code, 1) << c.name;
            EXPECT_EQ(dir.read("F01.F05"), older ? OLD_RESULT : "") << c.name;
        }
    }
}

TEST(Run, WithoutMarkerABlankLastRecordGivesAnEmptyTable)
{
    ScratchDirectory dir;
    dir.write("F05", join_lines({"h1", "h2", "h3", "h4", "      6", ""}));
    const ProgramRun run = run_program(dir.path());
    EXPECT_EQ(run.out, NOT_FOUND);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(dir.read("F01.F05"), result_file({}));
}

TEST(Run, ReadErrorsOfTheSystemAreReportedByTheConversion)
{
    if (on_windows()) {
        GTEST_SKIP() << "Windows has no /proc/self/mem to fail a read";
    }
    if (on_wasi()) {
        GTEST_SKIP() << "a WASI program reaches only its working directory, not an absolute path";
    }
    // Reading /proc/self/mem at offset 0 fails with EIO: the locator says
    // so, and the block read from record 1 fails the same way.
    ScratchDirectory dir;
    RunOptions options;
    options.environment = {"F05=/proc/self/mem"};
    const ProgramRun run = run_program(dir.path(), options);
    EXPECT_EQ(run.out, READ_ERROR + NOT_FOUND + READ_ERROR + NOT_FOUND);
    EXPECT_EQ(run.exit_code, 1);
}

TEST(Run, MarkerTestComparesTheFourColumnsExactly)
{
    const std::string good = coordinate_record(1, 2, 3, 1);
    auto with = [&](std::size_t column, char c) {
        std::string r = good;
        r[column - 1] = c;
        return r;
    };
    struct MarkerCase {
        std::string record;
        bool passes;
    };
    const MarkerCase cases[] = {
        {good, true},           {with(17, 'd'), false}, {with(37, 'E'), false},
        {with(57, 'd'), false}, {with(65, '2'), false}, {good.substr(0, 64), false},
    };
    for (const auto& c : cases) {
        ScratchDirectory dir;
        // Without a marker the run starts the block at the last record,
        // whose NEQ is zero: an empty table and "*** Data Not Found ***".
        dir.write("F05",
                  join_lines({"h1", "h2", "h3", "h4", "      6", c.record, coordinate_record(0, 0, 0, 0)}));
        const ProgramRun run = run_program(dir.path());
        EXPECT_EQ(run.out, c.passes ? "" : NOT_FOUND) << c.record;
        const std::string result = dir.read("F01.F05");
        EXPECT_EQ(std::count(result.begin(), result.end(), '\n'), c.passes ? 9 : 8) << c.record;
    }
}

// The search passes the records before the marker record a read-ahead
// buffer (16384 bytes) at a time, testing only those that hold a D. With
// every kind of record before it, and the marker or the line feed or CR LF
// before it on a buffer's edge, the marker is found at its byte, the
// records keep their numbers, and without it every record is counted.
TEST(Run, EveryKindOfRecordBeforeTheMarkerIsCountedAcrossBufferEdges)
{
    constexpr int BUFFER = 16384;
    const std::string d = coordinate_field(1.0);
    const std::string neq_2 = coordinate_record(1, 2, 3, 2);
    const std::string marker = coordinate_record(0, 0, 0.2217, 1);
    ASSERT_EQ(marker.size(), 65u);
    std::string bad = coordinate_record(1, 2, 3, 2);
    bad[30] = 'O';
    const std::string closing = coordinate_record(0, 0, 0, 0);
    struct Kind {
        std::string name;
        std::string line; // with its terminator; repeated up to the marker
    };
    const Kind kinds[] = {
        {"blank", "\n"},
        {"text", std::string(79, 'x') + "\n"},
        {"a D alone", "D\n"},
        {"D in column 17", d + "\n"},
        {"D in columns 17 and 37", d + d + "\n"},
        {"D in columns 17, 37 and 57, NEQ 2", neq_2 + "\n"},
        {"D in columns 17, 37 and 57, CR in column 65", marker.substr(0, 64) + "\r\n"},
        {"the marker one column to the right", " " + marker + "\n"},
        {"CR LF", neq_2 + "\r\n"},
        {"two blank records, then one with D", "\n\n" + neq_2 + "\n"},
        {"past the record length", neq_2 + std::string(1100, 'x') + "\n"},
    };
    const std::string rest_of_head = join_lines({"h2", "h3", "h4", "      6"});
    for (const Kind& kind : kinds) {
        // The marker record starts `at` bytes after the first buffer's end:
        // it, its D or its 1 lie across the edge, or the record before it
        // ends there.
        for (const int at : {-66, -65, -64, -16, -1, 0, 1, 2}) {
            const auto start = static_cast<std::size_t>(BUFFER + at);
            const std::size_t lines = (start - rest_of_head.size() - 2) / kind.line.size();
            std::string head = std::string(start - rest_of_head.size() - lines * kind.line.size() - 1, 'h') +
                               "\n" + rest_of_head;
            for (std::size_t i = 0; i < lines; ++i) {
                head += kind.line;
            }
            ASSERT_EQ(head.size(), start);
            const auto records = lines * static_cast<std::size_t>(std::ranges::count(kind.line, '\n'));
            const auto marker_number = static_cast<int>(records) + 6;
            const std::string where = kind.name + ", marker at " + std::to_string(start);

            // The record after the marker does not read: its number tells.
            ScratchDirectory dir;
            dir.write("F05", head + join_lines({marker, bad, closing}));
            ProgramRun run = run_program(dir.path());
            EXPECT_EQ(run.out, READ_ERROR + NOT_FOUND) << where;
            EXPECT_NE(run.err.find("F05:" + std::to_string(marker_number + 1) +
                                   ": columns 21-40: \"0.2000O00000D+01\" is not a number\n"),
                      std::string::npos)
                << where << "\n"
                << run.err;

            // No marker: every record is searched, and the block starts at
            // the last one, whose NEQ is zero.
            dir.write("F05", head + join_lines({neq_2, closing}));
            run = run_program(dir.path());
            EXPECT_EQ(run.out, NOT_FOUND) << where;
            EXPECT_NE(run.err.find("no marker record among the " + std::to_string(marker_number + 1) +
                                   " records searched"),
                      std::string::npos)
                << where << "\n"
                << run.err;
            EXPECT_EQ(dir.read("F01.F05"), result_file({})) << where;
        }
    }
}

TEST(Run, MarkerRecordMayBeTheFirstRecord)
{
    // Record 1 is the marker; the header reads then take the block's
    // records, and the atomic numbers come from record 5.
    ScratchDirectory dir;
    dir.write("F05", join_lines({coordinate_record(1, 0, 0, 1), coordinate_record(0, 0, 0, 0), "h3", "h4",
                                 "      7"}));
    const ProgramRun run = run_program(dir.path());
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.read("F01.F05"), result_file({"    7    1   0.52918   0.00000   0.00000"}));
}

// The atomic-number records read are max(1, ceil(n / 8)): a record of
// letters right after them is never read, and one fewer record reads it.
TEST(Run, ReadsExactlyTheNeededAtomicNumberRecords)
{
    for (const int n : {1, 8, 9, 16, 17}) {
        const int needed = (n + 7) / 8;
        for (const bool enough : {true, false}) {
            std::vector<std::string> lines = {"h1", "h2", "h3", "h4"};
            for (int j = 0; j < needed - (enough ? 0 : 1); ++j) {
                lines.push_back(atomic_number_records({1, 1, 1, 1, 1, 1, 1, 1})[0]);
            }
            lines.push_back("     abc");
            for (int i = 0; i < n; ++i) {
                lines.push_back(coordinate_record(1, 1, 1, 1));
            }
            lines.push_back(coordinate_record(0, 0, 0, 0));
            ScratchDirectory dir;
            dir.write("F05", join_lines(lines));
            const ProgramRun run = run_program(dir.path());
            EXPECT_EQ(run.out, enough ? "" : "*ERR* IO-07 bad character in input field\r\n") << n << " atoms";
        }
    }
}

TEST(Run, NegativeNeqDoesNotEndTheBlockButABlankRecordDoes)
{
    ScratchDirectory dir;
    dir.write("F05", join_lines({"h1", "h2", "h3", "h4", "      6         6         6", "other",
                                 coordinate_record(1, 0, 0, 1), coordinate_record(2, 0, 0, -3), "",
                                 coordinate_record(3, 0, 0, 1), coordinate_record(0, 0, 0, 0)}));
    const ProgramRun run = run_program(dir.path());
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.read("F01.F05"), result_file({"    6    1   0.52918   0.00000   0.00000",
                                                "    6   -3   1.05835   0.00000   0.00000"}));
}

TEST(Run, ConsoleMessagesPrecedeTheReportInARedirectedFile)
{
    ScratchDirectory dir;
    dir.write("F05", join_lines({"h1", "h2", "h3", ""}));
    RunOptions options;
    options.stdout_kind = Stdout::file;
    const ProgramRun run = run_program(dir.path(), options);
    EXPECT_EQ(run.out, NOT_FOUND + "*ERR* IO-09 system file error - end of file\r\n");
    EXPECT_EQ(run.exit_code, 1);
}

TEST(Run, BlockOf999AtomsIsComplete)
{
    std::vector<TestAtom> atoms;
    for (int i = 0; i < 999; ++i) {
        atoms.push_back({1 + i % 100, i * 0.01, -i * 0.02, 0.5, 1 + i});
    }
    ScratchDirectory dir;
    dir.write("F05", f05(atoms));
    const ProgramRun run = run_program(dir.path());
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_code, 0);
    const std::string result = dir.read("F01.F05");
    EXPECT_EQ(std::count(result.begin(), result.end(), '\n'), 1007);
    EXPECT_NE(result.find("\r\n   99  999   5.28119 -10.56238   0.26459\r\n"), std::string::npos);
}

} // namespace
} // namespace crd2f01::testing
