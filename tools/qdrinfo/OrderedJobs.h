// OrderedJobs.h - runs one piece of work per item on several threads and hands the results over
// in item order, so that the output does not depend on the number of threads.
#ifndef PTIOLITE_QDRINFO_ORDEREDJOBS_H
#define PTIOLITE_QDRINFO_ORDEREDJOBS_H

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace PtIOLite::Qdrinfo {

// Calls work(i) for every i below count on `jobs` threads (at least one), and deliver(i, result)
// on the calling thread for i = 0, 1, ... in that order, as soon as each result is there. While
// it waits, tick(finished) is called on the calling thread about every `interval`, with the
// number of results finished so far. An exception from work stops the remaining work and is
// thrown again here after every thread has ended; one from deliver or tick likewise. With one
// job, or one item, the work runs on the calling thread itself, between the deliveries: a scan
// then pays no hand-over between threads per item, and tick is not needed since nothing waits.
template <typename Result, typename Work, typename Deliver, typename Tick>
void RunOrdered(std::size_t count, unsigned jobs, Work work, Deliver deliver, Tick tick,
                std::chrono::milliseconds interval) {
    if (jobs <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            deliver(i, work(i));
        return;
    }

    std::vector<std::optional<Result>> results(count);
    std::mutex mutex;
    std::condition_variable ready;
    std::size_t finished = 0;
    std::exception_ptr failure;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};

    const auto worker = [&] {
        for (std::size_t i = next++; i < count && !stop; i = next++) {
            try {
                Result result = work(i);
                std::lock_guard<std::mutex> lock(mutex);
                results[i] = std::move(result);
                ++finished;
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                stop = true;
            }
            ready.notify_one();
        }
    };

    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(jobs, count));
    std::vector<std::thread> pool;
    pool.reserve(threads);
    try {
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back(worker);

        for (std::size_t i = 0; i < count; ++i) {
            std::unique_lock<std::mutex> lock(mutex);
            while (!results[i] && !failure) {
                if (!ready.wait_for(lock, interval, [&] { return results[i] || failure; })) {
                    const std::size_t done = finished;
                    lock.unlock();
                    tick(done);
                    lock.lock();
                }
            }
            if (failure)
                break;
            Result result = std::move(*results[i]);
            results[i].reset();
            lock.unlock();
            deliver(i, std::move(result));
        }
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!failure)
            failure = std::current_exception();
        stop = true;
    }
    stop = true;  // every result was delivered, or the rest is not wanted any more
    for (std::thread& thread : pool)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace PtIOLite::Qdrinfo

#endif // PTIOLITE_QDRINFO_ORDEREDJOBS_H
