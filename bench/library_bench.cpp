// library_bench F05 [COUNT [THREADS]]: converts the file COUNT times in
// this one process with crd2f01::convert() and prints the molecules per
// second; with THREADS, in one crd2f01::convert_many() batch on that many.
// library_bench --write F05 [COUNT]: write_f05() of the file's molecule
// against convert() of the file, in rounds of COUNT calls of each in turn,
// and the medians of the rounds.
#include "crd2f01/crd2f01.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The steady clock never goes back, so a change of the system's time cannot distort a measurement.
double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int write_against_convert(const std::string& f05, long count)
{
    // Read once, before any clock starts: the write rounds time the writing alone, while convert()
    // gets the whole text each time.
    const crd2f01::Read read = crd2f01::read_f05(f05);
    if (!read.succeeded()) {
        std::fputs(read.error.c_str(), stderr);
        return 1;
    }
    // An odd number, so that the median is one measured round: the element at index 10 of 21 in
    // sorted order.
    constexpr int ROUNDS = 21;
    std::vector<double> write;
    std::vector<double> convert;
    std::vector<double> ratio;
    std::size_t bytes = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < count; ++i) {
            // The sizes are summed and printed at the end, so the results of the calls are used.
            bytes += crd2f01::write_f05(read.molecule).bytes.size();
        }
        write.push_back(seconds_since(start) / static_cast<double>(count));
        start = std::chrono::steady_clock::now();
        for (long i = 0; i < count; ++i) {
            bytes += crd2f01::convert(f05).result.size();
        }
        convert.push_back(seconds_since(start) / static_cast<double>(count));
        // Both times come from the same round, so a slow spell of the machine that lasts through
        // the round weighs on both. The median of these ratios can differ from the ratio of the
        // two medians; both are printed.
        ratio.push_back(write.back() / convert.back());
    }
    // The vector is taken by value because nth_element reorders it, and the caller's rounds should
    // keep their order.
    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    std::printf("%zu atoms: write_f05 %.1f us, convert %.1f us: %.2f x (round by round %.2f x; medians of "
                "%d rounds of %ld calls each, in turn; %zu bytes)\n",
                read.molecule.numbers.size(), median(write) * 1e6, median(convert) * 1e6,
                median(write) / median(convert), median(ratio), ROUNDS, count, bytes);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The option counts only when a file name follows it.
    if (argc > 2 && std::string_view(argv[1]) == "--write") {
        std::ifstream file(argv[2], std::ios::binary);
        // The empty braces are the end-of-stream iterator, so the string takes the file's bytes up
        // to its end.
        return write_against_convert({std::istreambuf_iterator<char>(file), {}},
                                     argc > 3 ? std::atol(argv[3]) : 200);
    }
    if (argc < 2) {
        std::fputs("usage: library_bench F05 [COUNT [THREADS]]\n", stderr);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string f05{std::istreambuf_iterator<char>(file), {}};
    const long count = argc > 2 ? std::atol(argv[2]) : 20000;
    std::size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    std::vector<crd2f01::Conversion> runs; // freed after the clock stops
    if (argc > 3) {
        // Every entry is a view of the one string, so the text is not copied; f05 has to outlive
        // the batch.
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
    // The test of argc keeps this loop from running after a batch. Each result is freed within its
    // iteration, so here the freeing is part of the measured time.
    for (long i = 0; i < count && argc <= 3; ++i) {
        const crd2f01::Conversion run = crd2f01::convert(f05);
        if (run.status != 0) {
            std::fputs(run.diagnostics.c_str(), stderr);
            return 1;
        }
        bytes += run.result.size();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.0f molecules per second (%ld in %.4f s, %zu bytes of results)\n",
                static_cast<double>(count) / elapsed.count(), count, elapsed.count(), bytes);
    return 0;
}
