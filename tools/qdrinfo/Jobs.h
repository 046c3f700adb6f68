// Jobs.h - how qdrinfo spreads the files over its jobs: in processes of their own where the
// system can fork, in threads elsewhere; the answers are delivered in the order of the files.
#ifndef PTIOLITE_QDRINFO_JOBS_H
#define PTIOLITE_QDRINFO_JOBS_H

#include "qdrinfo/Report.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace qdrinfo {

// What the main process needs of one file's answers, made by the job that read the file.
struct FileOutcome {
    std::string output;   // the file's part of standard output
    std::string message;  // for standard error, without "qdrinfo: "; empty when there is none
    Tally counts;         // the file's counts in the summary
};

// Adds the counts of some files to a total.
void AddCounts(Tally& total, const Tally& counts);

// Calls work(i) for every i below count, `jobs` at a time, and deliver(i, outcome) on the
// calling thread for i = 0, 1, ... in order; tick(delivered) about every interval while it waits.
// Where processes are to be had, the jobs run in up to `processLimit` processes, as many threads
// in each as make up the jobs; elsewhere in threads of this process. With one job, or one file,
// the work runs on the calling thread between the deliveries. Exceptions pass as RunOrdered's do
// (OrderedJobs.h); call it while this process has no other thread.
void RunJobs(std::size_t count, unsigned jobs, unsigned processLimit,
             const std::function<FileOutcome(std::size_t)>& work,
             const std::function<void(std::size_t, FileOutcome)>& deliver,
             const std::function<void(std::size_t)>& tick, std::chrono::milliseconds interval);

} // namespace qdrinfo

#endif // PTIOLITE_QDRINFO_JOBS_H
