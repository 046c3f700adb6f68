// Module.cpp - ptiolite._ptiolite: the library's seven queries and its facts, for Python. Every
// call into the library runs with the interpreter lock released, so that threads read files in
// parallel.
#include "Arguments.h"
#include "Facts.h"
#include "InterpreterLock.h"
#include "Rows.h"
#include "Scan.h"
#include "Sources.h"

#include "answers/Inputs.h"
#include "answers/JsonLine.h"
#include "answers/Summary.h"

#include <PtIOLite.h>

#include <pybind11/pybind11.h>

#include <climits>
#include <string>
#include <vector>

namespace {

namespace py = pybind11;
using namespace PtIOLite::Python;
using PtIOLite::Answers::FileAnswers;
using PtIOLite::Answers::Input;
using PtIOLite::WideString;

// The facts of a name that is not UTF-8 (on POSIX), opened by its bytes: the queries below read
// their answers from them, as the facts answer exactly what each query does.
PtIOLite::QdrFileFacts FactsOfBytes(const LibraryName& name) {
    PtIOLite::QdrFileFacts facts;
    PtIOLite::GetQdrFileFactsOfSystemName(name.bytes.c_str(), facts);
    return facts;
}

bool HasDrawingExtension(py::handle path) {
    const WideString wide = ExtensionPath(FileName(path));
    return WithoutInterpreterLock([&wide] { return PtIOLite::IsPlotraneExtension(wide.c_str()); });
}

bool IsForgemont(py::handle path) {
    const LibraryName name = LibraryNameOf(FileName(path));
    return WithoutInterpreterLock([&name] {
        if (!name.utf16)
            return FactsOfBytes(name).forgemont;
        return PtIOLite::IsForgemontQdrFile(name.path.c_str());
    });
}

py::object ForgemontVersion(py::handle path, py::handle versionType) {
    const LibraryName name = LibraryNameOf(FileName(path));
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    WideString text;
    const bool found = WithoutInterpreterLock([&] {
        if (name.utf16)
            return PtIOLite::GetForgemontFileVersion(name.path.c_str(), major, minor, text);
        PtIOLite::QdrFileFacts facts = FactsOfBytes(name);
        major = facts.major;
        minor = facts.minor;
        text = std::move(facts.versionText);
        return facts.fileVersion;
    });
    if (!found)
        return py::none();
    return versionType(major, minor, Text(text));
}

py::object Marlin(py::handle path, py::handle marlinType) {
    const LibraryName name = LibraryNameOf(FileName(path));
    const WideString& wide = name.path;
    WideString marker;
    bool found = false;
    bool pairWritten = false;
    std::int32_t beforeDot = INT_MIN;
    std::int32_t afterDot = INT_MIN;
    if (!name.utf16) {
        const PtIOLite::QdrFileFacts facts =
            WithoutInterpreterLock([&name] { return FactsOfBytes(name); });
        if (!facts.marlin)
            return py::none();
        const py::object pair = facts.marlinPairWritten
                                    ? py::object(py::make_tuple(facts.beforeDot, facts.afterDot))
                                    : py::none();
        return marlinType(Text(facts.marlinMarker), pair);
    }
    WithoutInterpreterLock([&] {
        found = PtIOLite::IsMarlinQdrFile(wide.c_str(), marker, beforeDot, afterDot);
        // The pair is written only when the file holds one, and any pair can be stored: when the
        // first sentinel comes back unchanged, a second one tells whether it was written.
        pairWritten = beforeDot != INT_MIN || afterDot != INT_MIN;
        if (found && !pairWritten) {
            beforeDot = 0;
            afterDot = 0;
            PtIOLite::IsMarlinQdrFile(wide.c_str(), marker, beforeDot, afterDot);
            pairWritten = beforeDot != 0 || afterDot != 0;
        }
    });
    if (!found)
        return py::none();
    const py::object pair =
        pairWritten ? py::object(py::make_tuple(beforeDot, afterDot)) : py::none();
    return marlinType(Text(marker), pair);
}

// The variant query's answer for propId from the facts of a name opened by its bytes: found
// exactly when the facts list the id, with the value they list.
bool PropertyOfBytes(const LibraryName& name, std::uint32_t propId,
                     PtIOLite::PtQdrPropVariant& value) {
    PtIOLite::QdrFileFacts facts = FactsOfBytes(name);
    for (PtIOLite::QdrFileFacts::Property& property : facts.forgemontProperties) {
        if (property.id == propId) {
            value = std::move(property.value);
            return true;
        }
    }
    return false;
}

py::object ForgemontProperty(py::handle path, py::handle id, py::object missing) {
    const LibraryName name = LibraryNameOf(FileName(path));
    const std::uint32_t propId = PropertyId(id);
    PtIOLite::PtQdrPropVariant value;
    const bool found = WithoutInterpreterLock([&] {
        return name.utf16 ? PtIOLite::GetForgemontAppInfoProperty(name.path.c_str(), propId, value)
                          : PropertyOfBytes(name, propId, value);
    });
    return found ? PropertyValue(value) : missing;
}

py::object ForgemontPropertyText(py::handle path, py::handle id) {
    const LibraryName name = LibraryNameOf(FileName(path));
    const std::uint32_t propId = PropertyId(id);
    WideString text;
    const bool found = WithoutInterpreterLock([&] {
        if (name.utf16)
            return PtIOLite::GetForgemontAppInfoProperty(name.path.c_str(), propId, text);
        // The text query gives a text value's text and '' for a value of another kind.
        PtIOLite::PtQdrPropVariant value;
        const bool known = PropertyOfBytes(name, propId, value);
        if (known && value.kind() == PtIOLite::PtQdrPropVariant::KindString)
            text = value.getString();
        return known;
    });
    return found ? py::object(Text(text)) : py::none();
}

// The Forgemont set's GUID as the 16 bytes of its UUID: the three fields big-endian, then the
// eight bytes as they are.
py::bytes ForgemontSetBytes() {
    const GUID& guid = PtIOLite::GuidForgemontQDR();
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>(guid.Data1 >> shift & 0xFF);
    for (std::uint16_t field : {guid.Data2, guid.Data3}) {
        bytes += static_cast<char>(field >> 8 & 0xFF);
        bytes += static_cast<char>(field & 0xFF);
    }
    bytes.append(reinterpret_cast<const char*>(guid.Data4), sizeof guid.Data4);
    return py::bytes(bytes);
}

py::list Dicts(const std::vector<Input>& inputs) {
    const std::vector<FileAnswers> answers =
        WithoutInterpreterLock([&inputs] { return ReadAnswers(inputs); });
    py::list dicts;
    for (const FileAnswers& answer : answers)
        dicts.append(FactsDict(answer));
    return dicts;
}

py::dict Facts(py::handle source, py::handle name) {
    if (IsFileObject(source))
        return FactsOfFileObject(source, name);
    if (!name.is_none())
        throw py::type_error("name is given only with a file object; a path names itself");
    const std::string path = FileName(source);
    const std::vector<Input> inputs = WithoutInterpreterLock(
        [&path] { return PtIOLite::Answers::CollectInputs({path}, false); });
    return Dicts(inputs)[0];  // one argument, not recursive: one input
}

// The inputs that paths stand for, in qdrinfo's order and with its problems, as tuples of the
// name (bytes), the problem (None for a file to read) and the problem's reason: the plain form in
// which they travel to the workers of a cluster.
py::list CollectInputs(py::iterable paths, bool recursive) {
    std::vector<std::string> names;
    for (py::handle path : paths)
        names.push_back(FileName(path));
    const std::vector<Input> inputs = WithoutInterpreterLock(
        [&names, recursive] { return PtIOLite::Answers::CollectInputs(names, recursive); });
    py::list pairs;
    for (const Input& input : inputs)
        pairs.append(py::make_tuple(py::bytes(input.name),
                                    input.problem.empty() ? py::object(py::none())
                                                          : py::object(py::str(input.problem)),
                                    input.reason));
    return pairs;
}

// The names of a list of files, split as qdrinfo's --files-from splits them.
py::list NamesOfList(const py::bytes& list, bool nulSeparated) {
    py::list names;
    for (const std::string& name : PtIOLite::Answers::NamesOfList(std::string(list), nulSeparated))
        names.append(py::bytes(name));
    return names;
}

// The facts dicts of inputs made by CollectInputs, in their order. A relative name is opened in
// folder when one is given (bytes: the folder of the process that listed it, since a worker of a
// cluster runs elsewhere), and shown as it is.
py::list ReadInputs(py::iterable pairs, py::object folder) {
    const std::string base = folder.is_none() ? std::string() : FileName(folder);
    std::vector<Input> inputs;
    for (py::handle pair : pairs) {
        const py::sequence items = py::reinterpret_borrow<py::sequence>(pair);
        Input input{items[0].cast<std::string>(), {}, PTIOLITE_REASON_NOT_OPENED, {}, false};
        if (!items[1].is_none()) {
            input.problem = items[1].cast<std::string>();
            input.reason = items[2].cast<std::int32_t>();
        } else if (!base.empty() && input.name.rfind('/', 0) != 0) {
            input = PtIOLite::Answers::FileInput(input.name, base + "/" + input.name);
        }
        inputs.push_back(std::move(input));
    }
    return Dicts(inputs);
}

// The JSON line of a facts dict, without its line break, from qdrinfo's own writer.
std::string JsonLine(py::handle facts) {
    std::string line = PtIOLite::Answers::JsonLine(AnswersOfDict(facts));
    line.pop_back();
    return line;
}

// qdrinfo's summary of facts dicts: their counts, its line and its exit status.
class Tally {
public:
    void add(py::handle facts) {
        const py::dict dict = py::reinterpret_borrow<py::dict>(facts);
        const bool readable = dict["readable"].cast<bool>();
        if (!readable) {
            tally_.add(false, false, false, false);
            return;
        }
        tally_.add(true, dict["forgemont"].cast<bool>(), dict["marlin"].cast<bool>(),
                   dict["drawing"].cast<bool>());
    }
    // The counts of a chunk of files, made where the files were read.
    void addCounts(std::uint64_t files, std::uint64_t read, std::uint64_t forgemont,
                   std::uint64_t marlin, std::uint64_t notDrawings, std::uint64_t unreadable) {
        PtIOLite::Answers::Tally counts;
        counts.files = files;
        counts.read = read;
        counts.forgemont = forgemont;
        counts.marlin = marlin;
        counts.notDrawings = notDrawings;
        counts.unreadable = unreadable;
        tally_.add(counts);
    }
    // (files, read, forgemont, marlin, not_drawings, unreadable), as add_counts takes them.
    py::tuple counts() const {
        return py::make_tuple(tally_.files, tally_.read, tally_.forgemont, tally_.marlin,
                              tally_.notDrawings, tally_.unreadable);
    }
    std::string text() const { return tally_.text(); }
    int exitStatus() const { return tally_.exitStatus(); }

private:
    PtIOLite::Answers::Tally tally_;
};

} // namespace

PYBIND11_MODULE(_ptiolite, module) {
    module.doc() = "The queries of libptiolite on QDR drawing files.";
    const py::object namedtuple = py::module_::import("collections").attr("namedtuple");
    const py::object versionType = namedtuple("ForgemontVersion", "major minor text");
    const py::object marlinType = namedtuple("Marlin", "marker pair");
    versionType.attr("__module__") = "ptiolite";
    marlinType.attr("__module__") = "ptiolite";
    module.attr("ForgemontVersion") = versionType;
    module.attr("Marlin") = marlinType;

    module.def("has_drawing_extension", &HasDrawingExtension, py::arg("path"),
               "Whether the file name ends in the drawing extension .QDR, letter case ignored. "
               "The file is not opened.");
    module.def("is_forgemont", &IsForgemont, py::arg("path"),
               "Whether the path has the drawing extension and the file is a Forgemont drawing.");
    module.def(
        "forgemont_version",
        [versionType](py::handle path) { return ForgemontVersion(path, versionType); },
        py::arg("path"),
        "The Forgemont file version as ForgemontVersion(major, minor, text), or None.");
    module.def(
        "marlin", [marlinType](py::handle path) { return Marlin(path, marlinType); },
        py::arg("path"),
        "Marlin(marker, pair) for a Marlin drawing, pair being (before_dot, after_dot) or None "
        "when the file holds none; None for any other file.");
    module.def("forgemont_property", &ForgemontProperty, py::arg("path"), py::arg("prop_id"),
               py::arg("default") = py::none(),
               "The value of a Forgemont property as str, int, float, bool or datetime (UTC); "
               "None for a date-time the library cannot represent, and default (None unless "
               "given) when the file has no such property.");
    module.def("forgemont_property_text", &ForgemontPropertyText, py::arg("path"),
               py::arg("prop_id"),
               "A Forgemont property as the library's text: '' when its value is not a text; "
               "None when the file has none.");
    module.def("facts", &Facts, py::arg("source"), py::arg("name") = py::none(),
               "Everything the library says about the file, as a dict with the fields of one "
               "line of qdrinfo --json --all. source is a path, or a binary file object that "
               "can seek, read from its offset 0; name (with a file object only; default: the "
               "object's own name) gives the extension and the path field.");
    module.def("facts_from_bytes", &FactsOfBuffer, py::arg("data"), py::arg("name") = py::none(),
               "facts() of a drawing held in memory: bytes, bytearray, memoryview, mmap or any "
               "buffer in one piece, as a file holding the same bytes would give them; name "
               "(a path, not opened) gives the extension and the path field.");
    module.def("json_line", &JsonLine, py::arg("facts"),
               "The facts dict as qdrinfo --json writes it, one line without its line break.");
    py::class_<Tally>(module, "Tally", "The counts of qdrinfo's summary line.")
        .def(py::init<>())
        .def("add", &Tally::add, py::arg("facts"), "Counts one facts dict.")
        .def("add_counts", &Tally::addCounts, py::arg("files"), py::arg("read"),
             py::arg("forgemont"), py::arg("marlin"), py::arg("not_drawings"),
             py::arg("unreadable"), "Adds the counts of a chunk of files.")
        .def("counts", &Tally::counts,
             "The counts, (files, read, forgemont, marlin, not_drawings, unreadable), as "
             "add_counts takes them.")
        .def("text", &Tally::text, "The summary line, as qdrinfo writes it.")
        .def("exit_status", &Tally::exitStatus, "qdrinfo's exit status for the files counted.");
    module.def("_collect_inputs", &CollectInputs, py::arg("paths"), py::arg("recursive"));
    module.def("_names_of_list", &NamesOfList, py::arg("data"), py::arg("nul_separated"));
    module.def("_read_inputs", &ReadInputs, py::arg("inputs"), py::arg("folder") = py::none());
    RegisterRows(module);
    RegisterScan(module);
    // FORGEMONT_SET is made when it is first asked for: the uuid module it needs takes a tenth
    // of the package's import, which the queries and a scan do without.
    // The function is the module's own: the module outlives it, and is held borrowed.
    const py::handle self = module;
    module.def("__getattr__", [self](const std::string& name) -> py::object {
        if (name != "FORGEMONT_SET")
            throw py::attribute_error("module 'ptiolite._ptiolite' has no attribute '" + name +
                                      "'");
        const py::object set =
            py::module_::import("uuid").attr("UUID")(py::arg("bytes") = ForgemontSetBytes());
        self.attr("FORGEMONT_SET") = set;
        return set;
    });
}
