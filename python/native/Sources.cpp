// Sources.cpp - facts from memory and from file objects, through the library's reader.
#include "Sources.h"

#include "Arguments.h"
#include "Facts.h"
#include "InterpreterLock.h"

#include "answers/FileAnswers.h"
#include "common/Unicode.h"

#include <PtIOLite.h>

#include <cxxabi.h>

#include <cstring>
#include <memory>
#include <string>

namespace PtIOLite::Python {

namespace py = pybind11;
using Answers::FileAnswers;
using Answers::Input;

namespace {

const Answers::PropertyRequest EveryProperty{{}, true};

// The name that goes with bytes: none, or a path's bytes, shown as a file's would be.
std::string NameOf(py::handle name) { return name.is_none() ? std::string() : FileName(name); }

FileAnswers AnswersOfFacts(const std::string& name, QdrFileFacts& facts) {
    const Input input{name, {}, PTIOLITE_REASON_NOT_OPENED, {}, false};
    return Answers::AnswersOf(input, EveryProperty, facts);
}

// A buffer of the buffer protocol, released on every path.
class HeldBuffer {
public:
    explicit HeldBuffer(py::handle data) {
        if (PyObject_GetBuffer(data.ptr(), &view_, PyBUF_SIMPLE) != 0)
            throw py::error_already_set();
    }
    ~HeldBuffer() {
        if (view_.obj != nullptr)
            PyBuffer_Release(&view_);
    }
    HeldBuffer(const HeldBuffer&) = delete;
    HeldBuffer& operator=(const HeldBuffer&) = delete;

    const void* data() const noexcept { return view_.buf; }
    std::uint64_t size() const noexcept { return static_cast<std::uint64_t>(view_.len); }

    // Gives the buffer up unreleased: see Abandoning.
    void abandon() noexcept { view_.obj = nullptr; }

private:
    Py_buffer view_{};
};

// The library's reader over a file object, which the caller keeps alive. Each call takes the
// interpreter lock for the object's own methods only, and holds no Python object beyond it. An
// exception of the object is kept and the read reported as failed, so that the library stops;
// the caller raises it again once the library has returned.
class FileObjectReader final : public QdrByteReader {
public:
    explicit FileObjectReader(py::handle file)
        : file_(file), readsInto_(py::hasattr(file, "readinto")) {}
    // A kept exception is a Python object: released with the lock taken, by the caller, which
    // holds it.
    ~FileObjectReader() override = default;

    bool readAt(std::uint64_t offset, void* buffer, std::size_t size,
                std::size_t& delivered) override {
        delivered = 0;
        return WithInterpreterLock(
            [&] { return readWithLock(offset, buffer, size, delivered); });
    }

    // Raises the object's own exception, when it raised one.
    void raiseKept() {
        if (error_)
            throw std::move(*error_);
    }

    // The object gave None: a stream that does not wait had no bytes.
    bool gaveNoBytes() const noexcept { return noBytes_; }

    // Gives a kept exception up unreleased: see Abandoning.
    void abandon() noexcept { static_cast<void>(error_.release()); }

private:
    bool readWithLock(std::uint64_t offset, void* buffer, std::size_t size,
                      std::size_t& delivered) {
        try {
            if (!positioned_ || position_ != offset) {
                file_.attr("seek")(py::int_(offset));
                position_ = offset;
                positioned_ = true;
            }
            std::size_t got = 0;
            if (!(readsInto_ ? readInto(buffer, size, got) : readBytes(buffer, size, got))) {
                noBytes_ = true;
                return false;
            }
            position_ += got;
            delivered = got;
            return true;
        } catch (py::error_already_set& error) {
            error_ = std::make_unique<py::error_already_set>(std::move(error));
        } catch (py::builtin_exception& error) {
            error.set_error();
            error_ = std::make_unique<py::error_already_set>();
        }
        positioned_ = false;
        return false;
    }

    static std::size_t Count(const py::object& count, std::size_t size) {
        const Py_ssize_t got = PyNumber_AsSsize_t(py::reinterpret_borrow<py::object>(count).ptr(),
                                                  PyExc_OverflowError);
        if (got == -1 && PyErr_Occurred())
            throw py::error_already_set();
        if (got < 0 || static_cast<std::size_t>(got) > size)
            throw py::value_error("the file object read " + std::to_string(got) +
                                  " bytes where " + std::to_string(size) + " were asked for");
        return static_cast<std::size_t>(got);
    }

    bool readInto(void* buffer, std::size_t size, std::size_t& got) {
        py::object view = py::reinterpret_steal<py::object>(PyMemoryView_FromMemory(
            static_cast<char*>(buffer), static_cast<Py_ssize_t>(size), PyBUF_WRITE));
        if (!view)
            throw py::error_already_set();
        const py::object count = file_.attr("readinto")(view);
        // The bytes are the library's: an object that kept the view must not reach them later.
        view.attr("release")();
        if (count.is_none())
            return false;
        got = Count(count, size);
        return true;
    }

    bool readBytes(void* buffer, std::size_t size, std::size_t& got) {
        const py::object data = file_.attr("read")(py::int_(size));
        if (data.is_none())
            return false;
        const HeldBuffer bytes(data);
        got = Count(py::int_(bytes.size()), size);
        if (got != 0)
            std::memcpy(buffer, bytes.data(), got);
        return true;
    }

    py::handle file_;
    bool readsInto_;
    std::uint64_t position_ = 0;
    bool positioned_ = false;
    bool noBytes_ = false;
    std::unique_ptr<py::error_already_set> error_;
};

// The name that a file object's facts show: name, or the object's own name when it is a path.
std::string ShownNameOf(py::handle file, py::handle name) {
    if (!name.is_none())
        return NameOf(name);
    const py::object own = py::getattr(file, "name", py::none());
    return PyUnicode_Check(own.ptr()) || PyBytes_Check(own.ptr()) ? NameOf(own) : std::string();
}

// Gives what action gives; when the thread is being ended by a finalizing interpreter, as it
// takes the lock again, held gives up its Python objects unreleased, left to the ending process:
// a thread without the lock may not touch them.
template <typename Held, typename Action>
auto Abandoning(Held& held, Action action) {
    try {
        return action();
    } catch (abi::__forced_unwind&) {
        held.abandon();
        throw;
    }
}

} // namespace

bool IsFileObject(py::handle object) {
    if (PyUnicode_Check(object.ptr()) || PyBytes_Check(object.ptr()) ||
        py::hasattr(object, "__fspath__"))
        return false;
    return py::hasattr(object, "seek") &&
           (py::hasattr(object, "readinto") || py::hasattr(object, "read"));
}

py::dict FactsOfBuffer(py::handle data, py::handle name) {
    const std::string shown = NameOf(name);
    const WideString extensionName = ExtensionPath(shown);
    HeldBuffer bytes(data);
    const FileAnswers answers = Abandoning(bytes, [&] {
        return WithoutInterpreterLock([&] {
            QdrFileFacts facts;
            GetQdrFileFactsFromMemory(bytes.data(), bytes.size(), extensionName.c_str(), facts);
            return AnswersOfFacts(shown, facts);
        });
    });
    return FactsDict(answers);
}

py::dict FactsOfFileObject(py::handle file, py::handle name) {
    const std::string shown = ShownNameOf(file, name);
    const WideString extensionName = ExtensionPath(shown);
    FileObjectReader reader(file);
    FileAnswers answers = Abandoning(reader, [&] {
        return WithoutInterpreterLock([&] {
            QdrFileFacts facts;
            GetQdrFileFactsFromReader(reader, extensionName.c_str(), facts);
            return AnswersOfFacts(shown, facts);
        });
    });
    reader.raiseKept();
    if (reader.gaveNoBytes())
        answers.problem = "cannot read " + Tools::Quoted(shown) +
                          ": the file object had no bytes to give (it does not wait for them)";
    return FactsDict(answers);
}

} // namespace PtIOLite::Python
