// Runs a command and prints the peak resident memory, in KiB, of that
// command's own process image: its VmHWM, read from /proc when the kernel
// stops the process at its exit. (wait4's ru_maxrss would also count the
// pages the child held before its exec.) bench/run calls it.
//
//   peak_memory [--stdout FILE] COMMAND [ARGUMENT...]
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long high_water_mark_kib(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* status = std::fopen(path.c_str(), "r");
    if (status == nullptr) {
        return -1;
    }
    long kib = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) {
            break;
        }
    }
    std::fclose(status);
    return kib;
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    const char* out = nullptr;
    if (argc > 3 && std::strcmp(argv[1], "--stdout") == 0) {
        out = argv[2];
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: peak_memory [--stdout FILE] COMMAND [ARGUMENT...]\n");
        return 2;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (out != nullptr) {
            const int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0666);
            dup2(fd, STDOUT_FILENO);
        }
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        execvp(argv[first], argv + first);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0); // stopped before its exec
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC);
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    long kib = -1;
    for (;;) {
        if (waitpid(pid, &status, 0) < 0 || WIFEXITED(status) || WIFSIGNALED(status)) {
            break;
        }
        int deliver = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            kib = high_water_mark_kib(pid); // the image is still there
        } else if (status >> 8 != (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
            deliver = WSTOPSIG(status); // a signal of the program's own
        }
        ptrace(PTRACE_CONT, pid, nullptr, deliver);
    }
    std::printf("%ld\n", kib);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
