#pragma once
// An X server of the test's own: a grabbed window must be unobscured, and
// test binaries that run side by side share the test display, where any
// other binary's window may lie on top. The server is started with a free
// display number, made the display (DISPLAY) for as long as the object
// lives, given the window-manager atoms a toolkit window needs, and
// stopped at the end, when the previous display comes back.

#include "support/window_manager_atoms.h"

#include <sys/types.h>

#include <memory>
#include <string>

namespace qor::test {

class PrivateDisplay {
public:
    PrivateDisplay(int width = 1024, int height = 768);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;

    // False when no server could be started; failure() says why.
    bool started() const { return pid_ > 0 && atoms_ && atoms_->made(); }
    const std::string &failure() const { return failure_; }
    // ":<n>"
    const std::string &name() const { return name_; }

private:
    void start(int width, int height);

    pid_t pid_ = -1;
    std::string name_, failure_, previous_;
    bool had_previous_ = false;
    std::unique_ptr<WindowManagerAtoms> atoms_;
};

} // namespace qor::test
