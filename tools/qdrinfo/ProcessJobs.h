// ProcessJobs.h - runs one piece of work per item in several copies of this process, each with
// threads of its own, and hands the results over in item order (POSIX systems only).
#ifndef PTIOLITE_QDRINFO_PROCESSJOBS_H
#define PTIOLITE_QDRINFO_PROCESSJOBS_H

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace PtIOLite::Qdrinfo {

// Forks `processes` copies of this process (at least one, at most `jobs`), which together run
// `jobs` threads, and calls work(i, bytes) in them for every i below count, which appends item i's
// result to bytes (an empty string, or with one thread per copy the copy's pending output itself,
// so that a result is written once); deliver(i, result) is called here, on the calling thread,
// for i = 0, 1, ... in that order, with the bytes that work appended.
// While it waits, tick(delivered) is called about every `interval`.
//
// The items go to the processes in runs of consecutive items, in turn, so that every process
// gets a share of a small scan too and the results arrive nearly in order; each process sends its
// results back through a pipe of its own. Call it while this process has no other thread: a
// forked copy holds only the thread that forked it. The copies write nothing to standard output.
//
// An exception from work ends its process; the first one delivered here is thrown again here (a
// std::bad_alloc as one, any other as std::runtime_error with its message), as is one from
// deliver or tick. A process that ends early, for instance killed, is a std::runtime_error. Every
// process has ended and been waited for when this returns or throws.
//
// False, with nothing delivered, when the copies cannot be made (no descriptor for a pipe, no
// room for a process): the caller then does the work itself.
bool RunOrderedInProcesses(std::size_t count, unsigned processes, unsigned jobs,
                           const std::function<void(std::size_t, std::string&)>& work,
                           const std::function<void(std::size_t, std::string_view)>& deliver,
                           const std::function<void(std::size_t)>& tick,
                           std::chrono::milliseconds interval);

} // namespace PtIOLite::Qdrinfo

#endif // PTIOLITE_QDRINFO_PROCESSJOBS_H
