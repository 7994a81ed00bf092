// Preloaded into a program by the fault tests. It counts the allocations
// (malloc, calloc, realloc) that the program makes once its main has begun;
// the loader's and the C++ runtime's, made before, are not the program's.
// CRD2F01_TEST_FAILING_CALLS (comma separated, from 1) lists the calls that
// fail, as if memory had run out just then; every other call goes on to the
// next allocator. CRD2F01_TEST_CALL_COUNT_FILE names a file that is given
// the number of calls made when the process exits, so that a test can fail
// each of them in turn without knowing which buffer any call is for.
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
}

namespace {

using Main = int (*)(int, char**, char**);
using StartMain = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);
using Exit = void (*)(int);

bool counting = false; // from the start of main on
unsigned long calls = 0;
std::array<unsigned long, 16> failing{};
std::size_t failing_count = 0;
const char* count_file = nullptr;
Main program_main = nullptr;

void read_failing_calls()
{
    const char* list = std::getenv("CRD2F01_TEST_FAILING_CALLS");
    while (list != nullptr && *list != '\0' && failing_count < failing.size()) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(list, &end, 10);
        if (end == list) {
            break;
        }
        failing[failing_count++] = n;
        list = *end == ',' ? end + 1 : end;
    }
}

// Whether this call, the next one of the program's, is to fail.
bool this_call_fails()
{
    if (!counting) {
        return false;
    }
    ++calls;
    for (std::size_t i = 0; i < failing_count; ++i) {
        if (failing[i] == calls) {
            errno = ENOMEM;
            return true;
        }
    }
    return false;
}

// Once, whichever way the process ends: by exit (a destructor), or by
// _exit and _Exit, which run none.
void write_count()
{
    static bool written = false;
    if (count_file == nullptr || written) {
        return;
    }
    written = true;
    char text[24];
    std::size_t length = 0;
    unsigned long n = calls;
    do {
        text[length++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    for (std::size_t i = 0; i < length / 2; ++i) {
        const char c = text[i];
        text[i] = text[length - 1 - i];
        text[length - 1 - i] = c;
    }
    text[length++] = '\n';
    const int file = ::open(count_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file >= 0) {
        [[maybe_unused]] const ssize_t written_bytes = ::write(file, text, length);
        ::close(file);
    }
}

__attribute__((destructor)) void at_exit()
{
    write_count();
}

int counted_main(int argc, char** argv, char** environment)
{
    read_failing_calls();
    count_file = std::getenv("CRD2F01_TEST_CALL_COUNT_FILE");
    counting = true;
    return program_main(argc, argv, environment);
}

// dlsym may allocate: while it looks, the C library's allocator serves.
bool looking = false;
template <typename Function> Function next(const char* name)
{
    looking = true;
    Function found = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    looking = false;
    return found;
}

} // namespace

extern "C" {

int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(), void (*rtld_fini)(),
                      void* stack_end)
{
    program_main = main;
    const auto start = next<StartMain>("__libc_start_main");
    return start(counted_main, argc, argv, init, fini, rtld_fini, stack_end);
}

void* malloc(std::size_t size)
{
    if (this_call_fails()) {
        return nullptr;
    }
    using Malloc = void* (*)(std::size_t);
    static Malloc next_malloc = nullptr;
    if (next_malloc == nullptr && !looking) {
        next_malloc = next<Malloc>("malloc");
    }
    return next_malloc != nullptr ? next_malloc(size) : __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    if (this_call_fails()) {
        return nullptr;
    }
    using Calloc = void* (*)(std::size_t, std::size_t);
    static Calloc next_calloc = nullptr;
    if (next_calloc == nullptr && !looking) {
        next_calloc = next<Calloc>("calloc");
    }
    return next_calloc != nullptr ? next_calloc(count, size) : __libc_calloc(count, size);
}

void* realloc(void* memory, std::size_t size)
{
    if (this_call_fails()) {
        return nullptr;
    }
    using Realloc = void* (*)(void*, std::size_t);
    static Realloc next_realloc = nullptr;
    if (next_realloc == nullptr && !looking) {
        next_realloc = next<Realloc>("realloc");
    }
    return next_realloc != nullptr ? next_realloc(memory, size) : __libc_realloc(memory, size);
}

void _exit(int status)
{
    write_count();
    next<Exit>("_exit")(status);
    __builtin_unreachable();
}

void _Exit(int status)
{
    write_count();
    next<Exit>("_Exit")(status);
    __builtin_unreachable();
}
}
