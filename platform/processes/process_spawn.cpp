/*
** platform/processes/process_spawn.cpp
** fork and execv. Everything the child needs is made before the fork:
** between fork and exec a child of a threaded process may only make
** async-signal-safe calls, and a child whose exec fails must end with
** _exit, running none of the parent's code (no atexit handlers, no
** flushing of the parent's buffers, no destructors).
*/
#include "platform/processes/process_spawn.h"

#include <unistd.h>

namespace qor::platform {

pid_t process_spawn(const std::string &path, const std::vector<std::string> &args) {
    std::vector<char *> argv;
    argv.reserve(args.size() + 1);
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const char *file = path.c_str();

    pid_t pid = fork();
    if (pid == 0) {
        execv(file, argv.data());
        _exit(127);
    }
    return pid < 0 ? -1 : pid;
}

} // namespace qor::platform
