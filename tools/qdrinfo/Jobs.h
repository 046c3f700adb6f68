// Jobs.h - how qdrinfo spreads the files over its jobs: in processes of their own where the
// system can fork, in threads elsewhere; the outcomes are delivered in the order of the files.
#ifndef PTIOLITE_QDRINFO_JOBS_H
#define PTIOLITE_QDRINFO_JOBS_H

#include "qdrinfo/OrderedJobs.h"
#if QDRINFO_PROCESS_JOBS
#include "qdrinfo/ProcessJobs.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace PtIOLite::Qdrinfo {

// What the main process needs of one file, made by the job that read the file: its part of
// standard output, its message for standard error, and its counts for the summary.
template <typename Counts>
struct FileOutcome {
    std::string output;
    std::string message;  // without "qdrinfo: "; empty when there is none
    Counts counts{};
};

namespace detail {

// An outcome on its way from a worker process: the counts as they lie in memory (the other end
// is a copy of this very program), the message's length and the message, then the output.
template <typename Counts>
std::string EncodeOutcome(const FileOutcome<Counts>& outcome) {
    static_assert(std::is_trivially_copyable_v<Counts>);
    const std::uint64_t messageLength = outcome.message.size();
    std::string bytes;
    bytes.reserve(sizeof(Counts) + sizeof messageLength + outcome.message.size() +
                  outcome.output.size());
    bytes.append(reinterpret_cast<const char*>(&outcome.counts), sizeof(Counts));
    bytes.append(reinterpret_cast<const char*>(&messageLength), sizeof messageLength);
    bytes += outcome.message;
    bytes += outcome.output;
    return bytes;
}

template <typename Counts>
FileOutcome<Counts> DecodeOutcome(std::string_view bytes) {
    FileOutcome<Counts> outcome;
    std::uint64_t messageLength = 0;
    constexpr std::size_t Fixed = sizeof(Counts) + sizeof messageLength;
    if (bytes.size() >= Fixed)
        std::memcpy(&messageLength, bytes.data() + sizeof(Counts), sizeof messageLength);
    if (bytes.size() < Fixed || messageLength > bytes.size() - Fixed)
        throw std::runtime_error("a worker process sent a damaged answer");
    std::memcpy(&outcome.counts, bytes.data(), sizeof(Counts));
    bytes.remove_prefix(Fixed);
    outcome.message.assign(bytes.substr(0, messageLength));
    outcome.output.assign(bytes.substr(messageLength));
    return outcome;
}

} // namespace detail

// Calls work(i) for every i below count, `jobs` at a time, and deliver(i, outcome) on the
// calling thread for i = 0, 1, ... in order; tick(delivered) about every interval while it waits.
// Where processes are to be had, the jobs run in up to `processLimit` processes, as many threads
// in each as make up the jobs (ProcessJobs.h); elsewhere, and where the processes cannot be made
// (descriptors or processes run out), in threads of this process. With one job, or one file, the
// work runs on the calling thread between the deliveries. Exceptions pass as RunOrdered's do
// (OrderedJobs.h). Call it while this process has no other thread.
template <typename Counts>
void RunJobs(std::size_t count, unsigned jobs, unsigned processLimit,
             const std::function<FileOutcome<Counts>(std::size_t)>& work,
             const std::function<void(std::size_t, FileOutcome<Counts>)>& deliver,
             const std::function<void(std::size_t)>& tick, std::chrono::milliseconds interval) {
#if QDRINFO_PROCESS_JOBS
    if (jobs > 1 && count > 1 && processLimit > 1 &&
        RunOrderedInProcesses(
            count, std::min(jobs, processLimit), jobs,
            [&](std::size_t i) { return detail::EncodeOutcome(work(i)); },
            [&](std::size_t i, std::string_view bytes) {
                deliver(i, detail::DecodeOutcome<Counts>(bytes));
            },
            tick, interval))
        return;
#else
    (void)processLimit;
#endif
    RunOrdered<FileOutcome<Counts>>(count, jobs, work, deliver, tick, interval);
}

} // namespace PtIOLite::Qdrinfo

#endif // PTIOLITE_QDRINFO_JOBS_H
