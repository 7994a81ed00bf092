// The floor of a whole run: reads the file F05 in one read and writes it
// to F01.F05 in one write, linked statically as crd2f01 is, so that what
// is left between the two is crd2f01's own work. bench/run times it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

int main()
{
    static char bytes[1 << 20];
    const int source = ::open("F05", O_RDONLY | O_CLOEXEC);
    const ssize_t count = source >= 0 ? ::read(source, bytes, sizeof bytes) : -1;
    const int result = ::open("F01.F05", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (count < 0 || result < 0 || ::write(result, bytes, static_cast<std::size_t>(count)) != count) {
        return 1;
    }
    return 0;
}
