/*
** platform/processes/relaunch.cpp
** Handing the restart to the helper. The helper is found by full name and
** started with an argument vector, never through a shell or a search of
** PATH, so nothing in the environment can choose what runs.
*/
#include "platform/processes/relaunch.h"

#include "platform/system/os_facts.h"
#include "platform/processes/process_spawn.h"

#include <sys/stat.h>
#include <unistd.h>

namespace qor::platform {

std::string relaunch_helper_path() {
    const std::string self = executable_path();
    const size_t slash = self.rfind('/');
    if (slash == std::string::npos)
        return {};
    return self.substr(0, slash + 1) + relaunch_helper_name;
}

std::vector<std::string> relaunch_arguments(const std::string &helper,
                                            const std::string &executable, pid_t pid,
                                            const std::vector<std::string> &arguments) {
    std::vector<std::string> argv{helper, executable, std::to_string(pid)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

pid_t relaunch_spawn(const std::string &helper, const std::string &executable, pid_t pid,
                     const std::vector<std::string> &arguments) {
    struct stat st {};
    if (helper.empty() || helper[0] != '/' || stat(helper.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode) || access(helper.c_str(), X_OK) != 0)
        return -1;
    const pid_t child = process_spawn(helper, relaunch_arguments(helper, executable, pid, arguments));
    return child > 0 ? child : -1;
}

int relaunch_start(const std::string &helper, const std::string &executable, pid_t pid,
                   const std::vector<std::string> &arguments) {
    return relaunch_spawn(helper, executable, pid, arguments) > 0 ? 0 : -1;
}

} // namespace qor::platform
