/*
** platform/processes/process_table.cpp
** Process ids and executables from /proc; the ELF class from the first
** bytes of /proc/<pid>/exe.
*/
#include "platform/processes/process_table.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace qor::platform {

// Answers questions about processes by reading /proc afresh at each call, keeping no state. A
// process may end between two calls, so failure to read is an ordinary result: an empty path or
// class 0.
std::vector<pid_t> process_ids() {
    std::vector<pid_t> ids;
    DIR *d = opendir("/proc");
    if (!d)
        return ids;
    while (dirent *e = readdir(d)) {
        char *end = nullptr;
        long n = std::strtol(e->d_name, &end, 10);
        // The whole name must be a number: "self" stops strtol at its first character and "12ab"
        // before its end, so both are skipped.
        if (end != e->d_name && *end == '\0' && n > 0)
            ids.push_back(static_cast<pid_t>(n));
    }
    closedir(d);
    return ids;
}

bool process_exists(pid_t pid) {
    // Signal 0 only tests the target, and EPERM means it exists but belongs to someone else. Zero
    // and negative ids would address process groups.
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

std::string process_executable(pid_t pid) {
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::string buf(4096, '\0');
    ssize_t n = readlink(link.c_str(), buf.data(), buf.size());
    // readlink cuts a long path without an error, so a full buffer counts as failure.
    if (n <= 0 || static_cast<size_t>(n) >= buf.size())
        return {};
    buf.resize(static_cast<size_t>(n));
    return buf;
}

int process_elf_class(pid_t pid) {
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    int fd = open(exe.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    unsigned char ident[5] = {};
    ssize_t n = read(fd, ident, sizeof ident);
    close(fd);
    if (n != sizeof ident || ident[0] != 0x7f || ident[1] != 'E' || ident[2] != 'L' ||
        ident[3] != 'F')
        return 0;
    return ident[4] == 1 || ident[4] == 2 ? ident[4] : 0;
}

} // namespace qor::platform
