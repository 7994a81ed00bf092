#include "tests/support/program.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace crd2f01::testing {

std::string program_path()
{
    const char* chosen = std::getenv("CRD2F01_TEST_PROGRAM");
    return chosen != nullptr ? chosen : CRD2F01_PROGRAM;
}

std::string dynamic_program_path()
{
    return CRD2F01_DYNAMIC_PROGRAM;
}

std::string test_target()
{
    const char* target = std::getenv("CRD2F01_TEST_TARGET");
    return target != nullptr ? target : "";
}

bool running_as_root()
{
    return ::geteuid() == 0;
}

namespace {

std::vector<std::string> build_environment(const RunOptions& options)
{
    std::vector<std::string> result;
    auto removed = [&](const std::string& entry) {
        const std::string name = entry.substr(0, entry.find('='));
        for (const auto& u : options.unset) {
            if (u == name) {
                return true;
            }
        }
        for (const auto& e : options.environment) {
            if (e.substr(0, e.find('=')) == name) {
                return true;
            }
        }
        return false;
    };
    for (char** e = environ; *e != nullptr; ++e) {
        if (!removed(*e)) {
            result.emplace_back(*e);
        }
    }
    // The program honours F05 and F01.F05 in any case: keep stray ones out.
    std::vector<std::string> clean;
    for (auto& entry : result) {
        std::string name = entry.substr(0, entry.find('='));
        for (auto& c : name) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        if (name != "F05" && name != "F01.F05") {
            clean.push_back(entry);
        }
    }
    for (const auto& e : options.environment) {
        clean.push_back(e);
    }
#ifdef CRD2F01_SANITIZED
    // A preloaded allocator comes before the sanitizer's runtime, and leak
    // checking cannot work under strace; the unit tests check for leaks.
    clean.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0");
#endif
    return clean;
}

enum class Taken { some, none_yet, ended };

// Appends one read's worth from fd: `none_yet` when a non-blocking fd has
// nothing now, `ended` at its end (or EIO when a terminal's other side
// closed).
Taken read_some(int fd, std::string& into)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            return Taken::some;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n < 0 && errno == EAGAIN ? Taken::none_yet : Taken::ended;
    }
}

// Collects the child: standard output (when out_fd >= 0) to its end and
// standard error alongside, so that neither pipe can fill and stop it,
// then the exit status. Standard error is not read to its end, since a
// daemon the child starts (wineserver) may keep it open for long after.
int collect(pid_t pid, int out_fd, std::string& out, int err_fd, std::string& err)
{
    ::fcntl(err_fd, F_SETFL, ::fcntl(err_fd, F_GETFL) | O_NONBLOCK);
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    int status = 0;
    for (;;) {
        if (fds[0].fd < 0) {
            const pid_t ended = ::waitpid(pid, &status, WNOHANG);
            if (ended == pid || (ended < 0 && errno != EINTR)) {
                while (fds[1].fd >= 0 && read_some(err_fd, err) == Taken::some) {
                }
                return status;
            }
        }
        if (::poll(fds, 2, fds[0].fd < 0 ? 5 : -1) < 0) {
            continue; // EINTR
        }
        if (fds[0].fd >= 0 && fds[0].revents != 0 && read_some(out_fd, out) == Taken::ended) {
            fds[0].fd = -1;
        }
        if (fds[1].fd >= 0 && fds[1].revents != 0 && read_some(err_fd, err) == Taken::ended) {
            fds[1].fd = -1;
        }
    }
}

// An emulator that fails before the program starts (wine cannot always
// map its fixed addresses beside a randomised layout) exits non-zero
// having said so on standard error and written nothing else. crd2f01
// itself never writes to standard error and never exits 1 silently.
bool emulator_failed_to_start(const ProgramRun& run)
{
    return on_emulator() && run.signal == 0 && run.exit_code != 0 && run.out.empty() && !run.err.empty();
}

} // namespace

StartedProgram::StartedProgram(const std::filesystem::path& directory, const RunOptions& options)
    : stdout_kind_(options.stdout_kind), out_file_(directory / ".stdout")
{
    std::vector<std::string> argv = options.wrapper;
    if (options.as_nobody) {
        const std::vector<std::string> drop = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        argv.insert(argv.begin(), drop.begin(), drop.end());
    }
    // CRD2F01_TEST_WRAPPER (blank separated) goes right before the program,
    // for instance to run every program under valgrind.
    if (const char* wrapper = std::getenv("CRD2F01_TEST_WRAPPER")) {
        std::istringstream words(wrapper);
        for (std::string word; words >> word;) {
            argv.push_back(word);
        }
    }
    argv.push_back(options.dynamic ? dynamic_program_path() : program_path());
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    const std::vector<std::string> environment = build_environment(options);

    int write_end = -1;
    if (options.stdout_kind == Stdout::terminal) {
        termios settings{};
        ::cfmakeraw(&settings);
        if (::openpty(&read_end_, &write_end, nullptr, &settings, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
    } else if (options.stdout_kind == Stdout::pipe) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        read_end_ = fds[0];
        write_end = fds[1];
    } else if (options.stdout_kind == Stdout::broken_pipe) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        ::close(fds[0]);
        write_end = fds[1];
    } else if (options.stdout_kind == Stdout::full) {
        write_end = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    } else {
        write_end = ::open(out_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    int read_input = -1;
    if (options.stdin_kind == Stdin::pipe) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        read_input = fds[0];
        input_ = fds[1];
    } else if (options.stdin_kind == Stdin::terminal) {
        if (::openpty(&input_, &read_input, nullptr, nullptr, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        termios settings{};
        ::tcgetattr(read_input, &settings);
        settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(read_input, TCSANOW, &settings);
        input_terminal_ = true;
    }
    int error_fds[2];
    if (::pipe2(error_fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    error_end_ = error_fds[0];

    // Everything the child needs is made before the fork: between fork and
    // exec a child of a threaded process may not allocate.
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const auto& e : environment) {
        env.push_back(const_cast<char*>(e.c_str()));
    }
    env.push_back(nullptr);

    const std::vector<int> closed = options.closed_streams;
    pid_ = ::fork();
    if (pid_ == 0) {
        if (::chdir(directory.c_str()) != 0) {
            ::_exit(126);
        }
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(read_input >= 0 ? read_input : null, STDIN_FILENO);
        ::dup2(write_end, STDOUT_FILENO);
        ::dup2(error_fds[1], STDERR_FILENO);
        for (const int fd : closed) {
            ::close(fd);
        }
        // Nothing the test runner holds open may reach the program: the
        // descriptor-limit tests count on descriptors 0 to 2 alone.
        ::close_range(3, ~0U, 0);
        // The default actions, as a user's shell leaves them, whatever the
        // test runner changed.
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) {
            ::signal(signal, SIG_DFL);
        }
        ::execvpe(args[0], args.data(), env.data());
        ::_exit(127);
    }
    ::close(write_end);
    ::close(error_fds[1]);
    if (read_input >= 0) {
        ::close(read_input);
    }
}

void StartedProgram::close_input()
{
    if (input_ < 0) {
        return;
    }
    if (input_terminal_) {
        // The end-of-file character at the start of a line; the terminal
        // stays until the program has read it.
        const char eof = '\x04';
        if (::write(input_, &eof, 1) != 1) {
            throw std::runtime_error("write to the terminal failed");
        }
        return;
    }
    ::close(input_);
    input_ = -1;
}

StartedProgram::~StartedProgram()
{
    if (!collected_) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

std::string StartedProgram::waiting_in() const
{
    return read_file("/proc/" + std::to_string(pid_) + "/wchan");
}

ProgramRun StartedProgram::wait()
{
    collected_ = true;
    ProgramRun run;
    const int status = collect(pid_, read_end_, run.out, error_end_, run.err);
    for (int* fd : {&read_end_, &error_end_, &input_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    if (stdout_kind_ == Stdout::file) {
        run.out = read_file(out_file_);
        std::filesystem::remove(out_file_);
    }
    if (WIFEXITED(status)) {
        run.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    // What a wrapper (valgrind, strace, an emulator) says stays in the log.
    std::fputs(run.err.c_str(), stderr);
    return run;
}

std::string own_lines(const std::string& err)
{
    std::string own;
    std::size_t start = 0;
    while (start < err.size()) {
        const std::size_t end = err.find('\n', start);
        const std::size_t next = end == std::string::npos ? err.size() : end + 1;
        if (err.compare(start, 9, "crd2f01: ") == 0) {
            own += err.substr(start, next - start);
        }
        start = next;
    }
    return own;
}

bool wait_until(const std::function<bool()>& ready, double limit_seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_seconds);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

int descriptor_of(int pid, const std::filesystem::path& path)
{
    std::error_code error;
    const auto wanted = std::filesystem::canonical(path, error);
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        std::error_code link_error;
        if (std::filesystem::read_symlink(entry.path(), link_error) == wanted && !link_error) {
            return std::stoi(entry.path().filename().string());
        }
    }
    return -1;
}

long long offset_of(int pid, int descriptor)
{
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(descriptor)).c_str(),
                          O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    char text[256];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) {
        return -1;
    }
    text[n] = '\0';
    long long offset = -1;
    return std::sscanf(text, "pos: %lld", &offset) == 1 ? offset : -1;
}

ProgramRun wait_or_run_again(StartedProgram& program, const std::filesystem::path& directory,
                             const RunOptions& options)
{
    // The emulator's failure comes before the program touches the
    // directory, so running once more sees the same files.
    constexpr int ATTEMPTS = 3;
    ProgramRun run = program.wait();
    for (int attempt = 2; attempt <= ATTEMPTS && emulator_failed_to_start(run); ++attempt) {
        std::fprintf(stderr, "the emulator failed to start the program; running it again\n");
        StartedProgram again(directory, options);
        run = again.wait();
    }
    return run;
}

ProgramRun run_program(const std::filesystem::path& directory, const RunOptions& options)
{
    StartedProgram program(directory, options);
    return wait_or_run_again(program, directory, options);
}

} // namespace crd2f01::testing
