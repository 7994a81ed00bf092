// crd2f01's file operations on a 999-atom F05 without its conversion: the
// same calls in the same order (the probes of the standard streams, the
// signal actions, the opens with their tests, the source read in blocks of
// 16384 bytes and its first block again, the lock, the length under it and
// the cut of a result that is not empty, the result's first record written
// alone and the rest in blocks, the closes), so that bench/run can tell the
// conversion's share of a run from theirs. Linked statically as crd2f01 is.
// The result is the source's first 42318 bytes (the size of a 999-atom
// F01.F05), or all of a smaller source.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>

int main()
{
    constexpr std::size_t BLOCK = 16384;
    constexpr ssize_t RESULT_999 = 42318;
    constexpr ssize_t FIRST_RECORD = 42;
    static char bytes[1 << 20];
    for (int fd = 0; fd <= 2; ++fd) {
        ::fcntl(fd, F_GETFD);
    }
    struct sigaction action {};
    struct sigaction before {};
    action.sa_handler = SIG_IGN;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        ::sigaction(signal, nullptr, &before);
        ::sigaction(signal, &action, nullptr);
    }
    ::sigaction(SIGPIPE, &action, nullptr);
    ::sigaction(SIGXFSZ, &action, nullptr);
    struct stat status {};
    ::stat("F05", &status);
    const int source = ::open("F05", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    ::fstat(source, &status);
    const off_t source_size = std::min<off_t>(status.st_size, sizeof bytes);
    ::lseek(source, 0, SEEK_CUR);
    ::stat("F01.F05", &status);
    ::faccessat(AT_FDCWD, "F01.F05", W_OK, AT_EACCESS);
    const int result = ::open("F01.F05", O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    ::fstat(result, &status);
    ssize_t held = 0;
    for (ssize_t n = 0; held < source_size && (n = ::read(source, bytes + held, BLOCK)) > 0;) {
        held += n;
    }
    ::lseek(source, 0, SEEK_SET);
    if (::read(source, bytes, BLOCK) < 0) {
        return 1;
    }
    const ssize_t result_size = std::min(held, RESULT_999);
    ::flock(result, LOCK_EX);
    ::fstat(result, &status);
    if (status.st_size != 0) {
        ::ftruncate(result, 0);
    }
    ::write(result, bytes, FIRST_RECORD);
    for (ssize_t at = FIRST_RECORD; at < result_size; at += static_cast<ssize_t>(BLOCK)) {
        ::write(result, bytes + at, static_cast<std::size_t>(std::min<ssize_t>(result_size - at, BLOCK)));
    }
    ::close(result);
    ::close(source);
    _exit(0);
}
