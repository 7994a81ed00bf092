#include "crd2f01/library/convert_many.hpp"

#include <algorithm>
// WASI's C++ library has neither threads nor exceptions: there a batch runs
// on the calling thread alone.
#ifndef __wasi__
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#endif

namespace crd2f01 {
#ifndef __wasi__
namespace {

// Free room made ahead on a worker's heap for the results it keeps. glibc
// grows the heap of every thread but the first a page at a time as its
// chunks are kept, each step an mprotect under the process's memory-map
// lock, for which eight threads then queue (a step every eight water
// results). A block allocated and freed at once leaves its room as the
// heap's free top, from which the next results are carved: a step of the
// block's size. The block stays under glibc's mmap threshold (128 KiB
// unless the program lowers it), so that it comes from the heap and not
// from a mapping of its own. With any other allocator it is one allocation
// and free per half a block of results, and nothing else.
class HeapRoom {
public:
    void kept(const Conversion& conversion)
    {
        const std::size_t bytes =
            held(conversion.result) + held(conversion.console) + held(conversion.diagnostics);
        if (bytes < left_) {
            left_ -= bytes;
            return;
        }
        // Called as functions: a new-expression and its delete may be elided.
        ::operator delete(::operator new(BLOCK, std::nothrow));
        left_ = BLOCK / 2; // the other half for what a run allocates and frees
    }

private:
    static constexpr std::size_t BLOCK = 120 * 1024;
    // What a string's bytes take on the heap: nothing while they fit in it.
    static std::size_t held(const std::string& text)
    {
        return text.capacity() <= std::string().capacity() ? 0 : text.capacity() + 1 + 2 * sizeof(void*);
    }
    std::size_t left_ = 0;
};

// A batch on several threads. The calling thread builds the results'
// vector while the others convert the first sources (its pages are new
// memory, about 8 ms for 200 000 results, which would otherwise hold every
// thread up): what a worker converts before it stands waits beside it.
class Batch {
public:
    Batch(std::span<const std::string_view> sources, std::size_t workers,
          const std::function<void()>& meanwhile)
        : sources_(sources), meanwhile_(meanwhile), workers_(workers),
          // Each worker takes the next few sources not yet taken: molecules
          // of very different sizes still keep every thread busy to the end,
          // and a run of neighbours each (not one source at a time) keeps the
          // threads from contending for the counter and for the cache lines
          // of neighbouring results, which held 8 threads to 3 times one.
          run_(std::clamp<std::size_t>(sources.size() / (workers * 16), 1, 16))
    {
    }

    std::vector<Conversion> convert_all()
    {
        { // the pool joins at the end of this block
            std::vector<std::jthread> pool;
            try {
                pool.reserve(workers_ - 1);
                for (std::size_t k = 1; k < workers_; ++k) {
                    pool.emplace_back([this] { work(); });
                }
            } catch (const std::system_error&) {
                // No more threads: those started and this one convert the rest.
            } catch (...) {
                fail();
            }
            try {
                results_.resize(sources_.size());
            } catch (...) {
                fail();
            }
            ready_.store(true, std::memory_order_release);
            ready_.notify_all();
            if (meanwhile_) {
                try {
                    meanwhile_();
                } catch (...) {
                    fail();
                }
            }
            work(); // the calling thread is one of them
        }
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        return std::move(results_);
    }

private:
    struct Early {
        std::size_t source;
        Conversion conversion;
    };

    void work()
    {
        HeapRoom room;
        std::vector<Early> early; // converted before the results' vector stood
        try {
            for (std::size_t first = next_.fetch_add(run_); first < sources_.size();
                 first = next_.fetch_add(run_)) {
                const bool ready = ready_.load(std::memory_order_acquire);
                if (ready && failed_.load(std::memory_order_relaxed)) {
                    break; // the vector may not stand
                }
                if (ready && !early.empty()) {
                    place(early);
                }
                for (std::size_t k = first; k < std::min(first + run_, sources_.size()); ++k) {
                    if (ready) {
                        results_[k] = convert(sources_[k]);
                        room.kept(results_[k]);
                    } else {
                        early.push_back({k, convert(sources_[k])});
                        room.kept(early.back().conversion);
                    }
                }
            }
        } catch (...) {
            fail();
        }
        ready_.wait(false, std::memory_order_acquire);
        place(early);
    }

    void place(std::vector<Early>& early)
    {
        if (!failed_.load(std::memory_order_acquire)) { // else the vector may not stand
            for (Early& converted : early) {
                results_[converted.source] = std::move(converted.conversion);
            }
        }
        early = {};
    }

    // std::bad_alloc here, thrown again on the calling thread.
    void fail()
    {
        next_ = sources_.size();
        const std::lock_guard<std::mutex> held(failure_held_);
        if (!failure_) {
            failure_ = std::current_exception();
        }
        failed_.store(true, std::memory_order_release);
    }

    std::span<const std::string_view> sources_;
    const std::function<void()>& meanwhile_;
    std::size_t workers_;
    std::size_t run_;
    std::vector<Conversion> results_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> ready_{false};
    std::atomic<bool> failed_{false};
    std::exception_ptr failure_;
    std::mutex failure_held_;
};

} // namespace
#endif

std::vector<Conversion> convert_many(std::span<const std::string_view> sources, unsigned threads)
{
    return library::convert_many(sources, threads, {});
}

std::vector<Conversion> library::convert_many(std::span<const std::string_view> sources,
                                              [[maybe_unused]] unsigned threads,
                                              const std::function<void()>& meanwhile)
{
#ifndef __wasi__
    if (threads == 0) {
        threads = std::max(1U, std::thread::hardware_concurrency());
    }
    const std::size_t workers = std::min<std::size_t>(threads, sources.size());
    if (workers > 1) {
        return Batch(sources, workers, meanwhile).convert_all();
    }
#endif
    if (meanwhile) {
        meanwhile();
    }
    std::vector<Conversion> results(sources.size());
    std::transform(sources.begin(), sources.end(), results.begin(), convert);
    return results;
}

} // namespace crd2f01
