// The test's own X server: Xvfb picks a free display number and writes it
// to a pipe once it accepts connections, so nothing here guesses a number
// or waits on a clock for the server to come up.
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

} // namespace

PrivateDisplay::PrivateDisplay(int width, int height) {
    if (const char *d = std::getenv("DISPLAY")) {
        previous_ = d;
        had_previous_ = true;
    }
    start(width, height);
    if (pid_ > 0) {
        setenv("DISPLAY", name_.c_str(), 1);
        atoms_ = std::make_unique<WindowManagerAtoms>(name_.c_str());
        if (!atoms_->made())
            failure_ = "could not connect to the private display " + name_;
    }
}

void PrivateDisplay::start(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) {
        failure_ = "no pipe for the display number";
        return;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd,    "-screen",  "0",
                                     screen, "-nolisten",  "tcp", "-nocursor"};
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        failure_ = "Xvfb could not be started";
        return;
    }
    pid_ = pid;
    const std::string number = read_display_number(fds[0]);
    close(fds[0]);
    if (number.empty()) {
        failure_ = "Xvfb did not report its display";
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return;
    }
    name_ = ":" + number;
}

PrivateDisplay::~PrivateDisplay() {
    atoms_.reset();
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (had_previous_)
        setenv("DISPLAY", previous_.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

} // namespace qor::test
