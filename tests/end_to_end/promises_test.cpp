// What the program promises under conditions a hostile user can make: the
// source is never written, a broken pipe or a file-size limit is reported
// instead of killing the run unsaid, a failing console costs the result no
// record, a FIFO result waits for its reader, and Ctrl-C is served inside a
// record that never ends. Each condition is real, not mocked.
#include "tests/support/f05.hpp"
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace crd2f01::testing {
namespace {

const std::string OLDER = "an older result file\r\n";
const std::string SOURCE = f05({{6, 1.0, -2.5, 10.0}});
const std::string RESULT = result_file({"    6    1   0.52918  -1.32294   5.29177"});
// No marker record, and a blank last record: a message, then a table without atoms.
const std::string NO_MARKER_SOURCE = join_lines({"h1", "h2", "h3", "h4", ""});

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
     "crd2f01: F01.F05: the file is read-only, and stays as it was\n", 1, SOURCE, ""},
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

TEST(Promises, EachConditionIsReportedAndLeavesTheFilesAsPromised)
{
    for (const Condition& c : CONDITIONS) {
        if (c.needs != Needs::anything && (on_windows() || on_wasi())) {
            std::printf("skipped here: %s (links, limits and devices of a POSIX system)\n", c.name);
            continue;
        }
        if (c.needs == Needs::strace && !strace_can_run()) {
            std::printf("skipped here: %s (strace's fault injection on the native program)\n", c.name);
            continue;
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
    }
}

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
