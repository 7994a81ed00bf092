// The library's convert() against the built program: the same F05 gives the
// same F01.F05, console, standard-error lines and exit status, byte for
// byte, with nothing of the process touched.
#include "crd2f01/crd2f01.hpp"
#include "crd2f01/library/convert_many.hpp"
#include "tests/support/f05.hpp"
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace crd2f01::testing {
namespace {

struct Case {
    std::string name;
    std::string source;
};

// The directory is a macro that has to be set by the build. The file is handed on as read, so both
// sides of a comparison start from the same bytes.
std::string example(const std::string& name)
{
    return read_file(std::filesystem::path(CRD2F01_EXAMPLES) / name / "F05");
}

std::string expected_result(const std::string& name)
{
    return read_file(std::filesystem::path(CRD2F01_EXAMPLES) / name / "expected.F01.F05");
}

std::vector<Case> cases()
{
    const std::string headers = join_lines({"h1", "h2", "h3", "h4", "      6"});
    std::vector<std::string> too_many = {"h1", "h2", "h3", "h4", "      6"};
    for (int i = 0; i < 1000; ++i) {
        too_many.push_back(coordinate_record(1.0, 2.0, 3.0, 1));
    }
    too_many.push_back(coordinate_record(0, 0, 0, 0));
    std::vector<std::string> crlf = f05_lines({{8, 0.0, 0.0, 0.2217}, {1, 1e6, -1e6, -0.8867, 2}});
    crlf[0] = std::string(2000, 'h') + std::string(1, '\0') + "h"; // past column 1024, a NUL
    std::vector<Case> table = {
        {"water", example("water")},
        {"benzene", example("benzene")},
        {"fullerene", example("fullerene")},
        {"nanotube", example("nanotube")},
        {"CR LF, a long header, values beyond the columns", join_lines(crlf, "\r\n") + "\x1a"},
        {"empty source", ""},
        {"no marker, last record with NEQ", headers + coordinate_record(1, 2, 3, 2) + "\n"},
        {"no marker, last record not a number", headers + "not a marker\n"},
        {"ending record cut by the end of the file", example("water").substr(0, 420)},
        {"ending record whole without its line end", example("water").substr(0, 437)},
        {"block without its ending record",
         headers + join_lines({coordinate_record(1, 2, 3, 1), coordinate_record(1, 2, 3, 1)})},
        {"letters in the ending record",
         headers + join_lines({coordinate_record(1, 2, 3, 1), "    x.0000000000D+00"})},
        {"exponent out of range",
         headers + join_lines({coordinate_record(1, 2, 3, 1),
                               "   0.1000000000D+400    0.1000000000D+01    0.1000000000D+01    1",
                               coordinate_record(0, 0, 0, 0)})},
        {"1000 records without NEQ zero", join_lines(too_many)},
        {"end of file in the header records",
         join_lines({coordinate_record(1, 2, 3, 1), coordinate_record(0, 0, 0, 0)})},
        {"end of file in the atomic-number records", join_lines({"h1", "h2", "h3", ""})},
        {"letter in an atomic-number field",
         join_lines({"h1", "h2", "h3", "h4", "      6         x", coordinate_record(1, 2, 3, 1),
                     coordinate_record(0, 0, 0, 0)})},
    };
    return table;
}

TEST(Convert, GivesTheProgramsResultConsoleLinesAndStatus)
{
    for (const Case& c : cases()) {
        // A new directory for each case keeps the F01.F05 of one run from being taken for the
        // result of the next.
        ScratchDirectory dir;
        dir.write("F05", c.source);
        const ProgramRun run = run_program(dir.path());
        // The same bytes go to the program as a file and to convert() as a string, so any
        // difference in the four comparisons comes from the code and not from the input.
        const Conversion conversion = convert(c.source);
        EXPECT_EQ(conversion.result, dir.read("F01.F05")) << c.name;
        EXPECT_EQ(conversion.console, run.out) << c.name;
        EXPECT_EQ(conversion.diagnostics, own_lines(run.err)) << c.name;
        EXPECT_EQ(conversion.status, run.exit_code) << c.name;
        // Success is silent: the status is 0 exactly when the console text is empty, and 1
        // otherwise.
        EXPECT_EQ(conversion.status, conversion.console.empty() ? 0 : 1) << c.name;
    }
    // The program is no empty oracle: the examples give their committed
    // results, and a stop its words.
    EXPECT_EQ(convert(example("water")).result, expected_result("water"));
    const Conversion stopped = convert("");
    EXPECT_EQ(stopped.console, "*** Data Not Found ***\r\n*** Data Not Found ***\r\n");
    EXPECT_EQ(stopped.result, "");
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the message and leaves the rest free.
    EXPECT_EQ(
        convert("no marker\n").diagnostics.rfind("crd2f01: F05: no marker record among the 1 record", 0), 0u);
}

// Bytes in memory are in no file F05 of the caller's: the hint for a file of
// another kind names the tool alone, where the program's names its file F05.
// Every other byte is the program's; read_f05 with the name of the file the
// bytes came from gives the program's lines for that file.
TEST(Convert, TellsHeldBytesOfAnotherKindTheToolNotACommandOnF05)
{
    const std::string xyz = "3\nwater\nO 0 0 0.119\nH 0 0.763 -0.477\nH 0 -0.763 -0.477\n";
    const std::string program_hint =
        "crd2f01: F05: this looks like an XYZ file, not an F05; make an F05 of it "
        "with: xyz2f05 F05 F05.f05\n";
    const std::string held_hint =
        "crd2f01: F05: this looks like an XYZ file, not an F05; xyz2f05 makes an F05 of it\n";
    ScratchDirectory dir;
    dir.write("F05", xyz);
    const ProgramRun run = run_program(dir.path());
    std::string expected = own_lines(run.err);
    ASSERT_NE(expected.find(program_hint), std::string::npos) << expected;
    expected.replace(expected.find(program_hint), program_hint.size(), held_hint);
    const Conversion conversion = convert(xyz);
    EXPECT_EQ(conversion.diagnostics, expected);
    EXPECT_EQ(conversion.console, run.out);
    EXPECT_EQ(conversion.status, run.exit_code);
    EXPECT_NE(read_f05(xyz).error.find(held_hint), std::string::npos) << read_f05(xyz).error;
    EXPECT_EQ(read_f05(xyz, "").error, read_f05(xyz).error);

    dir.write("water.xyz", xyz);
    RunOptions named;
    named.arguments = {"water.xyz"};
    std::string lines = own_lines(run_program(dir.path(), named).err);
    ASSERT_TRUE(lines.ends_with("\n")) << lines;
    lines.pop_back(); // the error ends no line of its own
    EXPECT_EQ(
        read_f05(xyz, "water.xyz").error,
        "not an F05 that converts: *** Data Not Found ***\n*** Read Error ***\n*** Data Not Found ***\n" +
            lines);
    EXPECT_NE(lines.find("with: xyz2f05 water.xyz water.f05"), std::string::npos) << lines;
}

TEST(Convert, EveryPrefixOfTwoExamplesGivesTheWholeResultOrNone)
{
    // A source cut anywhere, as a file still being written looks: never a
    // result of fewer atoms.
    for (const std::string name : {"water", "benzene"}) {
        const std::string source = example(name);
        const std::string whole = expected_result(name);
        int complete = 0;
        for (std::size_t n = 0; n <= source.size(); ++n) {
            const Conversion run = convert(std::string_view(source).substr(0, n));
            if (run.status == 0) {
                ++complete;
                EXPECT_EQ(run.result, whole) << name << " cut after " << n << " bytes";
            } else {
                EXPECT_EQ(run.status, 1) << name << " cut after " << n << " bytes";
                // Nothing, or where no marker record is yet, the table
                // without atoms that any file without one gives.
                EXPECT_TRUE(run.result.empty() ||
                            (run.result == result_file({}) &&
                             run.diagnostics.find(": no marker record among") != std::string::npos))
                    << name << " cut after " << n << " bytes";
                EXPECT_NE(run.console, "") << name << " cut after " << n << " bytes";
            }
        }
        EXPECT_EQ(complete, 2) << name; // the closing record to its column 65, with its line end or not
    }
}

TEST(Convert, TwoThreadsAtOnceEachGetTheirOwnResult)
{
    const std::string water = example("water");
    // The two inputs differ, so state shared between calls would show as one molecule's atoms in
    // the other's result.
    const std::string fullerene = example("fullerene");
    const std::string water_result = expected_result("water");
    const std::string fullerene_result = expected_result("fullerene");
    // The lambda captures nothing and counts in an int of its own thread, so no lock is needed.
    // The threads have only constant strings in common with the test.
    const auto converting = [](const std::string& source, const std::string& result, int& wrong) {
        for (int i = 0; i < 200; ++i) {
            const Conversion conversion = convert(source);
            // The condition adds 0 or 1, so a turn that is wrong in several ways still counts
            // once, and the total can't exceed 200.
            wrong += conversion.result != result || conversion.status != 0 || !conversion.console.empty();
        }
    };
    int wrong_water = 0;
    int wrong_fullerene = 0;
    // std::thread copies its arguments unless they are wrapped. The counter must go by reference,
    // or the test would never see what the thread counted.
    std::thread first(converting, std::cref(water), std::cref(water_result), std::ref(wrong_water));
    std::thread second(converting, std::cref(fullerene), std::cref(fullerene_result),
                       std::ref(wrong_fullerene));
    // Both joins must come before the counters are read and before the strings go out of scope,
    // since the threads refer to them directly.
    first.join();
    second.join();
    EXPECT_EQ(wrong_water, 0);
    EXPECT_EQ(wrong_fullerene, 0);
}

// The source is read where it lies, only as far as the run reads it: a
// view whose bytes past the block's neighbourhood cannot be read at all
// (pages of no access) converts, where a copy of the view would fault.
TEST(Convert, ReadsTheSourceInPlaceOnlyAsFarAsTheRunReads)
{
    const std::string water = example("water");
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t readable = 256 * 1024; // well past the run's read-ahead
    const std::size_t size = readable + 256 * page;
    void* const mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char* const bytes = static_cast<char*>(mapped);
    std::memcpy(bytes, water.data(), water.size());
    std::memset(bytes + water.size(), 'x', readable - water.size());
    ASSERT_EQ(::mprotect(bytes + readable, size - readable, PROT_NONE), 0);
    const std::string_view source(bytes, size);
    const Conversion conversion = convert(source);
    const std::vector<Conversion> batch = convert_many(std::vector<std::string_view>(3, source), 3);
    ::munmap(mapped, size);
    EXPECT_EQ(conversion.result, expected_result("water"));
    EXPECT_EQ(conversion.status, 0) << conversion.console;
    for (const Conversion& c : batch) {
        EXPECT_EQ(c.result, expected_result("water"));
    }
}

// A batch on several threads gives each source what convert() gives it,
// in the sources' order, whatever the count of threads: more threads than
// sources, one, one a processor.
TEST(ConvertMany, GivesEachSourceItsOwnConversionInOrder)
{
    std::vector<std::string> held;
    for (const Case& c : cases()) {
        held.push_back(c.source);
    }
    for (int i = 0; i < 50; ++i) { // a batch longer than the threads, of mixed sizes
        held.push_back(example(i % 2 == 0 ? "water" : "fullerene"));
    }
    const std::vector<std::string_view> sources(held.begin(), held.end());
    std::vector<Conversion> one_by_one;
    for (const std::string_view source : sources) {
        one_by_one.push_back(convert(source));
    }
    for (const unsigned threads : {0U, 1U, 3U, 1000U}) {
        const std::vector<Conversion> batch = convert_many(sources, threads);
        ASSERT_EQ(batch.size(), sources.size()) << threads;
        for (std::size_t k = 0; k < sources.size(); ++k) {
            EXPECT_EQ(batch[k].result, one_by_one[k].result) << threads << " threads, source " << k;
            EXPECT_EQ(batch[k].console, one_by_one[k].console) << threads << " threads, source " << k;
            EXPECT_EQ(batch[k].diagnostics, one_by_one[k].diagnostics) << threads << " threads, source " << k;
            EXPECT_EQ(batch[k].status, one_by_one[k].status) << threads << " threads, source " << k;
        }
    }
    EXPECT_EQ(convert_many(sources, 4)[0].result, expected_result("water"));
    EXPECT_TRUE(convert_many({}, 4).empty());
}

// The caller's work meanwhile runs once, on the calling thread, whatever
// the threads; what it throws comes out of the call, the others stopped.
TEST(ConvertMany, RunsTheCallersWorkOnceAndThrowsWhatItThrows)
{
    const std::string water = example("water");
    const std::vector<std::string_view> sources(200, water);
    for (const unsigned threads : {1U, 4U}) {
        int calls = 0;
        std::thread::id ran_on;
        const std::vector<Conversion> batch = library::convert_many(sources, threads, [&] {
            ++calls;
            ran_on = std::this_thread::get_id();
        });
        EXPECT_EQ(calls, 1) << threads;
        EXPECT_EQ(ran_on, std::this_thread::get_id()) << threads;
        ASSERT_EQ(batch.size(), sources.size());
        EXPECT_EQ(batch.back().result, expected_result("water"));
        EXPECT_THROW(library::convert_many(sources, threads, [] { throw std::bad_alloc(); }), std::bad_alloc)
            << threads;
    }
}

// Where no thread can be started (a user at its limit of processes), the
// calling thread converts the whole batch alone: the same results, no error.
TEST(ConvertMany, ConvertsOnTheCallingThreadWhereNoOtherStarts)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to become a user whose limit holds";
    }
    const std::string water = example("water");
    const std::vector<std::string_view> sources = {water, "h1\n", water};
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // At a limit of one process, the user can start none more.
        const ::rlimit one = {1, 1};
        if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::setrlimit(RLIMIT_NPROC, &one) != 0) {
            ::_exit(2);
        }
        const std::vector<Conversion> batch = convert_many(sources, 4);
        for (std::size_t k = 0; k < sources.size(); ++k) {
            const Conversion alone = convert(sources[k]);
            if (batch[k].result != alone.result || batch[k].console != alone.console ||
                batch[k].status != alone.status) {
                ::_exit(1);
            }
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // 1: other results than convert()'s; 2: not the user at its limit.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

// Run in a directory holding an F05 of its own, with variables that name
// other files: the run reads the bytes given, writes no file and no byte
// to the process's standard streams.
TEST(Convert, TouchesNoFileVariableOrStreamOfTheProcess)
{
    ScratchDirectory dir;
    dir.write("F05", example("benzene"));
    // The working directory belongs to the whole process, so it is kept here and put back before
    // the checks. Otherwise later tests would run inside the scratch directory.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    ::setenv("F05", "benzene.f05", 1);
    ::setenv("F01.F05", "benzene.f01", 1);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // No check stands between the start and the end of the capture, because a failure's own text
    // would land in the captured output. The examples' path must be absolute here, as the working
    // directory is now the scratch one.
    const Conversion water = convert(example("water"));
    const Conversion failed = convert("no marker\n");
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::unsetenv("F05");
    ::unsetenv("F01.F05");
    std::filesystem::current_path(before);

    EXPECT_EQ(water.result, expected_result("water"));
    EXPECT_EQ(failed.status, 1);
    EXPECT_FALSE(failed.console.empty());
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    std::vector<std::string> names;
    // Any file written under the default name or under either variable's name would appear in this
    // listing next to F05.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"F05"});
    // This F05 is benzene's while water was converted above, so the two checks together show that
    // it was neither read nor changed.
    EXPECT_EQ(dir.read("F05"), example("benzene"));
}

TEST(Molecules, WrittenConvertedAndReadBackAtFiveDecimals)
{
    Molecule water;
    water.numbers = {8, 1, 1};
    water.positions = {{0.0, 0.0, 0.119262}, {0.0, 0.763239, -0.477047}, {0.0, -0.763239, -0.477047}};
    water.neq = {1, 5, 7};
    const Written f05 = write_f05(water, {{"water", "", "", ""}, true});
    ASSERT_TRUE(f05.succeeded()) << f05.error;
    EXPECT_EQ(f05.bytes.rfind("water\r\n", 0), 0u) << f05.bytes;

    const Read from_f05 = read_f05(f05.bytes);
    const Read from_table = read_table(convert(f05.bytes).result);
    for (const Read* read : {&from_f05, &from_table}) {
        ASSERT_TRUE(read->succeeded()) << read->error;
        EXPECT_EQ(read->molecule.numbers, water.numbers);
        EXPECT_EQ(read->molecule.neq, water.neq);
        ASSERT_EQ(read->molecule.positions.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            for (std::size_t axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(read->molecule.positions[k][axis], water.positions[k][axis], 0.5e-5);
            }
        }
    }
    // Without NEQ the atoms are numbered in their order.
    water.neq.clear();
    EXPECT_EQ(read_f05(write_f05(water).bytes).molecule.neq, (std::vector<std::int64_t>{1, 2, 3}));
}

TEST(Molecules, RefusalsAreValuesInTheProgramsWords)
{
    struct Refusal {
        Molecule molecule;
        std::string words;
    };
    const Refusal refusals[] = {
        {{}, "no atoms: an F05 needs at least one"},
        {{{6, 6}, {{0, 0, 0}}, {}}, "the atoms' lists differ in length: 2 atomic numbers, 1 positions"},
        {{{6}, {{0, 0, 0}}, {1, 2}},
         "the atoms' lists differ in length: 1 atomic numbers, 1 positions, 2 NEQ"},
        {{{1000}, {{0, 0, 0}}, {}}, "atom 1: atomic number 1000 does not fit its 3 columns (-99 to 999)"},
        // Named as given, whatever their width: nothing cuts them on the way.
        {{{6, std::int64_t{1} << 40}, {{0, 0, 0}, {0, 0, 0}}, {}},
         "atom 2: atomic number 1099511627776 does not fit its 3 columns (-99 to 999)"},
        {{{6}, {{0, 0, 0}}, {std::numeric_limits<std::int64_t>::min()}},
         "atom 1: NEQ -9223372036854775808 does not fit its 4 columns (-999 to 9999)"},
    };
    for (const Refusal& r : refusals) {
        const Written written = write_f05(r.molecule);
        EXPECT_EQ(written.error, r.words);
        EXPECT_EQ(written.bytes, "");
    }
    const Read not_f05 = read_f05("no marker\n");
    EXPECT_FALSE(not_f05.succeeded());
    EXPECT_NE(not_f05.error.find("*** Data Not Found ***"), std::string::npos) << not_f05.error;
    EXPECT_TRUE(not_f05.molecule.numbers.empty());
    const Read not_table = read_table(example("water"));
    EXPECT_EQ(not_table.error, "F01.F05:1: not an F01.F05 table: its first line is not the table header");
}

// A file is a table to is_table exactly when read_table takes its first
// line as the table's header: trailing blanks, CR LF and LF alike.
TEST(IsTable, SaysWhatReadTableTakesForTheFirstLine)
{
    const std::string table = convert(example("water")).result;
    ASSERT_EQ(table.substr(0, table.find('\r')), "| Z ||NEQ||   X    ||   Y    ||   Z    |");
    const std::size_t end = table.find('\r');
    std::string lf = table;
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) {
        lf.erase(at, 1);
    }
    struct FirstLine {
        std::string bytes;
        bool table;
    };
    const std::vector<FirstLine> cases = {
        {table, true},
        {lf, true},
        {table.substr(0, end) + "   " + table.substr(end), true},
        {" " + table, false},
        {table.substr(0, end - 1) + table.substr(end), false},
        {example("water"), false},
    };
    for (const FirstLine& c : cases) {
        EXPECT_EQ(is_table(c.bytes), c.table) << c.bytes.substr(0, 50);
        EXPECT_EQ(read_table(c.bytes).error.find("its first line is not the table header") ==
                      std::string::npos,
                  c.table)
            << read_table(c.bytes).error;
    }
}

// An empty view, also one that points nowhere, is an empty file to every
// function: the same words as for any other, and, in the sanitizer build,
// no null pointer handed to a copy.
TEST(EmptyViews, AreEmptyFilesToEveryFunction)
{
    const char one[] = "x";
    for (const std::string_view empty : {std::string_view(), std::string_view(one, 0)}) {
        const Conversion run = convert(empty);
        EXPECT_EQ(run.console, "*** Data Not Found ***\r\n*** Data Not Found ***\r\n");
        EXPECT_EQ(run.result, "");
        EXPECT_EQ(run.status, 1);
        const Read f05 = read_f05(empty);
        EXPECT_NE(f05.error.find("crd2f01: F05: empty (no record, so no marker record)"), std::string::npos)
            << f05.error;
        EXPECT_EQ(read_table(empty).error, "F01.F05: empty: no F01.F05 table");
        EXPECT_FALSE(is_table(empty));
    }
    Molecule one_atom{{6}, {{0, 0, 0}}, {}};
    const Written blank_header = write_f05(one_atom, {{"", "", "", ""}, false});
    ASSERT_TRUE(blank_header.succeeded()) << blank_header.error;
    EXPECT_EQ(read_f05(blank_header.bytes).molecule.numbers, std::vector<std::int64_t>{6});
}

} // namespace
} // namespace crd2f01::testing
