// Running the built crd2f01 in a scratch directory, for end-to-end tests.
#pragma once

#include "tests/support/scratch.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace crd2f01::testing {

struct ProgramRun {
    std::string out;    // everything written to standard output
    std::string err;    // standard error: crd2f01's lines, and what an emulator or wrapper adds
    int exit_code = -1; // -1 when killed by a signal
    int signal = 0;     // the signal that ended it, or 0
};

enum class Stdout {
    pipe,
    terminal,
    file,
    broken_pipe, // a pipe whose reader has gone before the program starts
    full,        // the device that is always full
};

enum class Stdin {
    null,     // the null device
    pipe,     // a pipe whose writing end the test holds (StartedProgram::input)
    terminal, // a terminal in its ordinary line mode, without echo, whose other side the test holds
};

struct RunOptions {
    std::vector<std::string> environment; // "NAME=value" added to the inherited environment
    std::vector<std::string> unset;       // variables removed
    std::vector<std::string> wrapper;     // command put in front, e.g. setpriv ...
    Stdout stdout_kind = Stdout::pipe;
    Stdin stdin_kind = Stdin::null;
    bool as_nobody = false;             // run under uid/gid 65534 (needs setpriv)
    bool dynamic = false;               // the dynamically linked build, for a preloaded allocator
    std::vector<int> closed_streams;    // standard streams (0, 1, 2) closed when the program starts
    std::vector<std::string> arguments; // after the program's name
};

// The lines of standard error that the program wrote itself ("crd2f01: ..."),
// without what an emulator, a sanitizer or a wrapper adds.
std::string own_lines(const std::string& err);

// The path of the crd2f01 under test (CRD2F01_TEST_PROGRAM overrides it),
// and of the same program linked dynamically.
std::string program_path();
std::string dynamic_program_path();

ProgramRun run_program(const std::filesystem::path& directory, const RunOptions& options = {});

// A program started in the background; wait() collects it.
class StartedProgram {
public:
    StartedProgram(const std::filesystem::path& directory, const RunOptions& options);
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    int pid() const { return pid_; }
    // The test's end of the program's standard input, or -1; close_input()
    // ends the input (on a terminal with its end-of-file character).
    int input() const { return input_; }
    void close_input();
    // The kernel function the process sleeps in, from /proc/PID/wchan.
    std::string waiting_in() const;
    ProgramRun wait();

private:
    int pid_ = -1;
    int read_end_ = -1;
    int error_end_ = -1; // the reading end of the child's standard error
    int input_ = -1;
    bool input_terminal_ = false;
    Stdout stdout_kind_;
    std::filesystem::path out_file_;
    bool collected_ = false;
};

// Waits for a program started with these options; one its emulator failed
// to start (wine's server now and then drops a client that starts beside
// others) is run again, alone.
ProgramRun wait_or_run_again(StartedProgram& program, const std::filesystem::path& directory,
                             const RunOptions& options);

// The platform of the program under test, from CRD2F01_TEST_TARGET: empty
// for the native build, "aarch64" or "windows" for a cross-built program
// that runs through its emulator.
std::string test_target();
inline bool on_emulator()
{
    return !test_target().empty();
}
inline bool on_windows()
{
    return test_target() == "windows";
}
// WebAssembly under WASI: no signals, user ids or file locks, and only the
// working directory within reach (cmake/wasi-run).
inline bool on_wasi()
{
    return test_target() == "wasm32";
}

// Waits until `ready` holds, looking again at once (no sleep), for at most
// `limit_seconds`; returns whether it came to hold.
bool wait_until(const std::function<bool()>& ready, double limit_seconds = 20.0);

// The descriptor the process `pid` has open on `path`, or -1.
int descriptor_of(int pid, const std::filesystem::path& path);
// Its offset in that descriptor, from /proc/PID/fdinfo; -1 when gone.
long long offset_of(int pid, int descriptor);

// True when the tests run as root (and so must drop privileges to see
// permission failures).
bool running_as_root();

} // namespace crd2f01::testing
