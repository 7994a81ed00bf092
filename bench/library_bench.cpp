// library_bench F05 [COUNT [THREADS]]: converts the file COUNT times in
// this one process with crd2f01::convert() and prints the molecules per
// second; with THREADS, in one crd2f01::convert_many() batch on that many.
#include "crd2f01/crd2f01.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: library_bench F05 [COUNT]\n", stderr);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string f05{std::istreambuf_iterator<char>(file), {}};
    const long count = argc > 2 ? std::atol(argv[2]) : 20000;
    std::size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    std::vector<crd2f01::Conversion> runs; // freed after the clock stops
    if (argc > 3) {
        const std::vector<std::string_view> batch(static_cast<std::size_t>(count), f05);
        runs = crd2f01::convert_many(batch, static_cast<unsigned>(std::atoi(argv[3])));
        for (const crd2f01::Conversion& run : runs) {
            if (run.status != 0) {
                std::fputs(run.diagnostics.c_str(), stderr);
                return 1;
            }
            bytes += run.result.size();
        }
    }
    for (long i = 0; i < count && argc <= 3; ++i) {
        const crd2f01::Conversion run = crd2f01::convert(f05);
        if (run.status != 0) {
            std::fputs(run.diagnostics.c_str(), stderr);
            return 1;
        }
        bytes += run.result.size();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.0f molecules per second (%ld in %.3f s, %zu bytes of results)\n",
                static_cast<double>(count) / elapsed.count(), count, elapsed.count(), bytes);
    return 0;
}
