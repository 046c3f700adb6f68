// InterpreterLock.h - runs native work with the interpreter lock released, and Python work from a
// thread that released it, without pybind11's guard objects: a finalizing interpreter ends a
// thread that takes the lock again (a daemon thread of the caller) by unwinding it, which a
// guard's destructor, being noexcept, would turn into an abort of the process.
#ifndef PTIOLITE_PYTHON_INTERPRETERLOCK_H
#define PTIOLITE_PYTHON_INTERPRETERLOCK_H

#include <Python.h>

#include <cxxabi.h>

#include <type_traits>

namespace PtIOLite::Python {

namespace Detail {

// Gives what action gives, calling leave after it on every path, also when it throws, but one: a
// thread being ended by a finalizing interpreter, where it takes the lock, holds no lock to give.
template <typename Action, typename Leave>
auto Bracketed(Action& action, Leave leave) {
    try {
        if constexpr (std::is_void_v<decltype(action())>) {
            action();
            leave();
        } else {
            auto result = action();
            leave();
            return result;
        }
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        leave();
        throw;
    }
}

} // namespace Detail

// Gives what action gives, run with the interpreter lock released; the lock is taken again on
// every path, also when action throws. Called with the lock held.
template <typename Action>
auto WithoutInterpreterLock(Action action) {
    PyThreadState* const state = PyEval_SaveThread();
    return Detail::Bracketed(action, [state] { PyEval_RestoreThread(state); });
}

// Gives what action gives, run with the interpreter lock taken by a thread that released it (or
// never held it); the lock is given back on every path, also when action throws.
template <typename Action>
auto WithInterpreterLock(Action action) {
    const PyGILState_STATE state = PyGILState_Ensure();
    return Detail::Bracketed(action, [state] { PyGILState_Release(state); });
}

} // namespace PtIOLite::Python

#endif // PTIOLITE_PYTHON_INTERPRETERLOCK_H
