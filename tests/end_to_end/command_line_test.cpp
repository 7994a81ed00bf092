// The command line: options, operands that name the files, usage errors
// that touch no file, and sources that cannot be rewound (standard input
// from a pipe or a terminal, a FIFO), which convert as a file does.
#include "crd2f01/conversion/command_line.hpp"
#include "tests/support/f05.hpp"
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace crd2f01::testing {
namespace {

const std::string SOURCE = f05({{6, 1.0, -2.5, 10.0}});
const std::string RESULT = result_file({"    6    1   0.52918  -1.32294   5.29177"});
const std::string BENZENE_LIKE = f05({{6, 2.0, 0.0, 0.0}, {1, 4.0, 0.0, 0.0}});
const std::string VERSION(VERSION_TEXT);
const std::string TRY = "Try 'crd2f01 --help'.\n";

TEST(CommandLine, EachLineGivesItsStreamsStatusAndFiles)
{
    struct Case {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> files; // in the directory before the run
        std::string out;
        std::string err;
        int exit_code;
        std::map<std::string, std::string> after; // in the directory afterwards, all of it
    };
    const std::map<std::string, std::string> both = {{"F05", BENZENE_LIKE}, {"water.f05", SOURCE}};
    const Case cases[] = {
        {{"--help"}, {}, std::string(USAGE), "", 0, {}},
        {{"-h"}, {}, std::string(USAGE), "", 0, {}},
        {{"--version"}, {}, VERSION, "", 0, {}},
        {{"-V"}, {}, VERSION, "", 0, {}},
        {{"--version", "--help"}, {}, VERSION, "", 0, {}},
        {{"--hlep"}, both, "", "crd2f01: unknown option '--hlep'\n" + TRY, 2, both},
        {{"-x", "--help"}, both, "", "crd2f01: unknown option '-x'\n" + TRY, 2, both},
        {{"a", "b", "c"}, both, "", "crd2f01: too many arguments\n" + TRY, 2, both},
        {{"-\x1b[31m"}, both, "", "crd2f01: unknown option '-\\x1b[31m'\n" + TRY, 2, both},
        // An operand names the source, and the result stays F01.F05.
        {{"water.f05"}, both, "", "", 0, {{"F05", BENZENE_LIKE}, {"water.f05", SOURCE}, {"F01.F05", RESULT}}},
        {{"water.f05", "water.f01"},
         both,
         "",
         "",
         0,
         {{"F05", BENZENE_LIKE}, {"water.f05", SOURCE}, {"water.f01", RESULT}}},
        // After "--" every argument is a file, also one that looks like an option.
        {{"--", "-h"}, {{"-h", SOURCE}}, "", "", 0, {{"-h", SOURCE}, {"F01.F05", RESULT}}},
        {{"missing.f05"},
         {},
         "*ERR* IO-21 invalid STATUS specifier for given file\r\n",
         "crd2f01: missing.f05: no such file\n",
         1,
         {}},
        {{""},
         {},
         "*ERR* IO-21 invalid STATUS specifier for given file\r\n",
         "crd2f01: '': no such file\n",
         1,
         {}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.arguments) {
            line += " '" + a + "'";
        }
        ScratchDirectory dir;
        for (const auto& [name, bytes] : c.files) {
            dir.write(name, bytes);
        }
        RunOptions options;
        options.arguments = c.arguments;
        const ProgramRun run = run_program(dir.path(), options);
        EXPECT_EQ(run.out, c.out) << line;
        EXPECT_EQ(own_lines(run.err) + (run.err.find(TRY) != std::string::npos ? TRY : ""), c.err) << line;
        EXPECT_EQ(run.exit_code, c.exit_code) << line;
        std::map<std::string, std::string> after;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            after[entry.path().filename().string()] = read_file(entry.path());
        }
        EXPECT_EQ(after, c.after) << line;
    }
}

TEST(CommandLine, AnArgumentIsUsedAsItStandsWithoutTheEnvironment)
{
    if (on_wasi()) {
        GTEST_SKIP() << "a WASI program reaches only its working directory";
    }
    ScratchDirectory dir;
    dir.write("F05", SOURCE);
    dir.write("other.f05", BENZENE_LIKE);
    RunOptions options;
    options.arguments = {"F05"};
    options.environment = {"F05=other.f05"};
    const ProgramRun run = run_program(dir.path(), options);
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(dir.read("F01.F05"), RESULT);
}

// A pipe's reader waits in pipe_read, a terminal's in wait_woken.
bool waits_for_input(const StartedProgram& program)
{
    const std::string in = program.waiting_in();
    return in.find("read") != std::string::npos || in == "wait_woken";
}

// A source that cannot be rewound converts to the bytes a file gives, and
// Ctrl-C while it waits for more input ends the run at once.
TEST(CommandLine, SourcesThatCannotBeRewoundConvertAsAFileDoes)
{
    if (on_windows() || on_wasi()) {
        GTEST_SKIP() << "no FIFOs, terminals or signals to test with here";
    }
    // Records before the marker and after the block, so that the passes
    // read the spool differently: the search stops at the marker, the
    // last pass at the atomic numbers. The whole stays within what a
    // terminal's line discipline holds unread (4 KiB).
    std::vector<std::string> lines = f05_lines({{6, 1.0, -2.5, 10.0}, {8, 0.5, 0.25, -3.0}});
    lines.insert(lines.begin() + 6, 80, " a record before the marker");
    lines.push_back(" a record after the block");
    const std::string source = join_lines(lines);
    ScratchDirectory reference;
    reference.write("F05", source);
    ASSERT_EQ(run_program(reference.path()).exit_code, 0);
    const std::string expected = reference.read("F01.F05");
    ASSERT_LT(source.size(), 4000u);

    enum class Kind { pipe, fifo, terminal };
    for (const Kind kind : {Kind::pipe, Kind::fifo, Kind::terminal}) {
        for (const bool interrupted : {false, true}) {
            const std::string what = std::string(kind == Kind::pipe   ? "a pipe"
                                                 : kind == Kind::fifo ? "a FIFO"
                                                                      : "a terminal") +
                                     (interrupted ? ", interrupted" : "");
            ScratchDirectory dir;
            dir.write("F01.F05", "older result\r\n");
            RunOptions options;
            int fifo = -1;
            if (kind == Kind::fifo) {
                ASSERT_EQ(::mkfifo((dir / "in.f05").c_str(), 0666), 0);
                fifo = ::open((dir / "in.f05").c_str(), O_RDWR); // the writer
                options.arguments = {"in.f05"};
            } else {
                options.stdin_kind = kind == Kind::pipe ? Stdin::pipe : Stdin::terminal;
                options.arguments = {"-"};
            }
            StartedProgram program(dir.path(), options);
            const int writer = kind == Kind::fifo ? fifo : program.input();
            ASSERT_GE(writer, 0) << what;
            // The input comes in two parts, so that the program also waits in between.
            const std::size_t half = source.find('\n', source.size() / 2) + 1;
            ASSERT_EQ(::write(writer, source.data(), half), static_cast<ssize_t>(half)) << what;
            // Waiting for input once the result is open: the run's own read,
            // never an emulator's or a child's before its start.
            ASSERT_TRUE(wait_until([&] {
                return descriptor_of(program.pid(), dir / "F01.F05") >= 0 && waits_for_input(program);
            })) << what
                << ": never waited for input; in " << program.waiting_in();
            if (interrupted) {
                ::kill(program.pid(), SIGINT);
                const ProgramRun run = program.wait();
                EXPECT_EQ(run.signal, SIGINT) << what;
                EXPECT_EQ(run.out, "*ERR* KO-05 program interrupted from keyboard\r\n") << what;
                EXPECT_EQ(dir.read("F01.F05"), "older result\r\n") << what;
            } else {
                ASSERT_EQ(::write(writer, source.data() + half, source.size() - half),
                          static_cast<ssize_t>(source.size() - half))
                    << what;
                if (kind == Kind::fifo) {
                    ::close(fifo);
                    fifo = -1;
                } else {
                    program.close_input();
                }
                const ProgramRun run = program.wait();
                EXPECT_EQ(run.exit_code, 0) << what << ": " << run.out << run.err;
                EXPECT_EQ(dir.read("F01.F05"), expected) << what;
            }
            if (fifo >= 0) {
                ::close(fifo);
            }
        }
    }
}

// A terminal gives more after its end-of-file character: once a pass met
// the end, nothing is read after it, so one Ctrl-D ends the run.
TEST(CommandLine, ATerminalSourceEndsAtItsFirstEndOfFile)
{
    if (on_windows() || on_wasi()) {
        GTEST_SKIP() << "no terminals to test with here";
    }
    ScratchDirectory dir;
    RunOptions options;
    options.stdin_kind = Stdin::terminal;
    options.arguments = {"-"};
    StartedProgram program(dir.path(), options);
    const std::string source = join_lines({"h1", "h2", "h3", "h4", ""}); // no marker record
    ASSERT_EQ(::write(program.input(), source.data(), source.size()), static_cast<ssize_t>(source.size()));
    program.close_input();
    const std::string stat = "/proc/" + std::to_string(program.pid()) + "/stat";
    const bool ended = wait_until([&] {
        const std::string state = read_file(stat);
        const std::size_t after_name = state.rfind(')');
        return after_name == std::string::npos || state.compare(after_name + 2, 1, "Z") == 0;
    });
    EXPECT_TRUE(ended) << "the run waits for input after the end of its source; in " << program.waiting_in();
    if (!ended) {
        ::kill(program.pid(), SIGKILL);
    }
    const ProgramRun run = program.wait();
    EXPECT_EQ(run.out, "*** Data Not Found ***\r\n");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(dir.read("F01.F05"), result_file({}));
}

// More than the spool keeps in memory: the rest goes to a temporary file,
// and the result is the file's.
TEST(CommandLine, ALargeSourceFromAPipeConvertsAsAFileDoes)
{
    if (on_windows() || on_wasi()) {
        GTEST_SKIP() << "standard input is a pipe in this test";
    }
    std::vector<std::string> lines = f05_lines({{6, 1.0, -2.5, 10.0}, {8, 0.5, 0.25, -3.0}});
    lines.insert(lines.begin() + 6, 200'000, " a record of thirty bytes before the marker");
    const std::string source = join_lines(lines);
    ASSERT_GT(source.size(), std::size_t{5} << 20);
    ScratchDirectory reference;
    reference.write("F05", source);
    ASSERT_EQ(run_program(reference.path()).exit_code, 0);

    ScratchDirectory dir;
    RunOptions options;
    options.stdin_kind = Stdin::pipe;
    options.arguments = {"-"};
    StartedProgram program(dir.path(), options);
    for (std::size_t at = 0; at < source.size();) {
        const ssize_t n = ::write(program.input(), source.data() + at, source.size() - at);
        ASSERT_GT(n, 0);
        at += static_cast<std::size_t>(n);
    }
    program.close_input();
    const ProgramRun run = program.wait();
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(dir.read("F01.F05"), reference.read("F01.F05"));
}

TEST(CommandLine, ARecordOfStandardInputIsNamedInTheDiagnostic)
{
    if (on_windows() || on_wasi()) {
        GTEST_SKIP() << "standard input is a pipe in this test";
    }
    std::vector<std::string> lines = f05_lines({{6, 1.0, -2.5, 10.0}});
    lines[4] = "     6x";
    const std::string source = join_lines(lines);
    ScratchDirectory dir;
    RunOptions options;
    options.stdin_kind = Stdin::pipe;
    options.arguments = {"-"};
    StartedProgram program(dir.path(), options);
    ASSERT_EQ(::write(program.input(), source.data(), source.size()), static_cast<ssize_t>(source.size()));
    program.close_input();
    const ProgramRun run = program.wait();
    EXPECT_EQ(run.out, "*ERR* IO-07 bad character in input field\r\n");
    EXPECT_EQ(own_lines(run.err), "crd2f01: standard input:5: columns 6-8: \"6x\" is not a number\n");
    EXPECT_EQ(run.exit_code, 1);
}

} // namespace
} // namespace crd2f01::testing
