// Preloaded into crd2f01 by the fault tests: malloc fails for the sizes
// listed in CRD2F01_TEST_FAILING_SIZES (comma separated), as if memory had
// run out for exactly those buffers. Every other request goes on to the
// next malloc (the C library's, or a sanitizer's).
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

extern "C" void* __libc_malloc(std::size_t size);

namespace {

bool fails(std::size_t size)
{
    const char* list = std::getenv("CRD2F01_TEST_FAILING_SIZES");
    if (list == nullptr) {
        return false;
    }
    while (*list != '\0') {
        char* end = nullptr;
        const unsigned long n = std::strtoul(list, &end, 10);
        if (end == list) {
            return false;
        }
        if (n == size) {
            return true;
        }
        list = *end == ',' ? end + 1 : end;
    }
    return false;
}

using Malloc = void* (*)(std::size_t);

Malloc next_malloc()
{
    static Malloc next = nullptr;
    static bool looking = false;
    if (next == nullptr && !looking) {
        looking = true; // dlsym may allocate: serve that from the C library
        next = reinterpret_cast<Malloc>(dlsym(RTLD_NEXT, "malloc"));
        looking = false;
    }
    return next;
}

} // namespace

extern "C" void* malloc(std::size_t size)
{
    if (fails(size)) {
        return nullptr;
    }
    const Malloc next = next_malloc();
    return next != nullptr ? next(size) : __libc_malloc(size);
}
