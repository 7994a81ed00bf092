// What the program promises under conditions a hostile user can make: the
// source is never written, a broken pipe or a file-size limit is reported
// instead of killing the run unsaid, a failing console costs the result no
// record, a FIFO result waits for its reader, and Ctrl-C is served inside a
// record that never ends. Each condition is real, not mocked.
#include "tests/support/f05.hpp"
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace crd2f01::testing {
namespace {

const std::string OLDER = "an older result file\r\n";
const std::string SOURCE = f05({{6, 1.0, -2.5, 10.0}});
const std::string RESULT = result_file({"    6    1   0.52918  -1.32294   5.29177"});
// No marker record, and a blank last record: a message, then a table without atoms.
const std::string NO_MARKER_SOURCE = join_lines({"h1", "h2", "h3", "h4", ""});
// More than a source that cannot be rewound keeps in memory before its
// marker record: the rest must go to a temporary file.
const std::string LARGE_SOURCE = [] {
    std::vector<std::string> lines = f05_lines({{6, 1.0, -2.5, 10.0}});
    lines.insert(lines.begin() + 5, 70'000, std::string(63, 'x'));
    return join_lines(lines);
}();
// The file-size limit that falls inside the block the table is written in.
constexpr std::size_t LIMIT_IN_A_BLOCK = 200;
const std::string FIRST_RECORD_MISSING_AT_THE_LIMIT =
    std::to_string(std::count(RESULT.begin(), RESULT.begin() + LIMIT_IN_A_BLOCK, '\n') + 1);

enum class Needs {
    anything,
    posix,
    unprivileged_user,
    strace, // the native program without a sanitizer's runtime, under strace's fault injection
};

struct Condition {
    const char* name;
    Needs needs;
    std::function<void(const ScratchDirectory&, RunOptions&)> arrange;
    std::string out; // standard output, byte for byte
    std::string err; // the program's own lines on standard error
    int exit_code;   // the status it exits with
    std::string f05; // F05 afterwards
    std::string f01; // F01.F05 afterwards, byte for byte ("" when absent or a directory)
    int signal = 0;  // the signal that ends it, or 0
};

// strace around the program, quiet, making the n-th call of `kind` fail or
// be followed by a signal: `fault` is "error=EDQUOT" or "signal=TERM".
std::vector<std::string> injecting(const std::string& kind, const std::string& fault, int n)
{
    return {"strace",
            "-o",
            "/dev/null",
            "-e",
            "trace=" + kind,
            "-e",
            "inject=" + kind + ":" + fault + ":when=" + std::to_string(n)};
}

// The program reads `source` from a pipe that sh fills with cat.
std::vector<std::string> piped_from(const std::string& source)
{
    return {"sh", "-c", "cat " + source + " | \"$0\" \"$@\""};
}

// A large source piped in, whose keeping in a temporary file fails: the
// failure is told as what it is, and nothing is read past it.
Condition keeping_fails(const char* name, Needs needs,
                        std::function<void(const ScratchDirectory&, RunOptions&)> more,
                        const std::string& folder, const std::string& text)
{
    return {name,
            needs,
            [more](const ScratchDirectory& dir, RunOptions& options) {
                dir.write("large.f05", LARGE_SOURCE);
                options.wrapper = piped_from("large.f05");
                options.arguments = {"-"};
                options.environment = {"TMPDIR=tmp"};
                std::filesystem::create_directory(dir / "tmp");
                more(dir, options);
            },
            "*ERR* IO-09 system file error - " + text + "\r\n",
            "crd2f01: standard input: keeping it in a temporary file in " + folder + ": " + text + "\n",
            1,
            "",
            ""};
}

// A signal that ends the run right after the first record reached the
// result: the file keeps that record, and only standard error tells.
Condition signal_after_first_record(const char* name, const std::string& signal, int number)
{
    return {name,
            Needs::strace,
            [signal](const ScratchDirectory& dir, RunOptions& options) {
                dir.write("F05", SOURCE);
                dir.write("F01.F05", OLDER);
                options.wrapper = injecting("write", "signal=" + signal, 1);
            },
            "",
            "crd2f01: F01.F05:1: stopped by SIG" + signal + "\n",
            -1,
            SOURCE,
            RESULT.substr(0, RESULT.find('\n') + 1),
            number};
}

const Condition CONDITIONS[] = {
    {"the result named as the source", Needs::anything,
     [](const ScratchDirectory& dir, RunOptions& options) {
         dir.write("F05", SOURCE);
         options.environment = {"F01.F05=F05"};
     },
     "*ERR* IO-30 i/o operation not consistent with file attributes\r\n",
     "crd2f01: F05: the file is the one read as F05: nothing is written to it, and it stays as it was\n", 1,
     SOURCE, ""},
    {"the result a hard link to the source", Needs::posix,
     [](const ScratchDirectory& dir, RunOptions&) {
         dir.write("F05", SOURCE);
         ASSERT_EQ(::link((dir / "F05").c_str(), (dir / "F01.F05").c_str()), 0);
     },
     "*ERR* IO-30 i/o operation not consistent with file attributes\r\n",
     "crd2f01: F01.F05: the file is the one read as F05: nothing is written to it, and it stays as it was\n",
     1, SOURCE, SOURCE},
    {"the result a symbolic link to the source", Needs::posix,
     [](const ScratchDirectory& dir, RunOptions&) {
         dir.write("F05", SOURCE);
         std::filesystem::create_symlink("F05", dir / "F01.F05");
     },
     "*ERR* IO-30 i/o operation not consistent with file attributes\r\n",
     "crd2f01: F01.F05: the file is the one read as F05: nothing is written to it, and it stays as it was\n",
     1, SOURCE, SOURCE},
    {"a protected directory as the result", Needs::unprivileged_user,
     [](const ScratchDirectory& dir, RunOptions& options) {
         dir.write("F05", SOURCE);
         std::filesystem::create_directory(dir / "F01.F05");
         ::chmod((dir / "F01.F05").c_str(), 0555);
         options.as_nobody = running_as_root();
     },
     "*ERR* IO-30 i/o operation not consistent with file attributes\r\n",
     "crd2f01: F01.F05: the file is read-only (Permission denied), and stays as it was\n", 1, SOURCE, ""},
    {"a file-size limit of zero, its signal at the default action", Needs::posix,
     [](const ScratchDirectory& dir, RunOptions& options) {
         dir.write("F05", SOURCE);
         dir.write("F01.F05", OLDER);
         options.wrapper = {"prlimit", "--fsize=0"};
     },
     "*ERR* IO-09 system file error - File too large\r\n", "crd2f01: F01.F05:1: write: File too large\n", 1,
     SOURCE, ""},
    {"standard output a broken pipe, the table still written", Needs::posix,
     [](const ScratchDirectory& dir, RunOptions& options) {
         dir.write("F05", NO_MARKER_SOURCE);
         dir.write("F01.F05", OLDER);
         options.stdout_kind = Stdout::broken_pipe;
     },
     "",
     "crd2f01: F05: no marker record among the 5 records searched (a marker record has D in columns 17, 37 "
     "and 57 and 1 in column 65)\n"
     "crd2f01: standard output: write: Broken pipe; its lines are lost\n",
     1, NO_MARKER_SOURCE, result_file({})},
    {"a source named through a loop of symbolic links", Needs::posix,
     [](const ScratchDirectory& dir, RunOptions& options) {
         dir.write("F05", SOURCE);
         std::filesystem::create_symlink("loop", dir / "loop");
         options.arguments = {"loop"};
     },
     // The report keeps its texts; standard error gives the system's own.
     "*ERR* IO-09 system file error - unknown error\r\n",
     "crd2f01: loop: open: Too many levels of symbolic links\n", 1, SOURCE, ""},
    {"a write refused for the disk quota", Needs::strace,
     [](const ScratchDirectory& dir, RunOptions& options) {
         dir.write("F05", SOURCE);
         dir.write("F01.F05", OLDER);
         options.wrapper = injecting("write", "error=EDQUOT", 1);
     },
     "*ERR* IO-09 system file error - unknown error\r\n", "crd2f01: F01.F05:1: write: Disk quota exceeded\n",
     1, SOURCE, ""},
    signal_after_first_record("SIGTERM after the first record", "TERM", SIGTERM),
    signal_after_first_record("SIGHUP after the first record", "HUP", SIGHUP),
    signal_after_first_record("SIGQUIT after the first record", "QUIT", SIGQUIT),
    {"standard output closed, its lines lost", Needs::posix,
     [](const ScratchDirectory& dir, RunOptions& options) {
         dir.write("F01.F05", OLDER);
         options.closed_streams = {1};
     },
     "",
     "crd2f01: standard output: closed when the run started; its lines are lost\n"
     "crd2f01: F05: no such file in the current directory; the environment variable F05 names another file "
     "to read\n",
     1, "", OLDER},
    {"a file-size limit inside the block of the table", Needs::posix,
     [](const ScratchDirectory& dir, RunOptions& options) {
         dir.write("F05", SOURCE);
         dir.write("F01.F05", OLDER);
         options.wrapper = {"prlimit", "--fsize=" + std::to_string(LIMIT_IN_A_BLOCK)};
     },
     // The system took the block in part; the rest, offered again, tells why.
     "*ERR* IO-09 system file error - File too large\r\n",
     "crd2f01: F01.F05:" + FIRST_RECORD_MISSING_AT_THE_LIMIT + ": write: File too large\n", 1, SOURCE,
     RESULT.substr(0, LIMIT_IN_A_BLOCK)},
    keeping_fails(
        "a kept source, its temporary folder missing", Needs::posix,
        [](const ScratchDirectory&, RunOptions& options) { options.environment = {"TMPDIR=nothere"}; },
        "nothere", "No such file or directory"),
    keeping_fails(
        "a kept source, its temporary folder not writable", Needs::unprivileged_user,
        [](const ScratchDirectory& dir, RunOptions& options) {
            ::chmod((dir / "tmp").c_str(), 0555);
            options.as_nobody = running_as_root();
        },
        "tmp", "Permission denied"),
    keeping_fails(
        "a kept source, its temporary file cut short by a file-size limit", Needs::posix,
        [](const ScratchDirectory&, RunOptions& options) {
            options.wrapper.insert(options.wrapper.begin(), {"prlimit", "--fsize=1000000"});
        },
        "tmp", "File too large"),
    keeping_fails(
        "a kept source, its temporary folder full", Needs::strace,
        [](const ScratchDirectory&, RunOptions& options) {
            const std::vector<std::string> strace = {"strace", "-f",
                                                     "-o",     "/dev/null",
                                                     "-e",     "trace=pwrite64",
                                                     "-e",     "inject=pwrite64:error=ENOSPC:when=1"};
            options.wrapper.insert(options.wrapper.begin(), strace.begin(), strace.end());
        },
        "tmp", "No space left on device"),
    {"a producer that writes on past the source's block", Needs::posix,
     [](const ScratchDirectory& dir, RunOptions& options) {
         dir.write("F05", SOURCE);
         // pipefail: the producer's status counts, and a broken pipe would be 141.
         options.wrapper = {"bash", "-c",
                            "set -o pipefail; { cat F05; head -c 1000000 /dev/zero; } | \"$0\" \"$@\""};
         options.arguments = {"-"};
     },
     "", "", 0, SOURCE, RESULT},
    {"- as the result: standard output carries the table alone", Needs::anything,
     [](const ScratchDirectory& dir, RunOptions& options) {
         dir.write("F05", SOURCE);
         options.arguments = {"F05", "-"};
     },
     RESULT, "", 0, SOURCE, ""},
    {"- as the result: the console lines on standard error", Needs::posix,
     [](const ScratchDirectory& dir, RunOptions& options) {
         dir.write("F05", NO_MARKER_SOURCE);
         options.arguments = {"F05", "-"};
     },
     result_file({}),
     "crd2f01: F05: no marker record among the 5 records searched (a marker record has D in columns 17, 37 "
     "and 57 and 1 in column 65)\n",
     1, NO_MARKER_SOURCE, ""},
    {"--help on a full device", Needs::posix,
     [](const ScratchDirectory& dir, RunOptions& options) {
         dir.write("F01.F05", OLDER);
         options.arguments = {"--help"};
         options.stdout_kind = Stdout::full;
     },
     "", "crd2f01: standard output: write: No space left on device\n", 1, "", OLDER},
    {"--version on a full device", Needs::posix,
     [](const ScratchDirectory& dir, RunOptions& options) {
         dir.write("F01.F05", OLDER);
         options.arguments = {"--version"};
         options.stdout_kind = Stdout::full;
     },
     "", "crd2f01: standard output: write: No space left on device\n", 1, "", OLDER},
    // The answers' signals at their default actions, as a shell leaves them.
    {"--help to a broken pipe", Needs::posix,
     [](const ScratchDirectory& dir, RunOptions& options) {
         dir.write("F01.F05", OLDER);
         options.arguments = {"--help"};
         options.stdout_kind = Stdout::broken_pipe;
     },
     "", "crd2f01: standard output: write: Broken pipe\n", 1, "", OLDER},
    {"--version under a file-size limit of zero", Needs::posix,
     [](const ScratchDirectory& dir, RunOptions& options) {
         dir.write("F01.F05", OLDER);
         options.arguments = {"--version"};
         options.stdout_kind = Stdout::file;
         options.wrapper = {"prlimit", "--fsize=0"};
     },
     "", "crd2f01: standard output: write: File too large\n", 1, "", OLDER},
    // The table would go to the null device that took standard output's
    // place: no success, and no file of the run gets it.
    {"- as the result on a standard output closed at start", Needs::posix,
     [](const ScratchDirectory& dir, RunOptions& options) {
         dir.write("F05", SOURCE);
         options.arguments = {"F05", "-"};
         options.closed_streams = {1};
     },
     "", "crd2f01: standard output: closed when the run started; its lines are lost\n", 1, SOURCE, ""},
};

std::string file_or_empty(const ScratchDirectory& dir, const std::string& name)
{
    return dir.exists(name) && !std::filesystem::is_directory(dir / name) ? dir.read(name) : "";
}

bool strace_can_run()
{
#ifdef CRD2F01_SANITIZED
    return false; // the sanitizers' runtime makes calls of its own
#else
    return !on_emulator() && std::system("strace -V >/dev/null 2>&1") == 0;
#endif
}

// One test a condition, so that a condition this system cannot make is
// reported as skipped.
class EachCondition : public ::testing::TestWithParam<const Condition*> {};

TEST_P(EachCondition, IsReportedAndLeavesTheFilesAsPromised)
{
    const Condition& c = *GetParam();
    if (c.needs != Needs::anything && (on_windows() || on_wasi())) {
        GTEST_SKIP() << "links, limits and devices of a POSIX system";
    }
    if (c.needs == Needs::strace && !strace_can_run()) {
        GTEST_SKIP() << "strace's fault injection on the native program";
    }
    ScratchDirectory dir;
    RunOptions options;
    c.arrange(dir, options);
    const ProgramRun run = run_program(dir.path(), options);
    EXPECT_EQ(run.signal, c.signal) << c.name;
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_EQ(own_lines(run.err), c.err) << c.name;
    EXPECT_EQ(file_or_empty(dir, "F05"), c.f05) << c.name;
    EXPECT_EQ(file_or_empty(dir, "F01.F05"), c.f01) << c.name;
    EXPECT_FALSE(dir.exists("-")) << c.name << ": a file named -";
}

std::vector<const Condition*> every_condition()
{
    std::vector<const Condition*> all;
    for (const Condition& c : CONDITIONS) {
        all.push_back(&c);
    }
    return all;
}

// "the result named as the source" becomes the_result_named_as_the_source.
std::string test_name(const ::testing::TestParamInfo<const Condition*>& info)
{
    std::string name = info.param->name;
    std::replace_if(
        name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Promises, EachCondition, ::testing::ValuesIn(every_condition()), test_name);

TEST(Promises, AFifoResultWaitsForItsReaderAndGetsTheWholeTable)
{
    if (on_windows() || on_wasi()) {
        GTEST_SKIP() << "no FIFOs here";
    }
    ScratchDirectory dir;
    dir.write("F05", SOURCE);
    ASSERT_EQ(::mkfifo((dir / "F01.F05").c_str(), 0666), 0);
    StartedProgram program(dir.path(), {});
    // The open waits for a reader, as a shell's redirection does.
    ASSERT_TRUE(wait_until([&] {
        return program.waiting_in().find("fifo") != std::string::npos ||
               program.waiting_in().find("partner") != std::string::npos;
    })) << "the program never waited for a reader; it is in "
        << program.waiting_in();
    const int reader = ::open((dir / "F01.F05").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) {
        got.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(reader);
    const ProgramRun run = program.wait();
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(got, RESULT);
}

} // namespace
} // namespace crd2f01::testing
