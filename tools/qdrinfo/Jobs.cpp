// Jobs.cpp - qdrinfo's jobs: one file's outcome carried from the process that read it.
#include "qdrinfo/Jobs.h"

#include "qdrinfo/OrderedJobs.h"
#if QDRINFO_PROCESS_JOBS
#include "qdrinfo/ProcessJobs.h"
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <type_traits>

namespace qdrinfo {

namespace {

#if QDRINFO_PROCESS_JOBS
// The counts as they lie in memory (the other end is a copy of this very program), the message's
// length and the message, then the output to the end.
static_assert(std::is_trivially_copyable_v<Tally>);

// Only the message carries a length: the output is whatever follows it, so it must stay last, and
// either text may be empty or hold any byte.
std::string Encode(const FileOutcome& outcome) {
    const std::uint64_t messageLength = outcome.message.size();
    std::string bytes;
    bytes.reserve(sizeof(Tally) + sizeof messageLength + outcome.message.size() +
                  outcome.output.size());
    bytes.append(reinterpret_cast<const char*>(&outcome.counts), sizeof(Tally));
    bytes.append(reinterpret_cast<const char*>(&messageLength), sizeof messageLength);
    bytes += outcome.message;
    bytes += outcome.output;
    return bytes;
}

// Undoes Encode, copying both texts so that the outcome does not depend on the buffer behind
// bytes.
FileOutcome Decode(std::string_view bytes) {
    FileOutcome outcome;
    std::uint64_t messageLength = 0;
    constexpr std::size_t Fixed = sizeof(Tally) + sizeof messageLength;
    if (bytes.size() >= Fixed)
        std::memcpy(&messageLength, bytes.data() + sizeof(Tally), sizeof messageLength);
    // The size test comes first so that the subtraction cannot wrap, and no sum with an untrusted
    // length can overflow. With 30 bytes after the fixed part, a length of 30 passes and leaves
    // the output empty, while 31 throws.
    if (bytes.size() < Fixed || messageLength > bytes.size() - Fixed)
        throw std::runtime_error("a worker process sent a damaged answer");
    std::memcpy(&outcome.counts, bytes.data(), sizeof(Tally));
    // From here offsets count from the message's first byte.
    bytes.remove_prefix(Fixed);
    outcome.message.assign(bytes.substr(0, messageLength));
    outcome.output.assign(bytes.substr(messageLength));
    return outcome;
}
#endif

} // namespace

// Encode carries a counter newly added to Tally by itself, but its total stays unchanged until it
// is summed here too.
void AddCounts(Tally& total, const Tally& counts) {
    total.files += counts.files;
    total.read += counts.read;
    total.forgemont += counts.forgemont;
    total.marlin += counts.marlin;
    total.notDrawings += counts.notDrawings;
    total.unreadable += counts.unreadable;
}

void RunJobs(std::size_t count, unsigned jobs, unsigned processLimit,
             const std::function<FileOutcome(std::size_t)>& work,
             const std::function<void(std::size_t, FileOutcome)>& deliver,
             const std::function<void(std::size_t)>& tick, std::chrono::milliseconds interval) {
#if QDRINFO_PROCESS_JOBS
    // With 8 jobs and a limit of 4, this asks for 4 processes and passes on the 8 jobs as well.
    // Encode runs right after work, Decode just before deliver, so a damaged record throws out of
    // the delivery callback.
    if (jobs > 1 && count > 1 && processLimit > 1) {
        RunOrderedInProcesses(
            count, std::min(jobs, processLimit), jobs,
            [&](std::size_t i) { return Encode(work(i)); },
            [&](std::size_t i, std::string_view bytes) { deliver(i, Decode(bytes)); }, tick,
            interval);
        return;
    }
#else
    (void)processLimit;
#endif
    // Within one process the outcomes are handed over as objects, with no encoding.
    RunOrdered<FileOutcome>(count, jobs, work, deliver, tick, interval);
}

} // namespace qdrinfo
