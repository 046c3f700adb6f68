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

// True when stream is an interactive terminal (a console on Windows).
bool IsTerminal(std::FILE* stream);

// Makes standard output and standard error write bytes unchanged ("\n" stays one byte) and lets a
// console show UTF-8; a no-op where that is already so.
void UseUtf8Output();

} // namespace PtIOLite::Tools

#endif // PTIOLITE_TOOLS_PLATFORM_H
