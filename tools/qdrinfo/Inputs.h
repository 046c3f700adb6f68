// Inputs.h - the files that qdrinfo's arguments stand for, found before any file is read.
#ifndef PTIOLITE_QDRINFO_INPUTS_H
#define PTIOLITE_QDRINFO_INPUTS_H

#include <PtIOLite.h>

#include <string>
#include <vector>

namespace qdrinfo {

// One file to answer for, or one that cannot be: then problem holds the message that says why
// (without the leading "qdrinfo: "), and the file counts as unreadable.
struct Input {
    std::string name;                 // as the platform gives it (Platform.h)
    PtIOLite::WideString libraryPath;  // the name in UTF-16, for the library's queries
    std::string problem;
};

// The inputs of the arguments, in argument order. A file stands for itself, whatever its name.
// A folder, with recursive, stands for every regular file with the drawing extension in it and
// in its subfolders, sorted by name within each folder (subfolders reached through a symbolic
// link are not entered, so that a link cannot make a cycle); without recursive it is a problem.
// A missing file, a folder that cannot be listed and a name that is not valid Unicode are
// problems too. Never fails otherwise.
std::vector<Input> CollectInputs(const std::vector<std::string>& arguments, bool recursive);

} // namespace qdrinfo

#endif // PTIOLITE_QDRINFO_INPUTS_H
