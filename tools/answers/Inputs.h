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

// The input for one name that is read as it is: its problem when the name cannot be given to the
// library. On POSIX any bytes but a NUL name a file, and are opened as they are; on Windows a
// name must be valid Unicode as well.
Input FileInput(const std::string& name, const std::string& opened = {});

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

// The names of a list of files, one per line (a line break may be "\n" or "\r\n"; a name that
// holds one, or ends in "\r", needs the other form) or, with nulSeparated, each ended by a NUL
// (the last one need not be). Empty names are left out. Never fails.
std::vector<std::string> NamesOfList(std::string_view list, bool nulSeparated);

} // namespace PtIOLite::Answers

#endif // PTIOLITE_ANSWERS_INPUTS_H
