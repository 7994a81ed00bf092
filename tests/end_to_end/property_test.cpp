// Hostile input: thousands of generated and mutated F05 files. Whatever the
// bytes, the run never crashes, exits with 0 exactly when it printed
// nothing, and when it prints a failure report it leaves the older
// F01.F05 byte for byte; a file it does write is a whole result file.
#include "tests/support/f05.hpp"
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <thread>

namespace crd2f01::testing {
namespace {

// Where a failing case's source is kept: the test framework's own folder
// for temporary files, one name a test process.
std::string kept_source()
{
    return ::testing::TempDir() + "crd2f01-property-failure-" + std::to_string(::getpid()) + ".F05";
}

// Differs from any table the program writes, so finding it unchanged after a run shows that the
// result file was left alone.
const std::string OLDER = "older result\r\n";

// About three bytes in four come from the alphabet and the rest may be any value. The space stands
// in it three times, so it is drawn more often than the others.
std::string random_bytes(std::mt19937_64& rng, std::size_t size)
{
    static const char alphabet[] = {'\n', '\r', '\x1A', '\0', '\t', ' ',    ' ',    ' ',
                                    'D',  'd',  'E',    'Q',  '+',  '-',    '.',    ',',
                                    '0',  '1',  '5',    '9',  'x',  '\x7F', '\x80', '\xFF'};
    std::string s(size, ' ');
    for (auto& c : s) {
        // The array is built from single characters, not a string literal, so its size is exactly
        // its 24 entries, with no terminator added.
        c = (rng() % 4 == 0) ? static_cast<char>(rng()) : alphabet[rng() % sizeof alphabet];
    }
    return s;
}

// Applies one to six edits to its own copy. An edit can empty the text, and the loop then stops,
// because a position modulo a size of zero is undefined.
std::string mutate(std::mt19937_64& rng, std::string s)
{
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < edits && !s.empty(); ++i) {
        const std::size_t at = rng() % s.size();
        switch (rng() % 6) {
        case 0:
            s[at] = random_bytes(rng, 1)[0];
            break;
        case 1:
            // Erasing stops at the end of the text, so the count may reach past it.
            s.erase(at, 1 + rng() % 30);
            break;
        case 2:
            s.insert(at, random_bytes(rng, 1 + rng() % 10));
            break;
        case 3:
            s.resize(at);
            break; // truncation
        case 4:
            s.insert(at, std::string(1000 + rng() % 1200, 'x'));
            break; // a very long line
        case 5:
            s.insert(at, "\r");
            break;
        }
    }
    return s;
}

std::string generate(std::mt19937_64& rng, int i)
{
    std::vector<TestAtom> atoms;
    const int n = static_cast<int>(rng() % 20);
    for (int k = 0; k < n; ++k) {
        atoms.push_back(
            {static_cast<int>(rng() % 120) - 10, (static_cast<double>(rng() % 200000) - 1e5) / 7.0,
             static_cast<double>(rng() % 1000) * 1e-3, -static_cast<double>(rng() % 3000), 1 + k});
    }
    const std::string valid = f05(atoms);
    switch (i % 4) {
    case 0:
        return random_bytes(rng, rng() % 3000);
    case 1:
        return mutate(rng, valid);
    case 2:
        return mutate(rng, mutate(rng, valid));
    default:
        // A file cut anywhere, or a whole one with any bytes after its
        // block, which are never read.
        return rng() % 2 == 0 ? valid.substr(0, rng() % (valid.size() + 1))
                              : valid + random_bytes(rng, rng() % 300);
    }
}

// A well-formed result: the table header, rows of 40 columns, the template.
bool whole_result(const std::string& text)
{
    const std::string header = "| Z ||NEQ||   X    ||   Y    ||   Z    |\r\n";
    const std::string tail = result_file({}).substr(header.size());
    // The size test must come before the comparison: with a shorter text the unsigned subtraction
    // would wrap around.
    if (text.rfind(header, 0) != 0 || text.size() < header.size() + tail.size() ||
        text.compare(text.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    // This counts bytes, not rows: 40 columns and the two line-end bytes make 42, so two atoms
    // give 84.
    const std::size_t rows = text.size() - header.size() - tail.size();
    return rows % 42 == 0;
}

TEST(Property, HostileSourcesNeverCrashOrCorrupt)
{
    // Fewer under an emulator, where each run costs far more.
    const int RUNS = on_windows() ? 150 : (on_emulator() ? 600 : 3000);
    constexpr int THREADS = 8;
    std::vector<std::thread> workers;
    // Each thread writes only its own slot, and the slots are read after the joins, so no lock is
    // needed.
    std::vector<std::string> problems(THREADS);
    std::vector<int> completed(THREADS, 0);
    std::vector<int> reported(THREADS, 0);
    for (int t = 0; t < THREADS; ++t) {
        workers.emplace_back([t, RUNS, &problems, &completed, &reported] {
            // A fixed seed for each thread repeats the same cases on every run with the same
            // count. A case also depends on the thread's earlier draws, so its number alone cannot
            // rebuild it.
            std::mt19937_64 rng(1000 + t);
            // Thread 3 takes cases 3, 11, 19 and so on, and stops at its first problem. As 8 is a
            // multiple of 4, a thread stays with one kind of source.
            for (int i = t; i < RUNS && problems[t].empty(); i += THREADS) {
                const std::string source = generate(rng, i);
                ScratchDirectory dir;
                dir.write("F05", source);
                dir.write("F01.F05", OLDER);
                const ProgramRun run = run_program(dir.path());
                const std::string left = dir.read("F01.F05");
                completed[t] += run.exit_code == 0 ? 1 : 0;
                reported[t] += run.out.find("*ERR*") != std::string::npos ? 1 : 0;
                std::string problem;
                if (run.signal != 0) {
                    // The checks go from the gravest down, and only the first that fails is told.
                    problem = "killed by signal " + std::to_string(run.signal);
                } else if ((run.exit_code == 0) != run.out.empty() ||
                           (run.exit_code != 0 && run.exit_code != 1)) {
                    problem = "exit " + std::to_string(run.exit_code) + " with output \"" + run.out + "\"" +
                              (run.err.empty() ? "" : " and standard error \"" + run.err + "\"");
                } else if (run.out.find("*ERR*") != std::string::npos && left != OLDER) {
                    // A run may exit with 1 without this mark and still write a table, so only a
                    // marked report demands the older file.
                    problem = "a report, but F01.F05 changed";
                } else if (left != OLDER && !whole_result(left)) {
                    problem = "F01.F05 is not a whole result";
                }
                if (!problem.empty()) {
                    problems[t] = "case " + std::to_string(i) + ": " + problem;
                    write_file(kept_source(), source);
                }
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    for (const auto& p : problems) {
        EXPECT_EQ(p, "") << "(source kept in " << kept_source() << ")";
    }
    // The generator reaches both complete conversions and failure reports.
    int complete_runs = 0;
    int report_runs = 0;
    for (int t = 0; t < THREADS; ++t) {
        complete_runs += completed[t];
        report_runs += reported[t];
    }
    // Guards against a generator whose sources all end the same way: 3000 runs need more than 150
    // complete ones and more than 60 reports.
    EXPECT_GT(complete_runs, RUNS / 20);
    EXPECT_GT(report_runs, RUNS / 50);
    std::printf("%d complete runs, %d with a failure report\n", complete_runs, report_runs);
}

} // namespace
} // namespace crd2f01::testing
