// Rows.cpp - states the files of a chunk and reads those that changed, giving back one compact
// tuple per file: what the vault index stores, and what a worker of a cluster sends back, many
// files to a message, instead of a dict per file.
#include "Rows.h"

#include "Arguments.h"
#include "Facts.h"
#include "InterpreterLock.h"

#include "answers/FileAnswers.h"
#include "answers/JsonLine.h"
#include "common/Unicode.h"
#include "text/GuidText.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace PtIOLite::Python {

namespace py = pybind11;
using Answers::FileAnswers;
using Answers::Input;
using Tools::Printable;

namespace {

// What tells a file's content apart from what was read before: size, modification and change
// times in nanoseconds, file id and device. A file rewritten in place changes its times, one
// replaced by rename its id.
using FileState = std::array<std::int64_t, 5>;

std::optional<FileState> StateOf(const std::string& opened) {
    struct stat status {};
    // stat follows a symbolic link, as the reading does. It never blocks, whatever the file is.
    if (::stat(opened.c_str(), &status) != 0)
        return std::nullopt;
    auto nanoseconds = [](const timespec& time) {
        return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
    };
    return FileState{static_cast<std::int64_t>(status.st_size), nanoseconds(status.st_mtim),
                     nanoseconds(status.st_ctim), static_cast<std::int64_t>(status.st_ino),
                     static_cast<std::int64_t>(status.st_dev)};
}

// What the index holds of a file: (name, id, readable, size, mtime_ns, ctime_ns, inode,
// device), as the index module selects it; None for a file it does not hold.
struct KnownFile {
    py::object id;
    bool readable = false;
    std::optional<FileState> state;
};

std::optional<KnownFile> Known(py::handle row) {
    if (row.is_none())
        return std::nullopt;
    const py::sequence fields = py::reinterpret_borrow<py::sequence>(row);
    KnownFile known;
    if (fields.size() != 3 + FileState{}.size())
        throw py::value_error("a file of the index is (name, id, readable, and its state)");
    known.id = fields[1];
    known.readable = fields[2].cast<bool>();
    if (!fields[3].is_none()) {
        FileState state{};
        for (std::size_t i = 0; i < state.size(); ++i)
            state[i] = fields[3 + i].cast<std::int64_t>();
        known.state = state;
    }
    return known;
}

// One file of the chunk: what to read it as, what the index knew of it, and what it is now.
struct ChunkFile {
    Input input;
    std::optional<KnownFile> known;
    std::optional<FileState> state;
    bool changed = true;
    std::int64_t readAt = 0;
};

std::int64_t NowNanoseconds() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

// A property as (number, position, id, kind, text, integer, real, seconds): the value in the
// column of its kind, None in the others. A bool is the integer 0 or 1; a date-time its seconds
// since 1970 (-1 for one the library could not represent).
py::tuple PropertyRow(const py::int_& number, std::size_t position,
                      const Answers::PropertyAnswer& property) {
    const PtQdrPropVariant& value = property.value;
    py::object text = py::none(), integer = py::none(), real = py::none(), seconds = py::none();
    switch (value.kind()) {
    case PtQdrPropVariant::KindString:
        text = PropertyValue(value);
        break;
    case PtQdrPropVariant::KindInt:
        integer = py::int_(value.getInt());
        break;
    case PtQdrPropVariant::KindUInt:
        integer = py::int_(value.getUInt());
        break;
    case PtQdrPropVariant::KindBool:
        integer = py::int_(value.getBool() ? 1 : 0);
        break;
    case PtQdrPropVariant::KindDouble:
        real = py::float_(value.getDouble());
        break;
    case PtQdrPropVariant::KindTime:
        seconds = py::int_(static_cast<std::int64_t>(value.getTime()));
        break;
    default:
        break;
    }
    return py::make_tuple(number, position, property.id, Answers::KindName(value.kind()), text,
                          integer, real, seconds);
}

// One file's answers, with every Forgemont property, and the GUIDs of its sets, which the
// answers leave out: read through one facts query.
struct ReadFile {
    FileAnswers answers;
    std::vector<GUID> setGuids;
};

ReadFile Read(const Input& input) {
    static const Answers::PropertyRequest everyProperty{{}, true};
    ReadFile read;
    QdrFileFacts facts;
    read.answers = Answers::AskFile(input, everyProperty, facts);
    read.setGuids = std::move(facts.setGuids);
    return read;
}

py::object Optional(bool present, py::object value) { return present ? value : py::none(); }

// The rows of the files of a chunk that were read: each file's row and those of its properties
// and sets, all led by the file's number among them (0, 1, ...), to which the index adds the
// first row id it gives the chunk.
struct ChunkRows {
    py::list files, properties, sets;

    void Add(const ChunkFile& file, const ReadFile& read) {
        const FileAnswers& answers = read.answers;
        const py::int_ number(files.size());
        py::list row;
        row.append(number);
        row.append(py::bytes(answers.name));
        for (std::size_t i = 0; i < FileState{}.size(); ++i)
            row.append(file.state ? py::object(py::int_((*file.state)[i])) : py::none());
        row.append(file.readAt);
        row.append(py::str(Printable(answers.name)));
        const bool readable = answers.readable();
        row.append(py::bool_(readable));
        row.append(Optional(!readable, Utf8Text(answers.problem)));
        row.append(py::str(PtIOLite_ReasonWord(answers.reason)));
        const bool hasOffset = PtIOLite_ReasonHasOffset(answers.reason) != 0;
        row.append(Optional(hasOffset, py::int_(answers.reasonOffset)));
        row.append(Optional(answers.reason == PTIOLITE_REASON_ENTRY_CUT,
                            py::int_(answers.reasonEntry)));
        const bool version = readable && answers.hasVersion;
        const bool marlin = readable && answers.marlin;
        const bool marlinPair = marlin && answers.hasMarlinPair;
        for (py::object field :
             {Optional(readable, py::bool_(answers.extension)),
              Optional(readable, py::bool_(answers.drawing())),
              Optional(readable, py::bool_(answers.forgemont)),
              Optional(version, Utf8Text(answers.versionText)),
              Optional(version, py::int_(answers.major)),
              Optional(version, py::int_(answers.minor)),
              Optional(readable, py::bool_(answers.marlin)),
              Optional(marlin, Utf8Text(answers.marlinMarker)),
              Optional(marlinPair, py::int_(answers.beforeDot)),
              Optional(marlinPair, py::int_(answers.afterDot))})
            row.append(field);
        files.append(py::tuple(row));
        if (!readable)
            return;
        std::size_t position = 0;
        for (const Answers::PropertyAnswer& property : answers.properties)
            properties.append(PropertyRow(number, position++, property));
        position = 0;
        for (const GUID& guid : read.setGuids)
            sets.append(py::make_tuple(number, position++, Text::BracedGuidText(guid)));
    }
};

// The rows of items, each (name, problem, reason, known): the name (bytes), problem (None for a
// file to read) and reason of an input listed by _collect_inputs, and what the index holds of the file (see
// Known) or None. A file whose state (size, times, file id, device) is the one the index holds
// is left as it is; every other file is read. The state is taken before the file is read, so
// that a file changed while it is read differs on the next run. A relative name is opened in
// folder when one is given.
//
// Gives (files, unchanged, unchanged_unreadable, new, replaced, file_rows, property_rows,
// set_rows): the count of items, of those left as they are and of those among them that are
// unreadable, of those the index did not hold, the ids of the index's rows that the files read
// replace, and the rows of ChunkRows.
py::tuple IndexRows(py::iterable items, py::object folder) {
    const std::string base = folder.is_none() ? std::string() : FileName(folder);
    std::vector<ChunkFile> files;
    for (py::handle item : items) {
        const py::sequence fields = py::reinterpret_borrow<py::sequence>(item);
        ChunkFile file;
        file.input.name = fields[0].cast<std::string>();
        if (!fields[1].is_none()) {
            file.input.problem = fields[1].cast<std::string>();
            file.input.reason = fields[2].cast<std::int32_t>();
        } else if (!base.empty() && file.input.name.rfind('/', 0) != 0) {
            file.input = Answers::FileInput(file.input.name, base + "/" + file.input.name);
        }
        file.known = Known(fields[3]);
        files.push_back(std::move(file));
    }
    std::vector<ReadFile> answers;
    WithoutInterpreterLock([&files, &answers] {
        for (ChunkFile& file : files) {
            if (file.input.problem.empty())
                file.state = StateOf(file.input.nameToOpen());
            file.changed = !file.state || !file.known || file.known->state != file.state;
            if (file.changed)
                answers.push_back(Read(file.input));
        }
        const std::int64_t readAt = NowNanoseconds();
        for (ChunkFile& file : files)
            file.readAt = readAt;
    });
    ChunkRows rows;
    py::list replaced;
    std::size_t unchanged = 0, unchangedUnreadable = 0, added = 0, next = 0;
    for (const ChunkFile& file : files) {
        if (!file.changed) {
            ++unchanged;
            unchangedUnreadable += !file.known->readable;
            continue;
        }
        if (file.known)
            replaced.append(file.known->id);
        else
            ++added;
        rows.Add(file, answers[next++]);
    }
    return py::make_tuple(files.size(), unchanged, unchangedUnreadable, added, replaced,
                          rows.files, rows.properties, rows.sets);
}

} // namespace

void RegisterRows(py::module_& module) {
    module.def("_index_rows", &IndexRows, py::arg("items"), py::arg("folder") = py::none());
}

} // namespace PtIOLite::Python
