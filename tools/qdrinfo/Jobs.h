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

// One file's outcome as it lies in the bytes of its record, valid while the record is: the
// counts as they lie in memory (a worker process is a copy of this very program), the message's
// length and the message, then the output.
template <typename Counts>
struct OutcomeView {
    Counts counts{};
    std::string_view message;
    std::string_view output;
};

// Starts an outcome's record at the end of record: the counts, the message's length and the
// message. The job then appends its output itself, so that the text is written once, where it
// travels from.
template <typename Counts>
void BeginOutcome(std::string& record, const Counts& counts, std::string_view message) {
    static_assert(std::is_trivially_copyable_v<Counts>);
    const std::uint64_t messageLength = message.size();
    record.append(reinterpret_cast<const char*>(&counts), sizeof(Counts));
    record.append(reinterpret_cast<const char*>(&messageLength), sizeof messageLength);
    record.append(message);
}

template <typename Counts>
OutcomeView<Counts> ViewOutcome(std::string_view record) {
    OutcomeView<Counts> outcome;
    std::uint64_t messageLength = 0;
    constexpr std::size_t Fixed = sizeof(Counts) + sizeof messageLength;
    if (record.size() >= Fixed)
        std::memcpy(&messageLength, record.data() + sizeof(Counts), sizeof messageLength);
    if (record.size() < Fixed || messageLength > record.size() - Fixed)
        throw std::runtime_error("a worker process sent a damaged answer");
    std::memcpy(&outcome.counts, record.data(), sizeof(Counts));
    record.remove_prefix(Fixed);
    outcome.message = record.substr(0, messageLength);
    outcome.output = record.substr(messageLength);
    return outcome;
}

// Calls work(i, record) for every i below count, `jobs` at a time, and deliver(i, outcome) on the
// calling thread for i = 0, 1, ... in order; tick(delivered) about every interval while it waits.
// work appends the file's record to the (empty) record it is given: BeginOutcome, then the
// output. Where processes are to be had, the jobs run in up to `processLimit` processes, as many
// threads in each as make up the jobs (ProcessJobs.h), and the records reach the caller through
// pipes, never copied into strings of their own; elsewhere, and where the processes cannot be
// made (descriptors or processes run out), in threads of this process. With one job, or one
// file, the work runs on the calling thread between the deliveries, into one record used again
// and again. Exceptions pass as RunOrdered's do (OrderedJobs.h). Call it while this process has
// no other thread.
template <typename Counts>
void RunRecordJobs(std::size_t count, unsigned jobs, unsigned processLimit,
                   const std::function<void(std::size_t, std::string&)>& work,
                   const std::function<void(std::size_t, const OutcomeView<Counts>&)>& deliver,
                   const std::function<void(std::size_t)>& tick,
                   std::chrono::milliseconds interval) {
#if QDRINFO_PROCESS_JOBS
    if (jobs > 1 && count > 1 && processLimit > 1 &&
        RunOrderedInProcesses(
            count, std::min(jobs, processLimit), jobs, work,
            [&](std::size_t i, std::string_view bytes) { deliver(i, ViewOutcome<Counts>(bytes)); },
            tick, interval))
        return;
#else
    (void)processLimit;
#endif
    if (jobs <= 1 || count <= 1) {
        std::string record;
        for (std::size_t i = 0; i < count; ++i) {
            record.clear();
            work(i, record);
            deliver(i, ViewOutcome<Counts>(record));
        }
        return;
    }
    RunOrdered<std::string>(
        count, jobs,
        [&](std::size_t i) {
            std::string record;
            work(i, record);
            return record;
        },
        [&](std::size_t i, const std::string& record) { deliver(i, ViewOutcome<Counts>(record)); },
        tick, interval);
}

} // namespace PtIOLite::Qdrinfo

#endif // PTIOLITE_QDRINFO_JOBS_H
