// System services of the bridge's scenario tests, POSIX implementation: fork and exec, /proc for
// the program's own file, dlopen by bare name and dlsym.
#include "bridge/System.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

extern char** environ;

namespace PtIOLiteTest {

std::filesystem::path ProgramFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

int RunChild(const std::filesystem::path& program, const std::vector<std::filesystem::path>& args,
             const std::filesystem::path& workingFolder,
             const std::filesystem::path& searchFolder) {
    // Everything is built before the fork: the child only changes folder and runs the program.
    std::vector<std::string> argText{program.native()};
    for (const auto& arg : args)
        argText.push_back(arg.native());
    std::vector<char*> argv;
    for (auto& text : argText)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    const std::string variable = "LD_LIBRARY_PATH=";
    std::vector<std::string> envText;
    std::string searchList = searchFolder.native();
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const bool isSearchList = std::strncmp(*entry, variable.c_str(), variable.size()) == 0;
        if (isSearchList && !searchFolder.empty()) {
            if ((*entry)[variable.size()] != 0)
                searchList += ":" + std::string(*entry + variable.size());
            continue;
        }
        envText.emplace_back(*entry);
    }
    if (!searchFolder.empty())
        envText.push_back(variable + searchList);
    std::vector<char*> envp;
    for (auto& text : envText)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (chdir(workingFolder.c_str()) == 0)
            execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

HINSTANCE LoadBySearch(const PtIOLite::WideChar* fileName) {
    std::string name;
    for (const PtIOLite::WideChar* unit = fileName; *unit != 0; ++unit)
        name += static_cast<char>(*unit); // the library's names are ASCII
    return static_cast<HINSTANCE>(dlopen(name.c_str(), RTLD_NOW));
}

HINSTANCE LoadByRelativePath(const std::filesystem::path& relativePath) {
    // A name without a separator would be searched for instead.
    const std::filesystem::path path =
        relativePath.has_parent_path() ? relativePath : std::filesystem::path(".") / relativePath;
    return static_cast<HINSTANCE>(dlopen(path.c_str(), RTLD_NOW));
}

void* FindFunction(HINSTANCE module, const char* name) {
    return dlsym(static_cast<void*>(module), name);
}

} // namespace PtIOLiteTest
