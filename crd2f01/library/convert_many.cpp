#include "crd2f01/crd2f01.hpp"

#include <algorithm>
// WASI's C++ library has neither threads nor exceptions: there a batch runs
// on the calling thread alone.
#ifndef __wasi__
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#endif

namespace crd2f01 {

std::vector<Conversion> convert_many(std::span<const std::string_view> sources,
                                     [[maybe_unused]] unsigned threads)
{
    std::vector<Conversion> results(sources.size());
#ifndef __wasi__
    if (threads == 0) {
        threads = std::max(1U, std::thread::hardware_concurrency());
    }
    const std::size_t workers = std::min<std::size_t>(threads, sources.size());
    if (workers > 1) {
        // Each worker takes the next few sources not yet taken: molecules of
        // very different sizes still keep every thread busy to the end, and
        // a run of neighbours each (not one source at a time) keeps the
        // threads from contending for the counter and for the cache lines
        // of neighbouring results, which held 8 threads to 3 times one.
        const std::size_t run = std::clamp<std::size_t>(sources.size() / (workers * 16), 1, 16);
        std::atomic<std::size_t> next{0};
        std::exception_ptr failure; // std::bad_alloc in a worker, thrown again here
        std::mutex failure_held;
        const auto work = [&] {
            try {
                for (std::size_t first = next.fetch_add(run); first < sources.size();
                     first = next.fetch_add(run)) {
                    for (std::size_t k = first; k < std::min(first + run, sources.size()); ++k) {
                        results[k] = convert(sources[k]);
                    }
                }
            } catch (...) {
                next = sources.size();
                const std::lock_guard<std::mutex> held(failure_held);
                if (!failure) {
                    failure = std::current_exception();
                }
            }
        };
        { // the pool joins at the end of this block
            std::vector<std::jthread> pool;
            pool.reserve(workers - 1);
            for (std::size_t k = 1; k < workers; ++k) {
                pool.emplace_back(work);
            }
            work(); // the calling thread is one of them
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        return results;
    }
#endif
    std::transform(sources.begin(), sources.end(), results.begin(), convert);
    return results;
}

} // namespace crd2f01
