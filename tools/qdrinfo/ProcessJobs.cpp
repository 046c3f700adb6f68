// ProcessJobs.cpp - the work of a scan in forked copies of the process, results back through
// pipes. Copies, unlike threads, share no descriptor table and no locks of the C library, so
// opening and closing many small files scales with the cores.
#include "qdrinfo/ProcessJobs.h"

#include "qdrinfo/OrderedJobs.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace PtIOLite::Qdrinfo {

namespace {

// A record on a pipe is its length, then its bytes. This length instead announces the copy's
// failure: one byte of its kind, the length of the message and the message.
constexpr std::uint32_t FailureMark = UINT32_MAX;
enum FailureKind : unsigned char { OutOfMemory = 1, OtherFailure = 2 };

// Runs of at most this many consecutive items go to each copy in turn: long enough that a copy
// writes its pipe rarely, short enough that a small scan still reaches every copy.
constexpr std::size_t LongestRun = 256;
// A copy writes its results when it finishes a run, or earlier when this much is waiting.
constexpr std::size_t FlushSize = 256 * 1024;
// What the caller reads from a pipe at a time, and what it asks a pipe to hold (the system may
// grant less), so that copies ahead of the one being delivered need not wait for it.
constexpr std::size_t ReadSize = 256 * 1024;
constexpr int PipeCapacity = 1024 * 1024;

struct Plan {
    std::size_t count;
    unsigned processes;
    unsigned jobs;
    std::size_t run;

    std::size_t runs() const { return (count + run - 1) / run; }
    unsigned ownerOfRun(std::size_t r) const { return static_cast<unsigned>(r % processes); }
    // The threads of copy k: the jobs shared out as evenly as they go.
    unsigned threadsOf(unsigned k) const { return jobs / processes + (k < jobs % processes); }
};

bool WriteAll(int descriptor, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void AppendLength(std::string& buffer, std::uint32_t length) {
    char bytes[sizeof length];
    std::memcpy(bytes, &length, sizeof length);
    buffer.append(bytes, sizeof bytes);
}

// Sends what is pending and the failure, from memory set aside: the failure may be the lack of it.
void SendFailure(int pipe, const std::string& pending, FailureKind kind, const char* message) {
    WriteAll(pipe, pending.data(), pending.size());
    char record[sizeof(std::uint32_t) + 1 + sizeof(std::uint32_t) + 200];
    const std::uint32_t length =
        static_cast<std::uint32_t>(std::min<std::size_t>(std::strlen(message), 200));
    std::memcpy(record, &FailureMark, sizeof FailureMark);
    record[sizeof FailureMark] = static_cast<char>(kind);
    std::memcpy(record + sizeof FailureMark + 1, &length, sizeof length);
    std::memcpy(record + sizeof FailureMark + 1 + sizeof length, message, length);
    WriteAll(pipe, record, sizeof FailureMark + 1 + sizeof length + length);
}

// The life of copy k: its runs of items, in order, on its threads; never returns.
[[noreturn]] void RunCopy(const Plan& plan, unsigned k, int pipe,
                          const std::function<void(std::size_t, std::string&)>& work,
                          std::chrono::milliseconds interval) {
    std::string pending;
    std::size_t complete = 0;  // the bytes of pending that hold whole results
    try {
        std::vector<std::size_t> items;
        for (std::size_t r = k; r < plan.runs(); r += plan.processes)
            for (std::size_t i = r * plan.run; i < std::min(plan.count, (r + 1) * plan.run); ++i)
                items.push_back(i);
        pending.reserve(FlushSize + ReadSize);
        // After the result of items[j], which is at start in pending: its length goes before it,
        // and the pending results go to the pipe at the end of a run.
        const auto finish = [&](std::size_t j, std::size_t start) {
            const std::size_t size = pending.size() - start - sizeof(std::uint32_t);
            if (size >= FailureMark)
                throw std::length_error("the answers for one file are too long to pass on");
            const std::uint32_t length = static_cast<std::uint32_t>(size);
            std::memcpy(pending.data() + start, &length, sizeof length);
            // Every run but the last of the whole scan is full, so a run ends here.
            const bool runEnds = (j + 1) % plan.run == 0 || j + 1 == items.size();
            if (runEnds || pending.size() >= FlushSize) {
                if (!WriteAll(pipe, pending.data(), pending.size()))
                    ::_exit(1);  // the caller no longer reads: it has given up
                pending.clear();
            }
            complete = pending.size();
        };
        if (plan.threadsOf(k) <= 1) {
            // Each result is written straight behind the one before, where it leaves from.
            for (std::size_t j = 0; j < items.size(); ++j) {
                const std::size_t start = pending.size();
                AppendLength(pending, 0);
                work(items[j], pending);
                finish(j, start);
            }
        } else {
            RunOrdered<std::string>(
                items.size(), plan.threadsOf(k),
                [&](std::size_t j) {
                    std::string result;
                    work(items[j], result);
                    return result;
                },
                [&](std::size_t j, const std::string& result) {
                    const std::size_t start = pending.size();
                    AppendLength(pending, 0);
                    pending += result;
                    finish(j, start);
                },
                [](std::size_t) {}, interval);
        }
    } catch (const std::bad_alloc&) {
        pending.resize(complete);  // a result cut short by the failure is not sent
        SendFailure(pipe, pending, OutOfMemory, "");
        ::_exit(1);
    } catch (const std::exception& error) {
        pending.resize(complete);
        SendFailure(pipe, pending, OtherFailure, error.what());
        ::_exit(1);
    } catch (...) {
        pending.resize(complete);
        SendFailure(pipe, pending, OtherFailure, "unknown failure");
        ::_exit(1);
    }
    ::_exit(0);
}

std::string HowItEnded(int status) {
    if (WIFSIGNALED(status))
        return "was killed by signal " + std::to_string(WTERMSIG(status));
    return "ended with status " + std::to_string(WEXITSTATUS(status));
}

// One copy as the caller sees it: its process, the reading end of its pipe and what has been
// read from it but not yet delivered.
struct Copy {
    pid_t pid = -1;
    int pipe = -1;
    std::vector<char> data;
    std::size_t begin = 0;
    std::size_t end = 0;

    std::size_t available() const { return end - begin; }
    std::uint32_t lengthAt(std::size_t offset) const {
        std::uint32_t length = 0;
        std::memcpy(&length, data.data() + begin + offset, sizeof length);
        return length;
    }
};

// Every copy, ended and waited for when it goes; a copy still running then is killed, since its
// results are no longer wanted.
class Copies {
public:
    explicit Copies(unsigned processes) : copies_(processes) {}
    Copies(const Copies&) = delete;
    Copies& operator=(const Copies&) = delete;

    ~Copies() {
        for (Copy& copy : copies_) {
            closePipe(copy);
            if (copy.pid > 0) {
                ::kill(copy.pid, SIGKILL);
                waitFor(copy);
            }
        }
    }

    Copy& operator[](unsigned k) { return copies_[k]; }
    unsigned size() const { return static_cast<unsigned>(copies_.size()); }

    static void closePipe(Copy& copy) {
        if (copy.pipe >= 0)
            ::close(copy.pipe);
        copy.pipe = -1;
    }

    // The copy's status once it has ended; it is waited for only once.
    static int waitFor(Copy& copy) {
        int status = 0;
        while (::waitpid(copy.pid, &status, 0) < 0 && errno == EINTR) {
        }
        copy.pid = -1;
        return status;
    }

private:
    std::vector<Copy> copies_;
};

[[noreturn]] void ThrowEndedEarly(Copy& copy) {
    Copies::closePipe(copy);
    const int status = Copies::waitFor(copy);
    throw std::runtime_error("a worker process " + HowItEnded(status) +
                             " before it had answered for every file");
}

// Reads more of the copy's pipe into its buffer, calling tick while nothing comes.
void ReadMore(Copy& copy, const std::function<void(std::size_t)>& tick, std::size_t delivered,
              std::chrono::milliseconds interval) {
    if (copy.data.size() - copy.end < ReadSize) {
        if (copy.available() > 0 && copy.begin > 0)
            std::memmove(copy.data.data(), copy.data.data() + copy.begin, copy.available());
        copy.end -= copy.begin;
        copy.begin = 0;
        if (copy.data.size() - copy.end < ReadSize)
            copy.data.resize(copy.end + ReadSize);
    }
    for (;;) {
        pollfd ready{copy.pipe, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(interval.count()));
        if (polled == 0) {
            tick(delivered);
            continue;
        }
        if (polled < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        const ssize_t got = ::read(copy.pipe, copy.data.data() + copy.end, ReadSize);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            throw std::system_error(errno, std::generic_category(), "read from a worker process");
        }
        if (got == 0)
            ThrowEndedEarly(copy);
        copy.end += static_cast<std::size_t>(got);
        return;
    }
}

// The copy's next record, valid until its pipe is read again.
std::string_view NextRecord(Copy& copy, const std::function<void(std::size_t)>& tick,
                            std::size_t delivered, std::chrono::milliseconds interval) {
    constexpr std::size_t Header = sizeof(std::uint32_t);
    for (;;) {
        if (copy.available() >= Header) {
            const std::uint32_t length = copy.lengthAt(0);
            if (length != FailureMark && copy.available() >= Header + length) {
                const std::string_view record(copy.data.data() + copy.begin + Header, length);
                copy.begin += Header + length;
                return record;
            }
            constexpr std::size_t FailureHeader = Header + 1 + Header;
            if (length == FailureMark && copy.available() >= FailureHeader) {
                const std::uint32_t size = copy.lengthAt(Header + 1);
                if (copy.available() >= FailureHeader + size) {
                    const char* start = copy.data.data() + copy.begin;
                    if (static_cast<unsigned char>(start[Header]) == OutOfMemory)
                        throw std::bad_alloc();
                    throw std::runtime_error(std::string(start + FailureHeader, size));
                }
            }
        }
        ReadMore(copy, tick, delivered, interval);
    }
}

} // namespace

bool RunOrderedInProcesses(std::size_t count, unsigned processes, unsigned jobs,
                           const std::function<void(std::size_t, std::string&)>& work,
                           const std::function<void(std::size_t, std::string_view)>& deliver,
                           const std::function<void(std::size_t)>& tick,
                           std::chrono::milliseconds interval) {
    if (count == 0)
        return true;
    jobs = std::max(1u, jobs);
    processes = std::clamp(processes, 1u, jobs);
    // About four runs for every copy, so that the copies finish at nearly the same time.
    const std::size_t run =
        std::clamp<std::size_t>((count + 4 * processes - 1) / (4 * processes), 1, LongestRun);
    const Plan plan{count, processes, jobs, run};

    // Output written before the copies are made must not be written again by each of them.
    std::fflush(nullptr);
    Copies copies(processes);
    for (unsigned k = 0; k < processes; ++k) {
        // Without a pipe or a process (out of descriptors or processes) the copies made so far
        // are ended by Copies, before any result was delivered, and the caller reads the files
        // itself.
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        ::fcntl(ends[1], F_SETPIPE_SZ, PipeCapacity);  // a smaller pipe only makes it slower
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The copy keeps only the writing end of its own pipe.
            for (unsigned other = 0; other < k; ++other)
                ::close(copies[other].pipe);
            ::close(ends[0]);
            RunCopy(plan, k, ends[1], work, interval);
        }
        ::close(ends[1]);
        if (pid < 0) {
            ::close(ends[0]);
            return false;
        }
        copies[k].pid = pid;
        copies[k].pipe = ends[0];
    }

    for (std::size_t r = 0; r < plan.runs(); ++r) {
        Copy& copy = copies[plan.ownerOfRun(r)];
        for (std::size_t i = r * run; i < std::min(count, (r + 1) * run); ++i)
            deliver(i, NextRecord(copy, tick, i, interval));
    }

    // Every result is in; a copy that then fails has still lost nothing, but it is no success.
    for (unsigned k = 0; k < copies.size(); ++k) {
        Copies::closePipe(copies[k]);
        const int status = Copies::waitFor(copies[k]);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("a worker process " + HowItEnded(status));
    }
    return true;
}

} // namespace PtIOLite::Qdrinfo
