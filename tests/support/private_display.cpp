// The test process's own X server: Xvfb picks a free display number and
// writes it to a pipe once it accepts connections, so nothing here guesses
// a number or waits on a clock for the server to come up.
#include "support/private_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char **environ;

namespace qor::test {

namespace {

// Reads the display number the server writes, a line of digits; empty
// when the server ends or says nothing within the bound.
std::string read_display_number(int fd) {
    std::string digits;
    constexpr int bound_ms = 20000; // a server that takes this long is broken
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, bound_ms) <= 0)
            return {};
        char c;
        if (read(fd, &c, 1) != 1)
            return {};
        if (c == '\n')
            return digits;
        digits += c;
    }
}

// The process's server. Its first connection, the one that made the
// atoms, stays open for the life of the process: the server, started to
// end when its last client leaves, goes with the process, and no test
// waits for it to stop.
struct Server {
    pid_t pid = -1;
    std::string name, failure;
    std::unique_ptr<WindowManagerAtoms> atoms;

    bool running() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0)
            return true;
        stop(); // it ended: a fault of the server, started again
        return false;
    }
    void stop() {
        atoms.reset();
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    void start();
};

Server &server() {
    static Server *s = new Server; // never destroyed: see above
    return *s;
}

void Server::start() {
    failure.clear();
    int fds[2];
    if (pipe(fds) != 0) {
        failure = "no pipe for the display number";
        return;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb",       "-displayfd", fd,     "-screen",
                                     "0",          "1024x768x24", "-nolisten", "tcp",
                                     "-nocursor", "-terminate"};
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t spawned_pid = -1;
    const int spawned = posix_spawnp(&spawned_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        failure = "Xvfb could not be started";
        return;
    }
    const std::string number = read_display_number(fds[0]);
    close(fds[0]);
    if (number.empty()) {
        failure = "Xvfb did not report its display";
        kill(spawned_pid, SIGTERM);
        waitpid(spawned_pid, nullptr, 0);
        return;
    }
    pid = spawned_pid;
    name = ":" + number;
    atoms = std::make_unique<WindowManagerAtoms>(name.c_str());
    if (!atoms->made()) {
        failure = "could not connect to the private display " + name;
        stop();
    }
}

} // namespace

PrivateDisplay::PrivateDisplay() {
    Server &s = server();
    if (!s.running())
        s.start();
    failure_ = s.failure;
    if (!failure_.empty())
        return;
    pid_ = s.pid;
    name_ = s.name;
    if (const char *d = std::getenv("DISPLAY")) {
        previous_ = d;
        had_previous_ = true;
    }
    setenv("DISPLAY", name_.c_str(), 1);
}

PrivateDisplay::~PrivateDisplay() {
    if (pid_ <= 0)
        return;
    if (had_previous_)
        setenv("DISPLAY", previous_.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

} // namespace qor::test
