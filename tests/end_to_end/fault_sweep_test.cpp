// A fault in every system call the run makes on its files, one at a time:
// for each kind (the existence test and the probe of the file's kind, the
// writability test, open, read, seek, the lock, cut, write and close) and each
// call of that kind from the first that names F05 on, strace makes that
// call fail with EIO. Each run must say what happened once, exit with
// status 1, leave F05 as it was and F01.F05 either as the older file or
// holding only this run's records.
#include "tests/support/f05.hpp"
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sstream>

namespace crd2f01::testing {
namespace {

const std::string OLDER(3000, 'o');
const std::vector<std::string> KINDS = {"faccessat2", "openat",    "newfstatat", "read", "lseek",
                                        "flock",      "ftruncate", "write",      "close"};

std::string joined(const std::vector<std::string>& kinds)
{
    std::string text;
    for (const std::string& kind : kinds) {
        text += (text.empty() ? "" : ",") + kind;
    }
    return text;
}

bool strace_available()
{
    return std::system("strace -V >/dev/null 2>&1") == 0;
}

// The index (from 1) within its kind of every call the program itself makes,
// from the first that names F05 on, as strace counts them.
std::map<std::string, int> calls_of_the_run(const ScratchDirectory& dir)
{
    RunOptions options;
    const std::string log = (dir / "trace.log").string();
    options.wrapper = {"strace", "-o", log, "-e", "trace=" + joined(KINDS)};
    run_program(dir.path(), options);
    std::map<std::string, int> seen;
    std::map<std::string, int> first_of_run;
    std::istringstream lines(read_file(log));
    std::string line;
    bool in_run = false;
    while (std::getline(lines, line)) {
        const std::string kind = line.substr(0, line.find('('));
        if (kind.empty() || kind.find(' ') != std::string::npos || kind.find('+') != std::string::npos) {
            continue;
        }
        ++seen[kind];
        if (!in_run && line.find("\"F05\"") != std::string::npos) {
            in_run = true;
        }
        if (in_run && first_of_run.count(kind) == 0) {
            first_of_run[kind] = seen[kind];
        }
    }
    std::filesystem::remove(log);
    std::map<std::string, int> last;
    for (const auto& [kind, first] : first_of_run) {
        last[kind + ":first"] = first;
        last[kind + ":last"] = seen[kind];
    }
    return last;
}

bool is_message(const std::string& line)
{
    return line == "*** Read Error ***" || line == "*** Data Not Found ***" ||
           line == "*** Too Many Atoms ***";
}

// Why the sweep cannot run here, or nullptr.
const char* sweep_cannot_run()
{
    if (on_emulator()) {
        return "strace would see the emulator's own system calls";
    }
#ifdef CRD2F01_SANITIZED
    return "the sanitizers' runtime makes file system calls of its own, which the sweep would fail";
#endif
    return nullptr;
}

// A source of 450 atoms, whose result takes more than one block.
std::string sweep_source()
{
    std::vector<TestAtom> atoms;
    for (int i = 0; i < 450; ++i) {
        atoms.push_back({6, i * 0.5, -i * 0.25, 1.0, i + 1});
    }
    return f05(atoms);
}

// A run on the source with an older result, strace injecting `what` (an
// error, a signal) at the n-th call of `kind`; the files afterwards.
struct InjectedRun {
    ProgramRun run;
    std::string f05;
    std::string f01;
};
InjectedRun run_injected(const std::string& source, const std::string& kind, const std::string& what, int n)
{
    ScratchDirectory dir;
    dir.write("F05", source);
    dir.write("F01.F05", OLDER);
    RunOptions options;
    options.wrapper = {"strace",
                       "-o",
                       "/dev/null",
                       "-e",
                       "trace=" + kind,
                       "-e",
                       "inject=" + kind + ":" + what + ":when=" + std::to_string(n)};
    ProgramRun run = run_program(dir.path(), options);
    return {std::move(run), dir.read("F05"), dir.read("F01.F05")};
}

// The run that the sweeps break: its source, its complete result and the
// numbers of the calls of each kind that it makes.
struct Reference {
    std::string source;
    std::string complete;
    std::map<std::string, int> calls;
};

Reference reference_run()
{
    Reference r;
    r.source = sweep_source();
    ScratchDirectory reference;
    reference.write("F05", r.source);
    run_program(reference.path());
    r.complete = reference.read("F01.F05");
    r.calls = calls_of_the_run(reference);
    return r;
}

TEST(FaultSweep, EveryFailingCallIsReportedAndNeverCorruptsTheResult)
{
    if (const char* why = sweep_cannot_run()) {
        GTEST_SKIP() << why;
    }
    ASSERT_TRUE(strace_available()) << "strace is needed for the fault sweep (Debian package strace)";
    const auto [source, complete, calls] = reference_run();
    ASSERT_GT(complete.size(), 16384u);

    int runs = 0;
    for (const std::string& kind : KINDS) {
        ASSERT_TRUE(calls.count(kind + ":first")) << kind << " never called";
        for (int n = calls.at(kind + ":first"); n <= calls.at(kind + ":last"); ++n) {
            const InjectedRun injected = run_injected(source, kind, "error=EIO", n);
            const ProgramRun& run = injected.run;
            ++runs;
            const std::string where = kind + " call " + std::to_string(n);
            EXPECT_EQ(run.signal, 0) << where;
            EXPECT_EQ(run.exit_code, 1) << where << ": " << run.out;
            // Conversion messages, then at most one report, which ends the output.
            std::istringstream lines(run.out);
            std::string line;
            int reports = 0;
            int count = 0;
            while (std::getline(lines, line)) {
                ++count;
                ASSERT_FALSE(line.empty() || line.back() != '\r') << where << ": " << run.out;
                line.pop_back();
                if (line.rfind("*ERR* ", 0) == 0) {
                    ++reports;
                    EXPECT_EQ(line.find("I/O error") != std::string::npos ||
                                  line.find("end of file") != std::string::npos,
                              true)
                        << where << ": " << line;
                } else {
                    EXPECT_TRUE(is_message(line) && reports == 0) << where << ": " << run.out;
                }
            }
            EXPECT_GE(count, 1) << where;
            EXPECT_LE(reports, 1) << where;
            EXPECT_EQ(injected.f05, source) << where;
            const std::string& left = injected.f01;
            EXPECT_TRUE(left == OLDER || complete.compare(0, left.size(), left) == 0)
                << where << ": F01.F05 holds " << left.size()
                << " bytes that are neither the older file nor this run's";
        }
    }
    // The sweep reached several reads and writes, not only the first ones.
    EXPECT_GE(calls.at("read:last") - calls.at("read:first"), 3);
    EXPECT_GE(calls.at("write:last") - calls.at("write:first"), 1);
    EXPECT_GT(runs, 0);
}

// Ctrl-C right after the lock and after each write: the run reports KO-05
// and ends by the signal; an older result stays whole until the cut, and
// afterwards the file holds only this run's records.
TEST(FaultSweep, AnInterruptAfterTheLockOrAnyWriteEndsTheRunCleanly)
{
    if (const char* why = sweep_cannot_run()) {
        GTEST_SKIP() << why;
    }
    ASSERT_TRUE(strace_available()) << "strace is needed for the fault sweep (Debian package strace)";
    const auto [source, complete, calls] = reference_run();
    for (const std::string kind : {"flock", "write"}) {
        for (int n = calls.at(kind + ":first"); n <= calls.at(kind + ":last"); ++n) {
            const InjectedRun injected = run_injected(source, kind, "signal=INT", n);
            const ProgramRun& run = injected.run;
            const std::string where = "SIGINT after " + kind + " call " + std::to_string(n);
            EXPECT_EQ(run.signal, SIGINT) << where;
            EXPECT_EQ(run.out, "*ERR* KO-05 program interrupted from keyboard\r\n") << where;
            EXPECT_EQ(injected.f05, source) << where;
            const std::string& left = injected.f01;
            if (kind == "flock") {
                EXPECT_EQ(left, OLDER) << where << ": the older result was cut";
            } else {
                EXPECT_TRUE(left.size() <= complete.size() && complete.compare(0, left.size(), left) == 0)
                    << where << ": F01.F05 holds " << left.size()
                    << " bytes that are not the start of this run's";
            }
        }
    }
}

} // namespace
} // namespace crd2f01::testing
