// CommandLine.cpp - the tools' shared way of reading their arguments.
#include "common/CommandLine.h"

#include "common/Platform.h"

#include <algorithm>
#include <string>
#include <vector>

namespace PtIOLite::Tools {

std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
    app.failure_message([](const CLI::App* failed, const CLI::Error& error) {
        const std::string name = failed->get_name();
        return name + ": " + error.what() + "\nRun '" + name + " --help' for the options.\n";
    });
    std::vector<std::string> arguments = CommandLineArguments(argc, argv);
    std::reverse(arguments.begin(), arguments.end());  // the order CLI11 takes
    try {
        app.parse(arguments);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : ExitUsage;
    }
    return std::nullopt;
}

} // namespace PtIOLite::Tools
