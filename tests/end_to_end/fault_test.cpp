// Every failure report of the record layer, provoked by a real fault: the
// exact standard output, the exit status, and what became of F01.F05.
#include "tests/support/f05.hpp"
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace crd2f01::testing {
namespace {

const std::string OLDER = "an older result file\r\n";
const std::string ONE_ATOM_RESULT = result_file({"    6    1   0.52918  -1.32294   5.29177"});

enum class Left {
    absent,    // no F01.F05 in the directory
    unchanged, // the older file, byte for byte
    prefix,    // the start of this run's complete result
};

enum class Needs {
    anything,
    plain_runtime, // the native, dynamically linked program: no sanitizer or emulator runtime in front
    posix,         // users, devices and file-size limits of a POSIX system
    absolute_path, // the same, at an absolute path outside the working directory
};

struct FaultCase {
    const char* name;
    Needs needs;
    std::function<void(const ScratchDirectory&, RunOptions&)> arrange;
    std::string out; // standard output, byte for byte
    std::string err; // the program's own lines on standard error
    Left left;
};

void source(const ScratchDirectory& dir, const std::string& text)
{
    dir.write("F05", text);
}
void valid_source(const ScratchDirectory& dir)
{
    source(dir, f05({{6, 1.0, -2.5, 10.0}}));
}
void older(const ScratchDirectory& dir)
{
    dir.write("F01.F05", OLDER);
}

// Whether the program under test runs on the C library alone: a sanitizer's
// or an emulator's runtime needs descriptors and memory of its own, and a
// preloaded allocator cannot stand in front of it.
bool plain_runtime()
{
#ifdef CRD2F01_SANITIZED
    return false;
#else
    return !on_emulator();
#endif
}

const FaultCase CASES[] = {
    {"source missing", Needs::anything, [](const ScratchDirectory&, RunOptions&) {},
     "*ERR* IO-21 invalid STATUS specifier for given file\r\n",
     "crd2f01: F05: no such file in the current directory; the environment variable F05 names another file "
     "to read\n",
     Left::absent},
    {"result directory not writable", Needs::posix,
     [](const ScratchDirectory& dir, RunOptions& options) {
         valid_source(dir);
         ::chmod(dir.path().c_str(), 0555);
         options.as_nobody = running_as_root();
     },
     "*ERR* IO-09 system file error - Permission denied\r\n", "crd2f01: F01.F05: open: Permission denied\n",
     Left::absent},
    {"source a directory", Needs::anything,
     [](const ScratchDirectory& dir, RunOptions&) { std::filesystem::create_directory(dir / "F05"); },
     "*ERR* IO-09 system file error - Is a directory\r\n", "crd2f01: F05: open: Is a directory\n",
     Left::absent},
    {"result on a full device", Needs::absolute_path,
     [](const ScratchDirectory& dir, RunOptions& options) {
         valid_source(dir);
         options.environment = {"F01.F05=/dev/full"};
     },
     "*ERR* IO-09 system file error - No space left on device\r\n",
     "crd2f01: /dev/full:1: write: No space left on device\n", Left::absent},
    {"short write under a file-size limit", Needs::posix,
     [](const ScratchDirectory& dir, RunOptions& options) {
         valid_source(dir);
         dir.write("F01.F05", std::string(5000, 'o'));
         // The file-size signal keeps its default action, as a user's shell leaves it.
         options.wrapper = {"prlimit", "--fsize=100"};
     },
     // 100 bytes hold the first two records whole: the third is the first
     // that is missing. The rest of the block is offered again, and the
     // system tells its reason.
     "*ERR* IO-09 system file error - File too large\r\n", "crd2f01: F01.F05:3: write: File too large\n",
     Left::prefix},
    {"too many open files", Needs::plain_runtime,
     [](const ScratchDirectory& dir, RunOptions& options) {
         valid_source(dir);
         options.wrapper = {"prlimit", "--nofile=4"};
     },
     "*ERR* IO-09 system file error - Too many open files\r\n",
     "crd2f01: F01.F05: open: Too many open files\n", Left::absent},
    {"end of file in the header records", Needs::anything,
     [](const ScratchDirectory& dir, RunOptions&) {
         source(dir, join_lines({coordinate_record(1, 2, 3, 1), coordinate_record(0, 0, 0, 0)}));
         older(dir);
     },
     "*ERR* IO-09 system file error - end of file\r\n",
     "crd2f01: F05:3: end of file where header record 3 was expected\n", Left::unchanged},
    {"an empty source", Needs::anything,
     [](const ScratchDirectory& dir, RunOptions&) {
         source(dir, "");
         older(dir);
     },
     "*** Data Not Found ***\r\n*** Data Not Found ***\r\n",
     "crd2f01: F05: empty (no record, so no marker record)\n"
     "crd2f01: F05:1: end of file where coordinate record 1 of the block was expected (a record whose NEQ, "
     "columns 61-65, is 0 ends the block)\n",
     Left::unchanged},
    {"a source of one empty line, which is no empty file", Needs::anything,
     [](const ScratchDirectory& dir, RunOptions&) {
         source(dir, "\n");
         older(dir);
     },
     "*** Data Not Found ***\r\n*ERR* IO-09 system file error - end of file\r\n",
     "crd2f01: F05: no marker record among the 1 record searched (a marker record has D in columns 17, 37 "
     "and 57 and 1 in column 65)\n"
     "crd2f01: F05:2: end of file where header record 2 was expected\n",
     Left::unchanged},
    {"end of file in the atomic-number records", Needs::anything,
     [](const ScratchDirectory& dir, RunOptions&) {
         source(dir, join_lines({"h1", "h2", "h3", ""}));
         older(dir);
     },
     "*** Data Not Found ***\r\n*ERR* IO-09 system file error - end of file\r\n",
     "crd2f01: F05: no marker record among the 4 records searched (a marker record has D in columns 17, 37 "
     "and 57 and 1 in column 65)\n"
     "crd2f01: F05:5: end of file where atomic-number record 1 was expected\n",
     Left::unchanged},
    {"letter in an atomic-number field", Needs::anything,
     [](const ScratchDirectory& dir, RunOptions&) {
         source(dir, join_lines({"h1", "h2", "h3", "h4", "     6x", coordinate_record(1, 2, 3, 1),
                                 coordinate_record(0, 0, 0, 0)}));
         older(dir);
     },
     "*ERR* IO-07 bad character in input field\r\n", "crd2f01: F05:5: columns 6-8: \"6x\" is not a number\n",
     Left::unchanged},
    {"exponent out of range in the coordinate block", Needs::anything,
     [](const ScratchDirectory& dir, RunOptions&) {
         source(dir, join_lines({"h1", "h2", "h3", "h4", "      6", coordinate_record(1, 2, 3, 1),
                                 "  0.1000000000D+9999" + std::string(45, ' ') + "0"}));
         older(dir);
     },
     "*** Read Error ***\r\n*** Data Not Found ***\r\n",
     "crd2f01: F05:7: columns 1-20: \"0.1000000000D+9999\" is too large or too small for a double\n",
     Left::unchanged},
    {"read-only result file", Needs::anything,
     [](const ScratchDirectory& dir, RunOptions& options) {
         valid_source(dir);
         older(dir);
         ::chmod((dir / "F01.F05").c_str(), 0444);
         options.as_nobody = running_as_root() && !on_windows(); // Windows reads the attribute
     },
     "*ERR* IO-30 i/o operation not consistent with file attributes\r\n",
     "crd2f01: F01.F05: the file is read-only (Permission denied), and stays as it was\n", Left::unchanged},
    {"source named by the environment and missing", Needs::anything,
     [](const ScratchDirectory&, RunOptions& options) { options.environment = {"F05=missing.f05"}; },
     "*ERR* IO-21 invalid STATUS specifier for given file\r\n",
     "crd2f01: missing.f05: no such file (the environment variable F05 names it)\n", Left::absent},
    {"a letter in a coordinate of record 57", Needs::anything,
     [](const ScratchDirectory& dir, RunOptions&) {
         std::vector<TestAtom> atoms;
         for (int i = 0; i < 60; ++i) {
             atoms.push_back({6, i * 0.5, -i * 0.25, 1.0, i + 1});
         }
         std::vector<std::string> lines = f05_lines(atoms);
         lines[56].replace(20, 20, "          0.12O4D+01"); // record 57, columns 21-40
         source(dir, join_lines(lines));
         older(dir);
     },
     "*** Read Error ***\r\n*** Data Not Found ***\r\n",
     "crd2f01: F05:57: columns 21-40: \"0.12O4D+01\" is not a number\n", Left::unchanged},
    {"no marker record, and a last record that is no coordinate record", Needs::anything,
     [](const ScratchDirectory& dir, RunOptions&) {
         source(dir, join_lines({"h1", "h2", "h3", "h4", "      6", " no coordinates"}));
         older(dir);
     },
     "*** Data Not Found ***\r\n*** Read Error ***\r\n*** Data Not Found ***\r\n",
     "crd2f01: F05: no marker record among the 6 records searched (a marker record has D in columns 17, 37 "
     "and 57 "
     "and 1 in column 65)\n"
     "crd2f01: F05:6: columns 1-20: \"no coordinates\" is not a number\n",
     Left::unchanged},
    {"end of file inside the coordinate block", Needs::anything,
     [](const ScratchDirectory& dir, RunOptions&) {
         source(dir, join_lines({"h1", "h2", "h3", "h4", "      6", coordinate_record(1, 2, 3, 1)}));
         older(dir);
     },
     "*** Data Not Found ***\r\n",
     "crd2f01: F05:7: end of file where coordinate record 2 of the block was expected (a record whose NEQ, "
     "columns 61-65, is 0 ends the block)\n",
     Left::unchanged},
    {"1000 coordinate records without NEQ zero", Needs::anything,
     [](const ScratchDirectory& dir, RunOptions&) {
         std::vector<TestAtom> atoms(1000, TestAtom{6, 1.0, 2.0, 3.0, 1});
         std::vector<std::string> lines = f05_lines(atoms);
         lines.pop_back(); // no record with NEQ zero
         source(dir, join_lines(lines));
         older(dir);
     },
     "*** Too Many Atoms ***\r\n",
     "crd2f01: F05:1130: the table is full: coordinate record 1000 of the block does not end it (its NEQ, "
     "columns 61-65, is not 0), and at most 999 atoms fit\n",
     Left::unchanged},
};

TEST(Faults, EachIsReportedOnceAndLeavesTheResultFileAsTheRulesSay)
{
    for (const FaultCase& c : CASES) {
        if (c.needs == Needs::plain_runtime && !plain_runtime()) {
            std::printf(
                "skipped: a sanitizer's or emulator's runtime needs descriptors and memory of its own,"
                " and cannot have a preloaded allocator in front: %s\n",
                c.name);
            continue;
        }
        if (c.needs == Needs::absolute_path && on_wasi()) {
            std::printf("skipped: a WASI program reaches only its working directory: %s\n", c.name);
            continue;
        }
        if ((c.needs == Needs::posix || c.needs == Needs::absolute_path) && on_windows()) {
            std::printf("skipped: Windows has no other user, no /dev/full and no file-size limit: %s\n",
                        c.name);
            continue;
        }
        ScratchDirectory dir;
        RunOptions options;
        c.arrange(dir, options);
        const ProgramRun run = run_program(dir.path(), options);
        EXPECT_EQ(run.out, c.out) << c.name;
        EXPECT_EQ(own_lines(run.err), c.err) << c.name;
        EXPECT_EQ(run.exit_code, 1) << c.name;
        switch (c.left) {
        case Left::absent:
            EXPECT_FALSE(dir.exists("F01.F05")) << c.name;
            break;
        case Left::unchanged:
            EXPECT_EQ(dir.read("F01.F05"), OLDER) << c.name;
            break;
        case Left::prefix: {
            const std::string left = dir.read("F01.F05");
            EXPECT_EQ(left, ONE_ATOM_RESULT.substr(0, left.size())) << c.name;
            break;
        }
        }
    }
}

// Every refusal of an open, of the existence or writability test, or of the
// probe names the system's own reason on standard error, whatever report
// standard output keeps: IO-21 for a name that finds no file (ENOTDIR as
// ENOENT), IO-30 for a protected result, IO-09 for the rest.
TEST(Faults, EveryRefusalNamesTheSystemsOwnReason)
{
    if (on_windows() || on_wasi()) {
        GTEST_SKIP() << "the conditions are POSIX's (a folder that is a file, links, another user)";
    }
    const std::string IO21 = "*ERR* IO-21 invalid STATUS specifier for given file\r\n";
    const std::string IO30 = "*ERR* IO-30 i/o operation not consistent with file attributes\r\n";
    const std::string long_name(300, 'n');
    struct Refusal {
        const char* name;
        std::vector<std::string> operands;
        std::function<void(const ScratchDirectory&)> arrange;
        bool as_nobody;
        std::string out;
        std::string reason; // the end of the one line on standard error
    };
    const auto none = [](const ScratchDirectory&) {};
    const auto loop = [](const ScratchDirectory& dir) {
        std::filesystem::create_symlink("loop", dir / "loop");
    };
    const auto locked = [](const ScratchDirectory& dir) {
        std::filesystem::create_directory(dir / "locked");
        ::chmod((dir / "locked").c_str(), 0);
    };
    const std::vector<Refusal> refusals = {
        {"ENOTDIR, the source", {"F05/", "x.f01"}, none, false, IO21, "F05/: open: Not a directory"},
        {"ENOTDIR, the result",
         {"F05", "F05/x.f01"},
         none,
         false,
         "*ERR* IO-09 system file error - Not a directory\r\n",
         "F05/x.f01: open: Not a directory"},
        {"ENAMETOOLONG",
         {long_name, "x.f01"},
         none,
         false,
         "*ERR* IO-09 system file error - Filename too long\r\n",
         ": open: File name too long"},
        {"ELOOP, the source",
         {"loop", "x.f01"},
         loop,
         false,
         "*ERR* IO-09 system file error - unknown error\r\n",
         "loop: open: Too many levels of symbolic links"},
        {"ELOOP, the result",
         {"F05", "loop"},
         loop,
         false,
         "*ERR* IO-09 system file error - unknown error\r\n",
         "loop: open: Too many levels of symbolic links"},
        {"EACCES, a folder that cannot be searched",
         {"locked/F05", "x.f01"},
         locked,
         running_as_root(),
         "*ERR* IO-09 system file error - Permission denied\r\n",
         "locked/F05: open: Permission denied"},
        {"EACCES, the writability test",
         {"F05", "guarded.f01"},
         [](const ScratchDirectory& dir) {
             dir.write("guarded.f01", OLDER);
             ::chmod((dir / "guarded.f01").c_str(), 0444);
         },
         running_as_root(),
         IO30,
         "guarded.f01: the file is read-only (Permission denied), and stays as it was"},
        {"EISDIR, the probe",
         {"folder", "x.f01"},
         [](const ScratchDirectory& dir) { std::filesystem::create_directory(dir / "folder"); },
         false,
         "*ERR* IO-09 system file error - Is a directory\r\n",
         "folder: open: Is a directory"},
    };
    for (const Refusal& r : refusals) {
        ScratchDirectory dir;
        valid_source(dir);
        r.arrange(dir);
        RunOptions options;
        options.arguments = r.operands;
        options.as_nobody = r.as_nobody;
        const ProgramRun run = run_program(dir.path(), options);
        const std::string err = own_lines(run.err);
        EXPECT_EQ(run.out, r.out) << r.name;
        EXPECT_TRUE(err.starts_with("crd2f01: ") && err.find('\n') == err.size() - 1 &&
                    err.ends_with(r.reason + "\n"))
            << r.name << ": " << err;
        EXPECT_EQ(run.exit_code, 1) << r.name;
        EXPECT_FALSE(dir.exists("x.f01")) << r.name;
    }
}

// No memory, at every allocation of a run in turn: the preloaded allocator
// fails the program's n-th call, alone and together with the next one (a
// buffer and the smaller one that stands in for it). The test never learns
// which call is for which buffer, so no buffer's size or order ties it.
struct AllocationRun {
    ProgramRun run;
    std::string f05;
    std::string f01;
};

AllocationRun run_under_failing_malloc(const std::string& source_text, const std::string& setting)
{
    ScratchDirectory dir;
    source(dir, source_text);
    older(dir);
    RunOptions options;
    options.dynamic = true;
    options.environment = {"LD_PRELOAD=" CRD2F01_FAILING_MALLOC, setting};
    ProgramRun run = run_program(dir.path(), options);
    return {std::move(run), dir.read("F05"), dir.read("F01.F05")};
}

bool one_own_line(const std::string& err)
{
    return err.starts_with("crd2f01: ") && err.find('\n') == err.size() - 1;
}

// What the runs of a sweep reported (standard output, standard error), and
// whether one went through although one allocation failed.
struct Seen {
    std::set<std::pair<std::string, std::string>> reports;
    bool fell_back = false;
};

// Every run with one allocation or two in a row failing either ends as the
// run without a fault does (a smaller buffer stood in), or reports no
// memory once and leaves both files as they were.
void sweep_allocations(const std::string& text, Seen& seen)
{
    ScratchDirectory counter;
    const AllocationRun normal =
        run_under_failing_malloc(text, "CRD2F01_TEST_CALL_COUNT_FILE=" + (counter / "calls").string());
    ScratchDirectory plain;
    source(plain, text);
    older(plain);
    const ProgramRun unloaded = run_program(plain.path());
    ASSERT_EQ(normal.run.out, unloaded.out);
    ASSERT_EQ(normal.run.err, unloaded.err);
    ASSERT_EQ(normal.run.exit_code, unloaded.exit_code);
    ASSERT_EQ(normal.f01, plain.read("F01.F05"));
    ASSERT_TRUE(counter.exists("calls")) << "the preloaded allocator counted nothing";
    const unsigned long calls = std::stoul(counter.read("calls"));
    ASSERT_GT(calls, 0u);

    for (unsigned long first = 1; first <= calls; ++first) {
        for (const unsigned long last : {first, first + 1}) {
            if (last > calls) {
                continue;
            }
            const std::string failing =
                std::to_string(first) + (last == first ? "" : "," + std::to_string(last));
            const AllocationRun failed =
                run_under_failing_malloc(text, "CRD2F01_TEST_FAILING_CALLS=" + failing);
            const ProgramRun& run = failed.run;
            const std::string where = "allocations " + failing + " of " + std::to_string(calls) + " failing";
            EXPECT_EQ(run.signal, 0) << where;
            EXPECT_EQ(failed.f05, text) << where;
            if (run.out == normal.run.out) {
                EXPECT_EQ(run.err, normal.run.err) << where;
                EXPECT_EQ(run.exit_code, normal.run.exit_code) << where;
                EXPECT_EQ(failed.f01, normal.f01) << where;
                seen.fell_back = seen.fell_back || last == first;
                continue;
            }
            EXPECT_EQ(run.exit_code, 1) << where;
            EXPECT_TRUE(run.out == "*ERR* IO-09 system file error - out of memory\r\n" ||
                        run.out == "*ERR* MO-02 out of memory\r\n")
                << where << ": " << run.out;
            EXPECT_TRUE(one_own_line(run.err)) << where << ": " << run.err;
            EXPECT_EQ(failed.f01, OLDER) << where;
            seen.reports.insert({run.out, run.err});
        }
    }
}

TEST(Faults, EveryAllocationThatFailsFallsBackOrIsReportedOnce)
{
    if (!plain_runtime()) {
        GTEST_SKIP()
            << "the preloaded allocator cannot stand in front of a sanitizer's or an emulator's runtime";
    }
    // A result of many records, which the smaller buffer takes in many
    // blocks; and a source without a marker record, whose message needs the
    // console's buffer.
    std::vector<TestAtom> atoms;
    for (int i = 0; i < 200; ++i) {
        atoms.push_back({6, i * 0.5, -i * 0.25, 1.0, i + 1});
    }
    Seen seen;
    for (const std::string& text : {f05(atoms), join_lines({"h1", "h2", "h3", "h4", "      6"})}) {
        sweep_allocations(text, seen);
    }
    // Each buffer's failure was reached, and so was the smaller buffer.
    const std::pair<std::string, std::string> REACHED[] = {
        {"*ERR* IO-09 system file error - out of memory\r\n",
         "crd2f01: F05: open: no memory for the file's buffer\n"},
        {"*ERR* MO-02 out of memory\r\n",
         "crd2f01: F05: open: no memory for the file's name and record buffer\n"},
        {"*ERR* MO-02 out of memory\r\n",
         "crd2f01: F01.F05: open: no memory for the file's name and record buffer\n"},
        {"*ERR* MO-02 out of memory\r\n", "crd2f01: standard output: no memory for the console's buffer\n"},
    };
    for (const auto& [out, err] : REACHED) {
        EXPECT_EQ(seen.reports.count({out, err}), 1u) << "never reported: " << out << err;
    }
    EXPECT_TRUE(seen.fell_back)
        << "no run went through with one allocation failing: no buffer has a smaller one";
}

} // namespace
} // namespace crd2f01::testing
