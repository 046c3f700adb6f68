// Inputs.h - the files that a front end's arguments stand for, found before any file is read.
#ifndef PTIOLITE_ANSWERS_INPUTS_H
#define PTIOLITE_ANSWERS_INPUTS_H

#include <PtIOLite.h>

#include <string>
#include <vector>

namespace PtIOLite::Answers {

// One file to answer for, or one that cannot be: then problem holds the message that says why
// (without the leading "qdrinfo: "), and the file counts as unreadable.
struct Input {
    std::string name;      // as the platform gives it (common/Platform.h), and as it is shown
    WideString libraryPath;  // the name to open, in UTF-16, for the library's queries
    std::string problem;
};

// The input for one name that is read as it is: its problem when the name cannot be given to the
// library (it is not valid Unicode). opened is the name to open when it differs from the name
// shown (a relative name listed in another folder); empty for the name itself.
Input FileInput(const std::string& name, const std::string& opened = {});

// The inputs of the arguments, in argument order. A file stands for itself, whatever its name.
// A folder, with recursive, stands for every regular file with the drawing extension in it and
// in its subfolders, sorted by name within each folder (subfolders reached through a symbolic
// link are not entered, so that a link cannot make a cycle); without recursive it is a problem.
// A missing file, a folder that cannot be listed and a name that is not valid Unicode are
// problems too. Never fails otherwise.
std::vector<Input> CollectInputs(const std::vector<std::string>& arguments, bool recursive);

} // namespace PtIOLite::Answers

#endif // PTIOLITE_ANSWERS_INPUTS_H
