/*
** app/relaunch_main.cpp
** The restart helper: qor-relaunch EXECUTABLE PID [ARGUMENT...]. It waits
** until process PID has ended, then becomes EXECUTABLE, started with the
** arguments. The program starts it just before it quits, so that a new
** instance never meets the old one's windows, locks or sockets.
*/
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The process's end as the kernel tells it through a pidfd; where the
// kernel has none, the process is asked after every 50 ms.
void wait_for_end(pid_t pid) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
        close(fd);
        return;
    }
    if (errno == ESRCH)
        return;
    while (kill(pid, 0) == 0 || errno == EPERM)
        usleep(50 * 1000);
}

// What the quitting program had open (its instance lock, its sockets)
// must not live on in the helper, nor in the new instance it becomes.
void close_inherited() {
    if (syscall(SYS_close_range, 3u, ~0u, 0u) == 0)
        return;
    const long most = sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < (most > 0 ? most : 1024); ++fd)
        close(static_cast<int>(fd));
}

bool parse_pid(const char *text, pid_t &pid) {
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value <= 0)
        return false;
    pid = static_cast<pid_t>(value);
    return pid == value;
}

} // namespace

int main(int argc, char **argv) {
    pid_t pid = 0;
    if (argc < 3 || argv[1][0] != '/' || !parse_pid(argv[2], pid)) {
        std::fprintf(stderr, "usage: qor-relaunch EXECUTABLE PID [ARGUMENT...]\n");
        return 2;
    }
    close_inherited();
    wait_for_end(pid);
    // The new instance's argument vector: the executable, then the
    // arguments after the process id.
    argv[2] = argv[1];
    execv(argv[1], argv + 2);
    std::perror("qor-relaunch");
    return 127;
}
