// Preloaded into crd2f01 by the fault tests: malloc fails for the sizes
// listed in CRD2F01_TEST_FAILING_SIZES (comma separated), as if memory had
// run out for exactly those buffers.
#include <cstddef>
#include <cstdlib>
#include <cstring>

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

} // namespace

extern "C" void* malloc(std::size_t size)
{
    return fails(size) ? nullptr : __libc_malloc(size);
}
