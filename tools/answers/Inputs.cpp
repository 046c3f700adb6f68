// Inputs.cpp - turns a front end's arguments into the list of files to read, walking folders.
#include "answers/Inputs.h"

#include "answers/FolderListing.h"
#include "common/Unicode.h"
#include "common/Platform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace PtIOLite::Answers {

using Tools::DecodeUtf8;
using Tools::IsSeparator;
using Tools::Quoted;
using Tools::Utf8Decoding;

namespace {

// A drive alone ("C:") stands for the drive's current folder, which holds "C:leaf"; "C:/leaf"
// would be at its root. POSIX has no drives.
bool DriveAlone(std::string_view folder) {
#ifdef _WIN32
    return folder.size() == 2 && folder[1] == ':';
#else
    (void)folder;
    return false;
#endif
}

// Most names are ASCII, whose bytes are their UTF-16 units: such a name goes into wide without
// decoding. False, with wide as it was, for any other name.
bool WidenAscii(std::string_view name, WideString& wide) {
    // Eight bytes at a time: no byte of an ASCII name has its top bit set.
    std::size_t at = 0;
    for (; name.size() - at >= 8; at += 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, name.data() + at, sizeof bytes);
        if ((bytes & 0x8080808080808080u) != 0)
            return false;
    }
    for (; at < name.size(); ++at)
        if ((name[at] & 0x80) != 0)
            return false;
    // Unit by unit into the room wide has: assigning the bytes as a range would make a string
    // of them first.
    wide.resize(name.size());
    std::copy(name.begin(), name.end(), wide.begin());
    return true;
}

Input Problem(const std::string& name, std::string problem,
              std::int32_t reason = PTIOLITE_REASON_NOT_OPENED) {
    return Input{name, std::move(problem), reason, {}, false};
}

// Appends the name of the entry leaf of folder to name. '/' works as a separator on both
// platforms and keeps the output the same on both.
void AppendChildName(std::string& name, std::string_view folder, std::string_view leaf) {
    name += folder;
    if (!folder.empty() && !IsSeparator(folder.back()) && !DriveAlone(folder))
        name += '/';
    name += leaf;
}

std::string ChildName(std::string_view folder, std::string_view leaf) {
    std::string name;
    name.reserve(folder.size() + 1 + leaf.size());
    AppendChildName(name, folder, leaf);
    return name;
}

// Whether a leaf name found in a folder has the drawing extension. The library decides; a leaf
// that is not valid Unicode is asked about with its ill-formed bytes replaced, and then becomes
// a problem of its own rather than being skipped unseen.
// A folder's leaves mostly share one extension, whose answer is kept: the extension is what
// follows a name's last dot, so leaves alike in that are alike in the answer. A leaf that holds a
// separator or a drive's colon, which the library's split of a path reads too, and a long
// extension are asked about whole. Kept for the thread in plain bytes (no object to destroy).
struct KeptExtension {
    char bytes[15];
    unsigned char length;
    bool known;
    bool answer;
};

bool HasDrawingExtension(std::string_view leaf) {
    thread_local KeptExtension kept{};
    const bool plain = std::none_of(leaf.begin(), leaf.end(),
                                    [](char c) { return c == '\\' || c == '/' || c == ':'; });
    const std::size_t dot = leaf.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : leaf.substr(dot);
    const bool keepable = plain && extension.size() <= sizeof kept.bytes;
    if (keepable && kept.known && extension == std::string_view(kept.bytes, kept.length))
        return kept.answer;
    thread_local WideString wide;  // kept, so that a folder of many names costs no allocation each
    if (!WidenAscii(leaf, wide))
        DecodeUtf8(leaf, wide, Utf8Decoding::Replace);
    const bool answer = IsPlotraneExtension(wide.c_str());
    if (keepable) {
        std::copy(extension.begin(), extension.end(), kept.bytes);  // none for a leaf without a dot
        kept.length = static_cast<unsigned char>(extension.size());
        kept.known = true;
        kept.answer = answer;
    }
    return answer;
}

void CollectFolder(const std::string& folder, InputList& inputs);

// Every entry that may be a drawing is answered once: one that cannot be read is reported with
// its reason, never left out unseen.
void AddEntry(const std::string& folder, std::string_view leaf, EntryKinds::Kind kind,
              const std::string& reason, InputList& inputs) {
    if (kind == EntryKinds::Folder) {
        CollectFolder(ChildName(folder, leaf), inputs);
    } else if (HasDrawingExtension(leaf)) {
        if (kind == EntryKinds::File) {
            inputs.addListed(folder, leaf);
            return;
        }
        const std::string name = ChildName(folder, leaf);
        switch (kind) {
        case EntryKinds::LinkedFolder:
            inputs.add(Problem(name, Quoted(name) + " is a link to a folder, which -r does not follow",
                               PTIOLITE_REASON_NOT_A_FILE));
            break;
        case EntryKinds::Other:
            inputs.add(Problem(name, "cannot open " + Quoted(name) + ": not a regular file",
                               PTIOLITE_REASON_NOT_A_FILE));
            break;
        default:
            inputs.add(Problem(name, "cannot open " + Quoted(name) + ": " + reason));
            break;
        }
    } else if (kind == EntryKinds::Unknown) {
        // Without its type the entry may be a folder that holds drawings. A link, even a broken
        // one, is never entered, so one without the extension hides nothing.
        const std::string name = ChildName(folder, leaf);
        inputs.add(Problem(
            name, "cannot tell whether " + Quoted(name) + " is a folder: " + reason));
    }
}

void FolderProblem(const std::string& folder, const std::string& reason, InputList& inputs) {
    inputs.add(Problem(folder, "cannot read folder " + Quoted(folder) + ": " + reason));
}

#ifdef _WIN32
// The system's own listing of the folder's long form, which also lists a folder beyond 260
// units and gives every entry's type. Win32's own reading of the names would list the wrong
// folder there, and take an entry named like a device (CON.qdr) for the device.
void CollectFolder(const std::string& folder, InputList& inputs) {
    std::vector<Tools::FolderEntry> listed;
    std::string reason;
    if (!Tools::ListFolder(folder, listed, reason)) {
        FolderProblem(folder, reason, inputs);
        return;
    }
    // Byte order of UTF-8 names is code point order: the same on every platform.
    std::sort(listed.begin(), listed.end(),
              [](const Tools::FolderEntry& a, const Tools::FolderEntry& b) { return a.leaf < b.leaf; });
    inputs.reserve(listed.size(), 0);
    for (const Tools::FolderEntry& entry : listed) {
        const EntryKinds::Kind kind = entry.type == Tools::FolderEntry::Folder ? EntryKinds::Folder
                                      : entry.type == Tools::FolderEntry::File ? EntryKinds::File
                                                                               : EntryKinds::LinkedFolder;
        AddEntry(folder, entry.leaf, kind, {}, inputs);
    }
}
#else
void CollectFolder(const std::string& folder, InputList& inputs) {
    PosixFolderListing listing;
    std::string reason;
    if (!listing.list(folder, reason)) {
        FolderProblem(folder, reason, inputs);
        return;
    }
    inputs.reserve(listing.size(), listing.size() * (folder.size() + 1) + listing.leafBytes());
    for (std::size_t i = 0; i < listing.size(); ++i)
        AddEntry(folder, listing.leaf(i), listing.kind(i), listing.reason(i), inputs);
}
#endif

} // namespace

Input FileInput(std::string name, std::string opened) {
    Input input{std::move(name), {}, PTIOLITE_REASON_NOT_OPENED, std::move(opened), false};
    // A NUL would end the name early, so that another file would be read in its place (a list
    // of names may hold one).
    if (input.nameToOpen().find('\0') != std::string::npos) {
        input.problem =
            Quoted(input.name) + ": the name holds a NUL byte, which no file name can hold";
        return input;
    }
#ifdef _WIN32
    WideString wide;
    if (!DecodeUtf8(input.nameToOpen(), wide, Utf8Decoding::Strict))
        input.problem = Quoted(input.name) + ": the name is not valid Unicode";
#endif
    return input;
}

bool ReadFacts(const Input& input, QdrFileFacts& facts) {
#ifdef _WIN32
    // The long form, which the library opens as it is.
    return GetQdrFileFacts(Tools::LongPath(input.nameToOpen()).c_str(), facts);
#else
    // An ASCII name, most names, goes over as its UTF-16 units, in a room kept for the thread:
    // the library opens them as the same bytes and needs no decoding of the name for its
    // extension. Any other name goes as the system's bytes. Up to this length the UTF-16 form
    // opens as the bytes would, with the same error where it fails.
    constexpr std::size_t AsciiLimit = 1024;
    thread_local WideString wide;
    const std::string& name = input.nameToOpen();
    if (name.size() < AsciiLimit && WidenAscii(name, wide))
        return GetQdrFileFacts(wide.c_str(), facts);
    return GetQdrFileFactsOfSystemName(name.c_str(), facts);
#endif
}

void AppendInputs(const std::string& argument, bool recursive, InputList& inputs) {
    // A name is read as a file without a look at it first: reading tells a missing file, a
    // folder or a pipe apart (AskFile) where the library finds nothing. Only -r asks whether
    // the name is a folder to walk.
    Input input = FileInput(argument);
    if (recursive && input.problem.empty() && Tools::IsFolder(argument))
        CollectFolder(argument, inputs);
    else
        inputs.add(std::move(input));
}

std::vector<Input> CollectInputs(const std::vector<std::string>& arguments, bool recursive) {
    InputList inputs;
    for (const std::string& name : arguments)
        AppendInputs(name, recursive, inputs);
    return inputs.all();
}

Input InputList::operator[](std::size_t i) const {
    Input input;
    get(i, input);
    return input;
}

void InputList::get(std::size_t i, Input& input) const {
    const Item& item = items_[i];
    if (item.whole) {
        input = whole_[item.offset];
        return;
    }
    input.name.assign(names_, item.offset, item.length);
    input.problem.clear();
    input.reason = PTIOLITE_REASON_NOT_OPENED;
    input.opened.clear();
    input.standardInput = false;
}

void InputList::add(Input input) {
    if (input.problem.empty() && input.opened.empty() && !input.standardInput &&
        input.reason == PTIOLITE_REASON_NOT_OPENED) {
        items_.push_back({names_.size(), input.name.size(), false});
        names_ += input.name;
        return;
    }
    items_.push_back({whole_.size(), 0, true});
    whole_.push_back(std::move(input));
}

void InputList::addListed(std::string_view folder, std::string_view leaf) {
#ifdef _WIN32
    add(FileInput(ChildName(folder, leaf)));
#else
    const std::size_t offset = names_.size();
    AppendChildName(names_, folder, leaf);
    items_.push_back({offset, names_.size() - offset, false});
#endif
}

void InputList::reserve(std::size_t inputs, std::size_t nameBytes) {
    // Doubled at least, so that many small folders do not copy the list each.
    const auto grow = [](auto& buffer, std::size_t more) {
        const std::size_t needed = buffer.size() + more;
        if (needed > buffer.capacity())
            buffer.reserve(std::max(needed, 2 * buffer.capacity()));
    };
    grow(items_, inputs);
    grow(names_, nameBytes);
}

std::vector<Input> InputList::all() const {
    std::vector<Input> inputs;
    inputs.reserve(size());
    for (std::size_t i = 0; i < size(); ++i)
        inputs.push_back((*this)[i]);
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
