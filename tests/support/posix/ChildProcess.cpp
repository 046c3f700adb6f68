// ChildProcess.cpp, POSIX: posix_spawn with the output redirected to files and an environment of
// its own.
#include "support/ChildProcess.h"
#include "support/CaptureFiles.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

// Starts a program with posix_spawn, waits for it, and returns its status with the contents of its
// two capture files. RunChild builds the argument and environment texts first, and Pointers turns
// each list into the null-terminated array that the spawn call takes. The files are read back only
// after the wait, when the child has finished writing.
extern char** environ;

namespace PtIOLite::TestSupport {

namespace {

// This process's environment, with searchFolder first in LD_LIBRARY_PATH unless it is empty.
std::vector<std::string> ChildEnvironment(const std::filesystem::path& searchFolder) {
    static const std::string variable = "LD_LIBRARY_PATH=";
    std::vector<std::string> environment;
    std::string searchList = searchFolder.native();
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // The compared prefix includes the equals sign, so a longer variable name that merely
        // begins alike is kept. With searchFolder /a and an inherited value /b:/c, the child gets
        // /a:/b:/c.
        if (!searchFolder.empty() && std::strncmp(*entry, variable.c_str(), variable.size()) == 0) {
            // An empty value adds no colon, since the dynamic linker reads an empty list element
            // as the current folder.
            if ((*entry)[variable.size()] != 0)
                searchList += ":" + std::string(*entry + variable.size());
            continue;
        }
        environment.emplace_back(*entry);
    }
    if (!searchFolder.empty())
        environment.push_back(variable + searchList);
    return environment;
}

// The pointers lead into the strings themselves, so texts must outlive the result and stay
// unchanged.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ChildResult RunChild(const std::filesystem::path& program,
                     const std::vector<std::filesystem::path>& arguments,
                     const std::filesystem::path& workFolder,
                     const std::filesystem::path& searchFolder,
                     const std::filesystem::path& input) {
    CaptureFiles capture;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                     O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, capture.out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, capture.err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order added: changing folder last lets a relative input name resolve
    // in the caller's folder.
    posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str());

    std::vector<std::string> argumentTexts{program.native()};
    for (const std::filesystem::path& argument : arguments)
        argumentTexts.push_back(argument.native());
    std::vector<char*> argv = Pointers(argumentTexts);
    std::vector<std::string> environmentTexts = ChildEnvironment(searchFolder);
    std::vector<char*> envp = Pointers(environmentTexts);

    pid_t child = 0;
    const int started =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (started != 0)
        throw std::runtime_error("cannot start " + program.string() + ": " +
                                 std::strerror(started));
    int wait = 0;
    // A signal handled here can interrupt the wait, which is then simply repeated.
    while (waitpid(child, &wait, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("cannot wait for " + program.string());
    }

    ChildResult result;
    // Exit code 3 gives 3; death by signal 9 gives 137.
    result.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
    result.out = CaptureFiles::read(capture.out);
    result.err = CaptureFiles::read(capture.err);
    return result;
}

} // namespace PtIOLite::TestSupport
