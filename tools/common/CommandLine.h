// CommandLine.h - parses a tool's command line with CLI11, with the tools' messages and statuses.
#ifndef PTIOLITE_TOOLS_COMMANDLINE_H
#define PTIOLITE_TOOLS_COMMANDLINE_H

#include <CLI/CLI.hpp>

#include <optional>

namespace PtIOLite::Tools {

// The exit status of a command line that the tool cannot run.
constexpr int ExitUsage = 2;
// The exit status of a tool that failed itself: an output that could not be written, memory
// that ran out.
constexpr int ExitFailure = 1;

// Parses the platform's arguments (Platform.h) into app. Returns nothing when the tool goes on;
// otherwise the exit status, after CLI11 has written what it has to say: 0 after --help or
// --version (ExitFailure, with "NAME: cannot write standard output", when that could not be
// written), ExitUsage after "NAME: what is wrong" and a pointer to --help on standard error.
// Options are only those that begin with '-', on every platform.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv);

} // namespace PtIOLite::Tools

#endif // PTIOLITE_TOOLS_COMMANDLINE_H
