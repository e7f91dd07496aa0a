/*
** platform/processes/piped_process.h
** A child process whose standard output and error come back to the parent
** through pipes, read line by line by whoever owns it, without a thread.
*/
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qor::platform {

/* The full path of an executable found along $PATH (or the name itself
   when it holds a "/" and is executable); empty when there is none. */
std::string find_program(const std::string &name);

class PipedProcess {
public:
    enum Stream { output = 1, error = 2 };
    // Longer lines are handed over in pieces of this many bytes.
    static constexpr size_t max_line = 65536;

    PipedProcess() = default;
    ~PipedProcess(); // ends a child still running, as end() does
    PipedProcess(const PipedProcess &) = delete;
    PipedProcess &operator=(const PipedProcess &) = delete;

    /* Runs the executable at path with args (args[0] first), no shell, the
       standard input from /dev/null. False when a child still runs or the
       pipes or the fork failed. A child whose exec fails ends with 127. */
    bool start(const std::string &path, const std::vector<std::string> &args);

    /* Reads what waits on both pipes without blocking and hands over each
       whole line without its newline; once a pipe has closed, its last
       unterminated text too. */
    void poll(const std::function<void(Stream, const std::string &)> &line);

    /* Whether the child has not ended yet (reaping it when it has). */
    bool running();

    /* Asks the child to stop (SIGTERM), waits up to grace for it to end,
       then kills it (SIGKILL) and reaps it. Lines still unread are lost. */
    void end(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

    pid_t pid() const { return pid_; }
    // The wait status of the ended child, -1 while none has ended.
    int status() const { return status_; }

private:
    struct Pipe {
        int fd = -1;
        std::string pending;
    };
    void drain(Pipe &p, Stream s, const std::function<void(Stream, const std::string &)> &line);
    void close_pipes();

    pid_t pid_ = -1;
    int status_ = -1;
    Pipe out_, err_;
};

} // namespace qor::platform
