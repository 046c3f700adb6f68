// CommandLine.cpp - the tools' shared way of reading their arguments.
#include "common/CommandLine.h"

#include "common/Platform.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace PtIOLite::Tools {

std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
    app.failure_message([](const CLI::App* failed, const CLI::Error& error) {
        const std::string name = failed->get_name();
        return name + ": " + error.what() + "\nRun '" + name + " --help' for the options.\n";
    });
    // Options look alike on every platform: an argument that begins with '/' is a path, also on
    // Windows.
    app.allow_windows_style_options(false);
    std::vector<std::string> arguments = CommandLineArguments(argc, argv);
    std::reverse(arguments.begin(), arguments.end());  // the order CLI11 takes
    try {
        app.parse(arguments);
    } catch (const CLI::ParseError& error) {
        if (app.exit(error) != 0)
            return ExitUsage;
        // --help and --version: what they say must have reached standard output.
        std::cout.flush();
        if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "%s: cannot write standard output\n", app.get_name().c_str());
            return ExitFailure;
        }
        return 0;
    }
    return std::nullopt;
}

} // namespace PtIOLite::Tools
