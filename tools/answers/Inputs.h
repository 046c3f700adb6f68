// Inputs.h - the files that a front end's arguments stand for, found before any file is read.
#ifndef PTIOLITE_ANSWERS_INPUTS_H
#define PTIOLITE_ANSWERS_INPUTS_H

#include <PtIOLite.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace PtIOLite::Answers {

// One file to answer for, or one that cannot be: then problem holds the message that says why
// (without the leading "qdrinfo: "), and the file counts as unreadable.
// Kept for every file of a scan until it is read, so it holds names only: the library's UTF-16
// form is made when the file is read.
struct Input {
    std::string name;  // as the platform gives it (common/Platform.h), and as it is shown
    std::string problem;
    // The reason (PtIOLiteReasons.h) of an input with a problem: it was not opened, or is no
    // plain file.
    std::int32_t reason = PTIOLITE_REASON_NOT_OPENED;
    // The name to open when it differs from the name shown (a relative name listed in another
    // folder than the one it is read in); empty for the name itself.
    std::string opened;
    // qdrinfo's "-": the drawing comes from standard input, and name is only shown.
    bool standardInput = false;

    const std::string& nameToOpen() const { return opened.empty() ? name : opened; }
};

// The inputs of a scan, in their order, kept compactly until each is read: the name of a plain
// file found by listing a folder is only bytes in one buffer (no string, no Input of its own),
// and becomes an Input where it is read, in the job that reads it; any other input is kept whole.
class InputList {
public:
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    // Input i, as it was added.
    Input operator[](std::size_t i) const;
    // Input i into input, in its room: a job that keeps one Input reads file after file without
    // allocating a name for each.
    void get(std::size_t i, Input& input) const;

    void add(Input input);
    // A file of a listed folder, named FOLDER/LEAF, whose name needs no check: a listed name
    // holds no NUL (on Windows, it must be valid Unicode as well: FileInput checks it there).
    void addListed(std::string_view folder, std::string_view leaf);
    // Room for this many more inputs, with this many bytes of names.
    void reserve(std::size_t inputs, std::size_t nameBytes);

    // Every input, each made whole.
    std::vector<Input> all() const;

private:
    struct Item {
        std::size_t offset;  // of the name in names_; of the input in whole_ when whole
        std::size_t length;
        bool whole;
    };
    std::string names_;
    std::vector<Item> items_;
    std::vector<Input> whole_;
};

// The input for one name that is read as it is: its problem when the name cannot be given to the
// library. On POSIX any bytes but a NUL name a file, and are opened as they are; on Windows a
// name must be valid Unicode as well.
Input FileInput(std::string name, std::string opened = {});

// Reads the facts of an input without a problem, opening it by its name as the system takes it:
// its bytes on POSIX (a name in Latin-1 included), its UTF-16 long form on Windows (LongPath in
// common/Platform.h). Returns
// facts.blockRead; the library's allocation failures pass through.
bool ReadFacts(const Input& input, QdrFileFacts& facts);

// The inputs of the arguments, in argument order. A name stands for the file of that name,
// whatever its name; what it is (missing, a folder, a pipe) shows when it is read. With recursive
// a folder stands instead for the entries with the drawing extension in it and in its subfolders,
// sorted by name within each folder: each regular file, and each entry that cannot be read as
// one (a pipe, socket or device, a broken link, a link to a folder, an entry whose type cannot
// be found) with a problem that says why; an entry without the extension whose type cannot be
// found is a problem too, since it may be a folder. Subfolders reached through a symbolic link
// are not entered, so that a link cannot make a cycle. A folder that cannot be listed and a name
// that cannot name a file are problems. Looks at no file but the folders it lists (and the
// targets of links in them); never fails otherwise.
std::vector<Input> CollectInputs(const std::vector<std::string>& arguments, bool recursive);
// The inputs of one argument, as CollectInputs gives them, appended to inputs.
void AppendInputs(const std::string& argument, bool recursive, InputList& inputs);

// The names of a list of files, one per line (a line break may be "\n" or "\r\n"; a name that
// holds one, or ends in "\r", needs the other form) or, with nulSeparated, each ended by a NUL
// (the last one need not be). Empty names are left out. Never fails.
std::vector<std::string> NamesOfList(std::string_view list, bool nulSeparated);

} // namespace PtIOLite::Answers

#endif // PTIOLITE_ANSWERS_INPUTS_H
