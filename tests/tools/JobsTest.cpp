// Tests of qdrinfo's jobs: the outcomes come in file order whatever the jobs, and a failure in a
// job reaches the caller with nothing left running.
#include "qdrinfo/Jobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <csignal>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <cerrno>
#include <sys/wait.h>
#endif

namespace {

// Counts of the shape a summary keeps: a few numbers, copied as they lie in memory.
struct Counts {
    std::uint64_t files = 0;
    std::uint64_t unreadable = 0;
    std::uint32_t kind = 0;
};

// One file's outcome, made whole by a test's job and taken whole by its caller: its output, its
// message and its counts, as the jobs carry them in a record.
struct FileOutcome {
    std::string output;
    std::string message;
    Counts counts{};
};

constexpr std::chrono::milliseconds Interval{10};

// RunRecordJobs for work that makes each outcome whole, and a caller that takes it whole.
template <typename Work, typename Deliver>
void RunJobs(std::size_t count, unsigned jobs, unsigned processLimit, Work work, Deliver deliver) {
    using PtIOLite::Qdrinfo::OutcomeView;
    PtIOLite::Qdrinfo::RunRecordJobs<Counts>(
        count, jobs, processLimit,
        [&](std::size_t i, std::string& record) {
            const FileOutcome outcome = work(i);
            PtIOLite::Qdrinfo::BeginOutcome(record, outcome.counts, outcome.message);
            record += outcome.output;
        },
        [&](std::size_t i, const OutcomeView<Counts>& view) {
            deliver(i, FileOutcome{std::string(view.output), std::string(view.message), view.counts});
        },
        [](std::size_t) {}, Interval);
}

// An outcome that tells its item apart in every field, the output of any length.
FileOutcome OutcomeOf(std::size_t i) {
    FileOutcome outcome;
    outcome.output = std::string(i % 5 == 0 ? 70000 : i % 13, static_cast<char>('a' + i % 26)) +
                     std::to_string(i) + "\n";
    if (i % 3 == 0)
        outcome.message = "cannot open '" + std::to_string(i) + "'";
    outcome.counts.files = 1;
    outcome.counts.unreadable = i % 3 == 0;
    outcome.counts.kind = static_cast<std::uint32_t>(i * 2654435761u);
    return outcome;
}

bool SameOutcome(const FileOutcome& a, const FileOutcome& b) {
    return a.output == b.output && a.message == b.message && a.counts.files == b.counts.files &&
           a.counts.unreadable == b.counts.unreadable && a.counts.kind == b.counts.kind;
}

// No child of this process is left, running or unwaited.
void ExpectNoChildLeft() {
#ifndef _WIN32
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
#endif
}

TEST(Jobs, DeliverEveryOutcomeInOrderWhateverTheJobsAndProcesses) {
    struct Case {
        std::size_t count;
        unsigned jobs;
        unsigned processLimit;
    };
    const Case cases[] = {
        {0, 4, 4},      // nothing to do
        {1, 8, 8},      // one file, read here
        {300, 1, 8},    // one job
        {300, 4, 1},    // threads only
        {7, 8, 8},      // fewer files than jobs
        {300, 8, 8},    // one thread in each process
        {1000, 40, 6},  // threads in every process, unevenly shared out
        {2000, 3, 3},   // runs of the longest length, the last one short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " files, " + std::to_string(c.jobs) + " jobs, " +
                     std::to_string(c.processLimit) + " processes at most");
        std::vector<std::size_t> order;
        std::uint64_t files = 0;
        bool same = true;
        RunJobs(
            c.count, c.jobs, c.processLimit,
            [](std::size_t i) {
                // Later files finish first now and then, so that jobs overtake each other.
                if (i % 17 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return OutcomeOf(i);
            },
            [&](std::size_t i, FileOutcome outcome) {
                order.push_back(i);
                same = same && SameOutcome(outcome, OutcomeOf(i));
                files += outcome.counts.files;
            });
        std::vector<std::size_t> expected(c.count);
        for (std::size_t i = 0; i < c.count; ++i)
            expected[i] = i;
        EXPECT_EQ(order, expected);
        EXPECT_TRUE(same);
        EXPECT_EQ(files, c.count);
        ExpectNoChildLeft();
    }
}

TEST(Jobs, PassAFailureOfTheWorkToTheCallerAfterTheOutcomesBeforeIt) {
    for (const unsigned processLimit : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(processLimit) + " processes at most");
        std::size_t delivered = 0;
        const auto deliver = [&](std::size_t i, FileOutcome) { delivered = i + 1; };
        try {
            RunJobs(
                500, 4, processLimit,
                [](std::size_t i) {
                    if (i == 321)
                        throw std::runtime_error("no more descriptors");
                    return OutcomeOf(i);
                },
                deliver);
            ADD_FAILURE() << "the failure was lost";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "no more descriptors");
        }
        EXPECT_LE(delivered, 321u);
        ExpectNoChildLeft();

        EXPECT_THROW(RunJobs(
                         500, 4, processLimit,
                         [](std::size_t i) {
                             if (i == 77)
                                 throw std::bad_alloc();
                             return OutcomeOf(i);
                         },
                         deliver),
                     std::bad_alloc);
        ExpectNoChildLeft();
    }
}

// A job that fails halfway through writing its record: what it wrote of it reaches nobody, the
// records before it arrive whole, and the failure is the job's own, in a worker process (one
// thread each, writing straight into what goes to the pipe) as in threads and on one job.
TEST(Jobs, LeaveOutARecordCutShortByAFailure) {
    struct Case {
        unsigned jobs;
        unsigned processLimit;
    };
    for (const Case c : {Case{4, 4}, Case{8, 4}, Case{4, 1}, Case{1, 4}}) {
        SCOPED_TRACE(std::to_string(c.jobs) + " jobs, " + std::to_string(c.processLimit) +
                     " processes at most");
        std::size_t delivered = 0;
        bool same = true;
        try {
            PtIOLite::Qdrinfo::RunRecordJobs<Counts>(
                500, c.jobs, c.processLimit,
                [](std::size_t i, std::string& record) {
                    const FileOutcome outcome = OutcomeOf(i);
                    PtIOLite::Qdrinfo::BeginOutcome(record, outcome.counts, outcome.message);
                    record += outcome.output;
                    if (i == 321)
                        throw std::runtime_error("the share went away");
                },
                [&](std::size_t i, const PtIOLite::Qdrinfo::OutcomeView<Counts>& view) {
                    const FileOutcome expected = OutcomeOf(i);
                    same = same && view.output == expected.output &&
                           view.message == expected.message &&
                           view.counts.kind == expected.counts.kind;
                    delivered = i + 1;
                },
                [](std::size_t) {}, Interval);
            ADD_FAILURE() << "the failure was lost";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "the share went away");
        }
        EXPECT_TRUE(same);
        EXPECT_LE(delivered, 321u);
        ExpectNoChildLeft();
    }
}

TEST(Jobs, StopEveryJobWhenTheDeliveryFails) {
    for (const unsigned processLimit : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(processLimit) + " processes at most");
        std::size_t delivered = 0;
        EXPECT_THROW(RunJobs(
                         5000, 4, processLimit, OutcomeOf,
                         [&](std::size_t i, FileOutcome) {
                             if (i == 10)
                                 throw std::runtime_error("standard output is gone");
                             ++delivered;
                         }),
                     std::runtime_error);
        EXPECT_EQ(delivered, 10u);
        ExpectNoChildLeft();
    }
}

TEST(Jobs, TellAWorkerProcessThatEndedEarly) {
#ifdef _WIN32
    GTEST_SKIP() << "the jobs run in threads on Windows: no worker process can end on its own";
#else
    try {
        RunJobs(
            500, 4, 4,
            [](std::size_t i) {
                if (i == 200)
                    std::raise(SIGKILL);
                return OutcomeOf(i);
            },
            [](std::size_t, FileOutcome) {});
        ADD_FAILURE() << "the lost worker went unnoticed";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("killed by signal 9"), std::string::npos)
            << error.what();
    }
    ExpectNoChildLeft();
#endif
}

} // namespace
