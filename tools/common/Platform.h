// Platform.h - what differs between the platforms under the tools: the command line, file names,
// the terminal and the output streams. Platform.cpp holds both implementations.
#ifndef PTIOLITE_TOOLS_PLATFORM_H
#define PTIOLITE_TOOLS_PLATFORM_H

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace PtIOLite::Tools {

// Names travel through the tools as byte strings that are UTF-8 when the platform's name is valid
// Unicode: on Linux the bytes the system gives; on Windows the wide name encoded as UTF-8, with a
// lone surrogate kept as its own three bytes so that nothing is lost.

// The arguments after the program name, as names in that form.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// The file-system path for a name, and the name of a path. NameOf(NativePath(n)) == n.
std::filesystem::path NativePath(const std::string& name);
std::string NameOf(const std::filesystem::path& path);

// True for a character that ends a folder in a name ('/' everywhere, '\' on Windows as well).
bool IsSeparator(char c);

// True when the name names a folder (a link to one included). Never fails otherwise.
bool IsFolder(const std::string& name);

#ifdef _WIN32
// The path by which the system opens the file of a name as it is, whatever its length: "\\?\"
// and the absolute path, "\\?\UNC\server\share\..." on a share. A relative name is taken in
// the current folder, "." and ".." are resolved, and every element is kept as written, so that a
// file named like a device (CON.qdr, NUL.qdr) in a folder is that file. A name that names no
// folder and that the system reads as a device ("NUL", "CON") stays that device, as at any prompt,
// and so does a name already in the system's own form ("\\?\...", "\\.\pipe\..."). The
// name shown stays the one given; only the system sees this form.
std::wstring LongPath(const std::string& name);

// One entry of a folder, as the system's listing tells it.
struct FolderEntry {
    enum Type {
        Folder,
        File,
        LinkedFolder,  // a symbolic link or junction to a folder
    };
    std::string leaf;  // in the tools' form of names (above)
    Type type;
};

// Appends the entries of a folder, "." and ".." left out, in the listing's order, listing it by its
// LongPath. Returns false with the system's reason when it cannot be listed to its end; nothing
// of it stays open.
bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries, std::string& reason);
#endif

// What opening a file for reading found. It never waits: a pipe without a writer, a device or a
// file locked by another program is answered at once.
struct FileCheck {
    enum Outcome {
        Readable,    // a regular file whose first byte (if it has one) could be read
        Folder,      // a folder
        CannotOpen,  // reason says why: the system's words, or "not a regular file"
        CannotRead,
    };
    Outcome outcome = Readable;
    std::string reason;
};

// The system's words for its error code (errno; on Windows GetLastError's code), in the C
// library's words where the two systems mean the same ("No such file or directory",
// "Permission denied", "Too many open files"); "the system gave no reason" for 0.
std::string SystemErrorText(int code);

// Opens the file of a name (in the form above) without blocking, refuses what is not a regular
// file, reads one byte and closes it again on every path. The reasons are worded alike on both
// platforms where the systems mean the same ("No such file or directory", "Permission denied").
// Never fails otherwise.
FileCheck CheckRegularFile(const std::string& name);

// Reads the whole of the file of a name, or of standard input for "-", as bytes. Returns false
// with the system's reason when it cannot be opened or read. It may wait: the list is the
// caller's own (a pipe from another program, say).
bool ReadWholeFile(const std::string& name, std::string& content, std::string& reason);

// Makes stream read and write bytes unchanged (no "\r\n" translation on Windows).
void MakeBinary(std::FILE* stream);

// True when stream is an interactive terminal (a console on Windows).
bool IsTerminal(std::FILE* stream);

// Makes standard output and standard error write bytes unchanged ("\n" stays one byte) and lets a
// console show UTF-8; a no-op where that is already so.
void UseUtf8Output();

} // namespace PtIOLite::Tools

#endif // PTIOLITE_TOOLS_PLATFORM_H
