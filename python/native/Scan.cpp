// Scan.cpp - the local scan's own pool of threads: they read runs of consecutive files into the
// library's answers, never touching a Python object, while the consumer's thread makes each
// file's dict only when the iterator is asked for it.
#include "Scan.h"

#include "Arguments.h"
#include "Facts.h"
#include "InterpreterLock.h"

#include "answers/FileAnswers.h"
#include "answers/Inputs.h"

#include <cxxabi.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace PtIOLite::Python {

namespace py = pybind11;
using Answers::FileAnswers;
using Answers::Input;

namespace {

// Files a thread reads at a time, at most: enough that the threads and the consumer meet once
// for many files, few enough that the first dict comes soon and that a small scan is shared out
// among all threads.
constexpr std::size_t MaxRunFiles = 64;

// Files read ahead of the consumer, about: on 8 threads, 4096 made a scan a tenth faster than
// two runs a thread.
constexpr std::size_t WindowFiles = 4096;

// How long the consumer waits for a file before it looks whether the interpreter has a signal to
// handle (Ctrl-C), so that a scan of a slow share can be interrupted.
constexpr std::chrono::milliseconds SignalCheck{50};

const Answers::PropertyRequest EveryProperty{{}, true};

// Gives the calling thread a descriptor table of its own, so that the opens and closes of the
// threads of a scan do not all wait for the one lock of the process's table (on 8 threads that
// lock took a third of their time). The thread opens and closes its files itself and uses no
// descriptor of the process but standard input, output and error, which it keeps for the
// messages of the C library; the process's descriptors, and its locks on files, are not touched.
// Where the kernel cannot (before Linux 5.9) the thread shares the process's table.
void OwnDescriptorTable() noexcept {
    static_cast<void>(close_range(3, ~0U, CLOSE_RANGE_UNSHARE));
}

// One file's answers, with the texts of its dict, made on the reading thread.
struct ScannedFile {
    FileAnswers answers;
    DictTexts texts;
};

// One run of consecutive files: read by one thread, then taken whole by the consumer.
struct Run {
    std::vector<ScannedFile> answers;
    std::size_t reader = 0;  // the thread that read it
    // Why the run stopped short (an allocation failure of the library): raised once the answers
    // before it have been given.
    std::exception_ptr failure;
    bool done = false;
};

class LocalScan {
public:
    LocalScan(std::vector<Input> inputs, std::size_t jobs) : inputs_(std::move(inputs)) {
        // A small scan is cut finer, so that every thread has some of it, and many threads read
        // shorter runs, so that the files read ahead stay within the window.
        const std::size_t perThread = (inputs_.size() + 4 * jobs - 1) / (4 * jobs);
        const std::size_t longest =
            std::min(MaxRunFiles, std::max<std::size_t>(1, WindowFiles / (2 * jobs)));
        runFiles_ = std::clamp<std::size_t>(perThread, 1, longest);
        runCount_ = (inputs_.size() + runFiles_ - 1) / runFiles_;
        threadCount_ = std::min(jobs, runCount_);
        // At least two runs for every thread, so that none waits for the consumer while it
        // takes one, and up to the window: a thread held up in one run (its processor taken by
        // another program) then keeps the others waiting less. Memory stays bounded however
        // slowly the caller takes the dicts.
        const std::size_t slots = std::max(2 * threadCount_, WindowFiles / runFiles_);
        ring_.resize(std::clamp<std::size_t>(slots, 1, std::max<std::size_t>(runCount_, 1)));
    }

    ~LocalScan() { stop(); }

    LocalScan(const LocalScan&) = delete;
    LocalScan& operator=(const LocalScan&) = delete;

    // The next file's dict; null after the last, and after close.
    py::object next() {
        while (position_ == current_.size()) {
            if (closed_)
                return {};
            if (failure_) {
                // The scan ends with the failure: the files after it are not given.
                const std::exception_ptr failure = std::exchange(failure_, nullptr);
                finish();
                std::rethrow_exception(failure);
            }
            if (taken_ == runCount_) {
                finish();
                return {};
            }
            takeRun();
        }
        const ScannedFile& file = current_[position_++];
        return FactsDict(file.answers, file.texts);
    }

    // Stops the threads, waiting for the files they are reading; the iterator is then exhausted.
    void close() { finish(); }

private:
    void finish() {
        closed_ = true;
        current_.clear();
        position_ = 0;
        if (!threads_.empty())
            WithoutInterpreterLock([this] {
                stop();
                return true;
            });
    }

    // Asks the threads to stop after their current file and waits for them. Needs no lock of
    // the interpreter: the threads never take it.
    void stop() noexcept {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        space_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
        threads_.clear();
    }

    void start() {
        started_ = true;
        try {
            threads_.reserve(threadCount_);
            spent_.resize(threadCount_);
            for (std::size_t index = 0; index < threadCount_; ++index) {
                threads_.emplace_back([this, index] { work(index); });
                // Named for those who look at the process's threads (top -H, a debugger, the
                // tests) here rather than by the thread itself, so that every thread bears its
                // name once the scan has started, scheduled yet or not.
                pthread_setname_np(threads_.back().native_handle(), "ptiolite-scan");
            }
        } catch (...) {
            // Without all of its threads the scan cannot give every file: it ends here.
            closed_ = true;
            stop();
            throw;
        }
    }

    // Takes the next run in order into current_, waiting for it with the interpreter lock
    // released, and looking for signals now and then.
    void takeRun() {
        if (!started_)
            start();
        Run& run = ring_[taken_ % ring_.size()];
        for (;;) {
            const bool taken = WithoutInterpreterLock([this, &run] {
                std::unique_lock<std::mutex> lock(mutex_);
                if (!ready_.wait_for(lock, SignalCheck, [&run] { return run.done; }))
                    return false;
                // The answers given already go back to the thread that read them, to be freed
                // outside the interpreter lock by that thread: freed by another, their memory
                // goes back to a heap arena that its own thread takes for every file too, and
                // the two wait for each other's lock.
                if (taken_ > 0) {
                    std::vector<ScannedFile> given;
                    given.swap(current_);
                    spent_[currentReader_].push_back(std::move(given));
                }
                current_.swap(run.answers);
                currentReader_ = run.reader;
                failure_ = std::exchange(run.failure, nullptr);
                run.done = false;
                ++taken_;
                position_ = 0;
                lock.unlock();
                space_.notify_one();
                return true;
            });
            if (taken)
                return;
            if (PyErr_CheckSignals() != 0)
                throw py::error_already_set();
        }
    }

    // A thread of the pool: claims the next run while the ring has room for it, reads it, and
    // hands it over.
    void work(std::size_t reader) {
        OwnDescriptorTable();
        std::vector<ScannedFile> answers;
        std::vector<std::vector<ScannedFile>> spent;
        for (;;) {
            std::size_t run = 0;
            bool last = false;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                space_.wait(lock, [this] {
                    return stopping_ || claimed_ == runCount_ || claimed_ < taken_ + ring_.size();
                });
                if (stopping_ || claimed_ == runCount_)
                    return;
                run = claimed_++;
                last = claimed_ == runCount_;
                spent.swap(spent_[reader]);
            }
            if (last)
                space_.notify_all();  // the threads waiting for room have nothing left to read
            // The runs of this thread that the consumer has given: freed here, one of them kept
            // empty to be filled again.
            if (!spent.empty()) {
                answers = std::move(spent.back());
                spent.pop_back();
            }
            spent.clear();
            answers.clear();
            std::exception_ptr failure;
            const std::size_t first = run * runFiles_;
            const std::size_t end = std::min(first + runFiles_, inputs_.size());
            try {
                answers.reserve(end - first);
                for (std::size_t index = first; index < end && !stopping_; ++index) {
                    FileAnswers file = Answers::AskFile(inputs_[index], EveryProperty);
                    DictTexts texts(file);
                    answers.push_back({std::move(file), std::move(texts)});
                }
            } catch (...) {
                failure = std::current_exception();
            }
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                Run& slot = ring_[run % ring_.size()];
                slot.answers.swap(answers);
                slot.reader = reader;
                slot.failure = failure;
                slot.done = true;
            }
            ready_.notify_one();
        }
    }

    const std::vector<Input> inputs_;
    std::size_t runFiles_ = 1;
    std::size_t runCount_ = 0;
    std::size_t threadCount_ = 0;

    std::mutex mutex_;
    std::condition_variable ready_;  // a run is done: the consumer may take it
    std::condition_variable space_;  // a run was taken: a thread may claim another
    std::vector<Run> ring_;
    // For each thread, the runs it read that the consumer has given.
    std::vector<std::vector<std::vector<ScannedFile>>> spent_;
    std::size_t claimed_ = 0;  // runs claimed by the threads
    std::size_t taken_ = 0;    // runs taken by the consumer
    // Set under mutex_ for the waits; read without it between two files.
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;

    // The consumer's own, under the interpreter lock.
    bool started_ = false;
    bool closed_ = false;
    std::vector<ScannedFile> current_;
    std::size_t currentReader_ = 0;  // the thread that read current_
    std::size_t position_ = 0;
    std::exception_ptr failure_;
};

std::unique_ptr<LocalScan> MakeScan(py::handle paths, bool recursive, std::size_t jobs) {
    if (jobs == 0)
        throw py::value_error("jobs must be 1 or more");
    std::vector<std::string> names;
    for (py::handle path : py::reinterpret_borrow<py::iterable>(paths))
        names.push_back(FileName(path));
    std::vector<Input> inputs = WithoutInterpreterLock(
        [&names, recursive] { return Answers::CollectInputs(names, recursive); });
    return std::make_unique<LocalScan>(std::move(inputs), jobs);
}

// The scan as Python sees it: an object of a type of its own, whose iterator slot gives each dict
// straight from the scan. A class of pybind11 would have every file's next() looked up as a
// method and called through pybind11's dispatcher (and a generator around it to close the scan
// on an exception), which cost the caller's thread a third of what it spent beside the dicts.
struct ScanObject {
    PyObject_HEAD
    LocalScan* scan;
    // A thread is in next() or close(), which let go of the interpreter lock while they wait:
    // another thread is refused until it is done, as a generator refuses it.
    bool busy;
};

// The exception being handled as the Python error that pybind11 would make of it.
void SetPythonError() {
    try {
        throw;
    } catch (py::error_already_set& error) {
        error.restore();
    } catch (const py::builtin_exception& error) {
        error.set_error();
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
    } catch (...) {
        PyErr_SetString(PyExc_RuntimeError, "unknown exception in the scan");
    }
}

// What action gives, or null with the Python error of its exception. A thread that a finalizing
// interpreter ends passes through: the slots are called from the interpreter's own frames.
template <typename Action>
PyObject* CalledFromPython(Action action) {
    try {
        return action();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        SetPythonError();
        return nullptr;
    }
}

// What action gives with the scan of self, or null with ValueError while another thread is in a
// call of the scan.
template <typename Action>
PyObject* WithScan(PyObject* self, Action action) {
    ScanObject& object = *reinterpret_cast<ScanObject*>(self);
    if (object.busy) {
        PyErr_SetString(PyExc_ValueError, "the scan is already being read by another thread");
        return nullptr;
    }
    object.busy = true;
    PyObject* const result = CalledFromPython([&object, &action] { return action(*object.scan); });
    object.busy = false;
    return result;
}

PyObject* NewScan(PyTypeObject* type, PyObject* args, PyObject* keywords) {
    static const char* names[] = {"paths", "recursive", "jobs", nullptr};
    PyObject* paths = nullptr;
    int recursive = 0;
    PyObject* jobs = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, keywords, "OpO:_LocalScan", const_cast<char**>(names),
                                     &paths, &recursive, &jobs))
        return nullptr;
    return CalledFromPython([&]() -> PyObject* {
        std::unique_ptr<LocalScan> scan =
            MakeScan(paths, recursive != 0, py::cast<std::size_t>(py::handle(jobs)));
        PyObject* const self = type->tp_alloc(type, 0);
        if (self == nullptr)
            return nullptr;
        reinterpret_cast<ScanObject*>(self)->scan = scan.release();
        reinterpret_cast<ScanObject*>(self)->busy = false;
        return self;
    });
}

void DeleteScan(PyObject* self) {
    // The threads are stopped and joined: they never take the interpreter lock.
    delete reinterpret_cast<ScanObject*>(self)->scan;
    PyTypeObject* const type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

PyObject* NextOfScan(PyObject* self) {
    return WithScan(self, [](LocalScan& scan) -> PyObject* {
        try {
            return scan.next().release().ptr();
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (...) {
            // An exception out of the iterator (an interrupt among them) ends the scan.
            const std::exception_ptr failure = std::current_exception();
            scan.close();
            std::rethrow_exception(failure);
        }
    });
}

PyObject* CloseScan(PyObject* self, PyObject*) {
    return WithScan(self, [](LocalScan& scan) -> PyObject* {
        scan.close();
        Py_RETURN_NONE;
    });
}

PyMethodDef ScanMethods[] = {
    {"close", CloseScan, METH_NOARGS,
     "Stops the threads, waiting for the files they are reading; next() then raises "
     "StopIteration."},
    {nullptr, nullptr, 0, nullptr}};

PyType_Slot ScanSlots[] = {
    {Py_tp_doc, const_cast<char*>(
                    "_LocalScan(paths, recursive, jobs): the facts dicts of the files that paths "
                    "stand for, listed when it is made, read on jobs threads of its own from the "
                    "first next(), in the order of the list. An exception out of next(), close() "
                    "and dropping it stop the threads.")},
    {Py_tp_new, reinterpret_cast<void*>(NewScan)},
    {Py_tp_dealloc, reinterpret_cast<void*>(DeleteScan)},
    {Py_tp_iter, reinterpret_cast<void*>(PyObject_SelfIter)},
    {Py_tp_iternext, reinterpret_cast<void*>(NextOfScan)},
    {Py_tp_methods, ScanMethods},
    {0, nullptr}};

PyType_Spec ScanSpec = {"ptiolite._ptiolite._LocalScan", sizeof(ScanObject), 0,
                        Py_TPFLAGS_DEFAULT, ScanSlots};

} // namespace

void RegisterScan(py::module_& module) {
    PyObject* const type = PyType_FromSpec(&ScanSpec);
    if (type == nullptr)
        throw py::error_already_set();
    module.add_object("_LocalScan", py::reinterpret_steal<py::object>(type));
}

} // namespace PtIOLite::Python
