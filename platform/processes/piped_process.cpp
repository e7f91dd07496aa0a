/*
** platform/processes/piped_process.cpp
** pipe2, fork and execv. The pipes' ends are close-on-exec, so that no
** other child inherits them and the reader sees end of file when this
** child ends; the child's standard output and error are the write ends,
** set up with dup2 (async-signal-safe, as all the child does before exec).
** The parent's ends do not block: poll() is called from a timer of the
** main thread and must never wait.
*/
#include "platform/processes/piped_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qor::platform {

// Runs one child process at a time and turns what it writes into lines, next to a lookup of
// programs along PATH. start() makes the pipes and forks; the owner then calls poll(), which
// drains both pipes, and running(), which reaps the child. The two are independent, so output
// still waiting can be polled after running() has turned false. pid_ is positive just while a
// child is unreaped, and end() or a new start() discards unread text.
std::string find_program(const std::string &name) {
    if (name.empty())
        return {};
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char *path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            std::string full = dir + "/" + name;
            if (access(full.c_str(), X_OK) == 0)
                return full;
        }
        start = end + 1;
    }
    return {};
}

PipedProcess::~PipedProcess() { end(); }

bool PipedProcess::start(const std::string &path, const std::vector<std::string> &args) {
    // running() also reaps a child that has ended, so a finished process does not block a new
    // start; its unread output is then dropped with the old pipes.
    if (pid_ > 0 && running())
        return false;
    close_pipes();
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    const int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    std::vector<char *> argv;
    argv.reserve(args.size() + 1);
    // The pointers borrow the strings of args, which outlive the fork, so nothing is copied.
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const char *file = path.c_str();

    const pid_t pid = fork();
    if (pid == 0) {
        if (null_in >= 0)
            dup2(null_in, 0);
        // The copies dup2 makes lack the close-on-exec flag, so 1 and 2 survive execv while the
        // original ends close.
        dup2(out[1], 1);
        dup2(err[1], 2);
        execv(file, argv.data());
        _exit(127);
    }
    if (null_in >= 0)
        close(null_in);
    // If the parent kept a write end, read() would not report end of file and drain() could not
    // hand over the last unterminated text.
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(out[0]);
        close(err[0]);
        return false;
    }
    fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
    fcntl(err[0], F_SETFL, fcntl(err[0], F_GETFL) | O_NONBLOCK);
    out_.fd = out[0];
    err_.fd = err[0];
    pid_ = pid;
    status_ = -1;
    return true;
}

void PipedProcess::drain(Pipe &p, Stream s, const std::function<void(Stream, const std::string &)> &line) {
    if (p.fd < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(p.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return; // nothing waits now (EAGAIN) or the pipe failed: next time
        if (n == 0) {
            close(p.fd);
            p.fd = -1;
            if (!p.pending.empty())
                line(s, p.pending);
            p.pending.clear();
            return;
        }
        for (ssize_t i = 0; i < n; i++) {
            if (buffer[i] == '\n') {
                line(s, p.pending);
                p.pending.clear();
            } else {
                // pending outlives the call: "ab" read now and "c\n" read at the next poll give
                // one line, "abc".
                p.pending.push_back(buffer[i]);
                // A line of 65537 bytes comes as a piece of 65536, then a piece of 1 at its
                // newline, which bounds pending.
                if (p.pending.size() == max_line) {
                    line(s, p.pending);
                    p.pending.clear();
                }
            }
        }
    }
}

void PipedProcess::poll(const std::function<void(Stream, const std::string &)> &line) {
    drain(out_, output, line);
    drain(err_, error, line);
}

bool PipedProcess::running() {
    if (pid_ <= 0)
        return false;
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r == 0)
        return true;
    // A failed waitpid leaves -1 as the status. pid_ is cleared because the system may reuse a
    // reaped id, which end() must not signal.
    status_ = r == pid_ ? status : -1;
    pid_ = -1;
    return false;
}

void PipedProcess::end(std::chrono::milliseconds grace) {
    if (pid_ > 0 && running()) {
        kill(pid_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + grace;
        while (running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Still positive only when the grace ran out, since running() clears pid_ on reaping.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status = 0;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            status_ = status;
            pid_ = -1;
        }
    }
    close_pipes();
}

void PipedProcess::close_pipes() {
    for (Pipe *p : {&out_, &err_}) {
        if (p->fd >= 0)
            close(p->fd);
        p->fd = -1;
        p->pending.clear();
    }
}

} // namespace qor::platform
