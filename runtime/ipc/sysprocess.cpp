/*
** runtime/ipc/sysprocess.cpp
** Finding, asking about, activating and stopping processes; bundles and
** their executables.
*/
#include "core/utilities/c_edge.h"
#include "platform/processes/process_table.h"
#include "platform/x11/window_activation.h"
#include "qor/sysmem.h"
#include "qor/sysprocess.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Resolves a bundle folder to the executable inside it and answers questions about processes by
// pid. Path lookups pass through bundle_executable, and sysprocess_getid compares that result with
// the running processes' executables. Every entry that takes a pid refuses values outside 1 to
// INT_MAX before narrowing to pid_t, because kill and waitpid read zero and negative numbers as
// process groups. The waitpid calls here reap a child that has ended, so its exit status can be
// collected only once.
bool is_executable_file(const std::string &path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

/* Foo.bundle/Contents/Linux/Foo; empty when the path is no bundle. */
std::string bundle_executable(std::string folder) {
    // Trailing slashes go first, or the name taken after the last slash would be empty; a lone "/"
    // is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    struct stat st{};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    std::string name = folder.substr(folder.find_last_of('/') + 1);
    // Only the last suffix is cut, so My.App.bundle gives My.App; a name whose only dot leads it
    // stays whole.
    if (size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    std::string exec = folder + "/Contents/Linux/" + name;
    return is_executable_file(exec) ? exec : std::string();
}

// Strictly less, which leaves room for the terminating zero in a buffer of SYSPROCESS_MAX_PATH
// bytes.
bool fits(const std::string &text) { return text.size() < SYSPROCESS_MAX_PATH; }

} // namespace

// Returns 1 only when a bundle was resolved. A plain path is copied unchanged with result 0, so
// callers test buffer[0], not the result, to learn whether there is a path. The buffer must hold
// SYSPROCESS_MAX_PATH bytes.
qlong sysprocess_execpath(const char *path, char *buffer) {
    if (!buffer)
        return 0;
    buffer[0] = '\0';
    if (!path || !*path || !fits(path))
        return 0;
    return qor::edge(qlong(0), [&] {
        std::string exec = bundle_executable(path);
        if (!exec.empty() && fits(exec)) {
            std::memcpy(buffer, exec.c_str(), exec.size() + 1);
            return qlong(1);
        }
        std::memcpy(buffer, path, std::strlen(path) + 1);
        return qlong(0);
    });
}

qerr sysprocess_kill(qlong pid) {
    if (pid <= 0 || pid > INT_MAX)
        return QERR_GENERIC;
    kill(static_cast<pid_t>(pid), SIGKILL);
    return waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG) == pid ? QERR_NONE : QERR_GENERIC;
}

qlong sysprocess_isrunning(qlong pid) { return sysprocess_isrunning_with_returnvalue(pid, nullptr); }

// status is written only when this very call reaps the ended child. It is the raw wait status: on
// Linux an exit code of 3 arrives as 768, to be read with WEXITSTATUS.
qlong sysprocess_isrunning_with_returnvalue(qlong pid, int *status) {
    if (pid <= 0 || pid > INT_MAX || !qor::platform::process_exists(static_cast<pid_t>(pid)))
        return 0;
    int s = 0;
    // Not our child (ECHILD) or not finished yet (0): it runs as far as we can tell.
    if (waitpid(static_cast<pid_t>(pid), &s, WNOHANG) != pid)
        return 1;
    if (status)
        *status = s;
    return 0;
}

qerr sysprocess_activate(qlong pid) {
    if (pid <= 0 || pid > INT_MAX || !qor::platform::process_exists(static_cast<pid_t>(pid)))
        return QERR_GENERIC;
    return qor::platform::activate_process_window(static_cast<pid_t>(pid)) == 0 ? QERR_NONE
                                                                                : QERR_GENERIC;
}

// Of several processes running the same executable, the first one listed is returned; 0 means
// none.
qlong sysprocess_getid(const char *path) {
    char exec[SYSPROCESS_MAX_PATH];
    if (!path)
        return 0;
    sysprocess_execpath(path, exec);
    if (!exec[0])
        return 0;
    return qor::edge(qlong(0), [&] {
        // /proc names executables with every link resolved.
        std::string wanted = exec;
        // realpath allocates its result, hence the free; if it fails, the unresolved path is
        // compared instead.
        if (char *real = realpath(exec, nullptr)) {
            wanted = real;
            free(real);
        }
        for (pid_t id : qor::platform::process_ids())
            if (qor::platform::process_executable(id) == wanted)
                return qlong(id);
        return qlong(0);
    });
}

qlong sysprocess_getcurrentid(void) { return getpid(); }

qlong sysprocess_isfront(void) {
    return qor::edge(qlong(0), [] { return qlong(juce::Process::isForegroundProcess() ? 1 : 0); });
}

// On success the caller owns *path, which comes from sysmem_newptr; on each failure past the null
// check it is null.
qerr sysprocess_getpath(qlong pid, char **path) {
    if (!path)
        return QERR_GENERIC;
    *path = nullptr;
    if (pid <= 0 || pid > INT_MAX)
        return QERR_GENERIC;
    return qor::edge(qerr(QERR_GENERIC), [&] {
        std::string exe = qor::platform::process_executable(static_cast<pid_t>(pid));
        if (exe.empty())
            return qerr(QERR_GENERIC);
        auto *text = static_cast<char *>(sysmem_newptr(static_cast<qlong>(exe.size() + 1)));
        if (!text)
            return qerr(QERR_GENERIC);
        std::memcpy(text, exe.c_str(), exe.size() + 1);
        *path = text;
        return qerr(QERR_NONE);
    });
}

// ELF class 2 is ELFCLASS64; any other answer yields 0.
qlong sysprocess_fitsarch(qlong pid) {
    if (pid <= 0 || pid > INT_MAX)
        return 0;
    return qor::platform::process_elf_class(static_cast<pid_t>(pid)) == 2 ? SYSPROCESS_ARCH_ABI64 : 0;
}
