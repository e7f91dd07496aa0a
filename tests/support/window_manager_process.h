#pragma once
// A window manager (openbox) run on the display the test speaks to, for
// the length of one test: it frames the windows the program maps and, as
// managers do, hands the focus to each new window it manages. Windows a
// manager must leave alone (pop-ups that never take the keys) can only be
// shown to behave under one. started() is false when openbox is not
// installed or did not come up; the manager is stopped with this object.

#include <sys/types.h>

#include <string>

namespace qor::test {

class WindowManagerProcess {
public:
    WindowManagerProcess();
    ~WindowManagerProcess();
    WindowManagerProcess(const WindowManagerProcess &) = delete;
    WindowManagerProcess &operator=(const WindowManagerProcess &) = delete;

    bool started() const { return pid_ > 0 && failure_.empty(); }
    const std::string &failure() const { return failure_; }

    // Returns once the manager has handled every request the server took
    // before this call (the maps of windows shown so far among them): it
    // answers a frame-size request of a window of our own, and it answers
    // requests in the order they came. False when it does not answer.
    bool sync();

private:
    pid_t pid_ = -1;
    std::string failure_, home_;
};

} // namespace qor::test
