// Inputs.cpp - turns a front end's arguments into the list of files to read, walking folders.
#include "answers/Inputs.h"

#include "common/Unicode.h"
#include "common/Platform.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace PtIOLite::Answers {

namespace fs = std::filesystem;
using Tools::DecodeUtf8;
using Tools::IsSeparator;
using Tools::NameOf;
using Tools::NativePath;
using Tools::Quoted;
using Tools::Utf8Decoding;

namespace {

Input Problem(const std::string& name, std::string problem) {
    return Input{name, std::move(problem), PTIOLITE_REASON_NOT_OPENED, {}, false};
}

std::string ChildName(const std::string& folder, const std::string& leaf) {
    // '/' works as a separator on both platforms and keeps the output the same on both.
    if (folder.empty() || IsSeparator(folder.back()))
        return folder + leaf;
#ifdef _WIN32
    // A drive alone ("C:") stands for the drive's current folder, which holds "C:leaf"; "C:/leaf"
    // would be at its root.
    if (folder.size() == 2 && folder[1] == ':')
        return folder + leaf;
#endif
    return folder + "/" + leaf;
}

// Whether a leaf name found in a folder has the drawing extension. The library decides; a leaf
// that is not valid Unicode is asked about with its ill-formed bytes replaced, and then becomes
// a problem of its own rather than being skipped unseen.
bool HasDrawingExtension(const std::string& leaf) {
    WideString wide;
    DecodeUtf8(leaf, wide, Utf8Decoding::Replace);
    return IsPlotraneExtension(wide.c_str());
}

// What listing a folder tells of one of its entries, from the listing's own file type where it
// gives one, else from a status query of the entry.
struct Entry {
    enum Kind {
        Folder,        // entered
        File,          // read, with the drawing extension
        LinkedFolder,  // a symbolic link to a folder: not entered, so that a link makes no cycle
        Other,         // a pipe, socket or device: never read, since it may block or never end
        BrokenLink,    // a symbolic link whose target could not be found: reason says why
        Unknown,       // its type could not be found: reason says why
    };
    std::string leaf;
    Kind kind;
    std::string reason;
};

#ifdef _WIN32
// The system's own listing of the folder's long form, which also lists a folder beyond 260
// units and gives every entry's type. Win32's own reading of the names would list the wrong
// folder there, and take an entry named like a device (CON.qdr) for the device.
bool ListEntries(const std::string& folder, std::vector<Entry>& found, std::string& reason) {
    std::vector<Tools::FolderEntry> listed;
    if (!Tools::ListFolder(folder, listed, reason))
        return false;
    found.reserve(listed.size());
    for (Tools::FolderEntry& entry : listed) {
        const Entry::Kind kind = entry.type == Tools::FolderEntry::Folder ? Entry::Folder
                                 : entry.type == Tools::FolderEntry::File ? Entry::File
                                                                          : Entry::LinkedFolder;
        found.push_back({std::move(entry.leaf), kind, {}});
    }
    return true;
}
#else
// The type that the listing gave is taken as it is (no status query per entry); only a link's
// target, and an entry of a listing that gives no type, are looked at.
Entry EntryOf(const fs::directory_entry& entry) {
    std::string leaf = NameOf(entry.path().filename());
    std::error_code error;
    const bool link = entry.is_symlink(error);
    if (error)
        return {std::move(leaf), Entry::Unknown, error.message()};
    if (link) {
        const fs::file_status target = entry.status(error);  // a dangling or looping link fails
        if (error)
            return {std::move(leaf), Entry::BrokenLink, error.message()};
        if (target.type() == fs::file_type::directory)
            return {std::move(leaf), Entry::LinkedFolder, {}};
        return {std::move(leaf), target.type() == fs::file_type::regular ? Entry::File : Entry::Other,
                {}};
    }
    // The entry's own type, from the listing where it gave one.
    const bool folder = entry.is_directory(error);
    if (error)
        return {std::move(leaf), Entry::Unknown, error.message()};
    if (folder)
        return {std::move(leaf), Entry::Folder, {}};
    return {std::move(leaf), entry.is_regular_file(error) ? Entry::File : Entry::Other, {}};
}

bool ListEntries(const std::string& folder, std::vector<Entry>& found, std::string& reason) {
    std::error_code error;
    fs::directory_iterator entries(NativePath(folder), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error))
        found.push_back(EntryOf(*entries));
    if (error)
        reason = error.message();
    return !error;
}
#endif

void CollectFolder(const std::string& folder, std::vector<Input>& inputs) {
    std::vector<Entry> found;
    std::string reason;
    if (!ListEntries(folder, found, reason)) {
        inputs.push_back(Problem(folder, "cannot read folder " + Quoted(folder) + ": " + reason));
        return;
    }

    // Byte order of UTF-8 names is code point order: the same on every platform.
    std::sort(found.begin(), found.end(),
              [](const Entry& a, const Entry& b) { return a.leaf < b.leaf; });
    // Every entry that may be a drawing is answered once: one that cannot be read is reported
    // with its reason, never left out unseen. Room for all at once, so that a large folder does
    // not make the list grow by copies; doubled at least, so that many small folders do not
    // copy it each.
    const std::size_t needed = inputs.size() + found.size();
    if (needed > inputs.capacity())
        inputs.reserve(std::max(needed, 2 * inputs.capacity()));
    for (const Entry& entry : found) {
        const std::string name = ChildName(folder, entry.leaf);
        if (entry.kind == Entry::Folder) {
            CollectFolder(name, inputs);
        } else if (HasDrawingExtension(entry.leaf)) {
            switch (entry.kind) {
            case Entry::File:
                inputs.push_back(FileInput(name));
                break;
            case Entry::LinkedFolder:
                inputs.push_back(Problem(
                    name, Quoted(name) + " is a link to a folder, which -r does not follow"));
                inputs.back().reason = PTIOLITE_REASON_NOT_A_FILE;
                break;
            case Entry::Other:
                inputs.push_back(
                    Problem(name, "cannot open " + Quoted(name) + ": not a regular file"));
                inputs.back().reason = PTIOLITE_REASON_NOT_A_FILE;
                break;
            default:
                inputs.push_back(Problem(name, "cannot open " + Quoted(name) + ": " + entry.reason));
                break;
            }
        } else if (entry.kind == Entry::Unknown) {
            // Without its type the entry may be a folder that holds drawings. A link, even a
            // broken one, is never entered, so one without the extension hides nothing.
            inputs.push_back(Problem(
                name, "cannot tell whether " + Quoted(name) + " is a folder: " + entry.reason));
        }
    }
}

} // namespace

Input FileInput(const std::string& name, const std::string& opened) {
    Input input{name, {}, PTIOLITE_REASON_NOT_OPENED, opened, false};
    // A NUL would end the name early, so that another file would be read in its place (a list
    // of names may hold one).
    if (input.nameToOpen().find('\0') != std::string::npos) {
        input.problem = Quoted(name) + ": the name holds a NUL byte, which no file name can hold";
        return input;
    }
#ifdef _WIN32
    WideString wide;
    if (!DecodeUtf8(input.nameToOpen(), wide, Utf8Decoding::Strict))
        input.problem = Quoted(name) + ": the name is not valid Unicode";
#endif
    return input;
}

bool ReadFacts(const Input& input, QdrFileFacts& facts) {
#ifdef _WIN32
    // The long form, which the library opens as it is.
    return GetQdrFileFacts(Tools::LongPath(input.nameToOpen()).c_str(), facts);
#else
    return GetQdrFileFactsOfSystemName(input.nameToOpen().c_str(), facts);
#endif
}

std::vector<Input> CollectInputs(const std::vector<std::string>& arguments, bool recursive) {
    std::vector<Input> inputs;
    for (const std::string& name : arguments) {
        // A name is read as a file without a look at it first: reading tells a missing file, a
        // folder or a pipe apart (AskFile) where the library finds nothing. Only -r asks whether
        // the name is a folder to walk.
        Input input = FileInput(name);
        if (recursive && input.problem.empty() && Tools::IsFolder(name))
            CollectFolder(name, inputs);
        else
            inputs.push_back(std::move(input));
    }
    return inputs;
}

std::vector<std::string> NamesOfList(std::string_view list, bool nulSeparated) {
    std::vector<std::string> names;
    const char separator = nulSeparated ? '\0' : '\n';
    while (!list.empty()) {
        const std::size_t end = std::min(list.find(separator), list.size());
        std::string_view name = list.substr(0, end);
        list.remove_prefix(std::min(end + 1, list.size()));
        if (!nulSeparated && !name.empty() && name.back() == '\r')
            name.remove_suffix(1);
        if (!name.empty())
            names.emplace_back(name);
    }
    return names;
}

} // namespace PtIOLite::Answers
