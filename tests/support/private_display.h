#pragma once
// An X server of the test process's own: a grabbed window must be
// unobscured, and test binaries that run side by side share the test
// display, where any other binary's window may lie on top. The first
// object of a process starts the server, with a free display number and
// the window-manager atoms a toolkit window needs; later ones find it
// again, since the UI library stays on the display it first opened. Each
// makes it the display (DISPLAY) for as long as it lives and gives the
// previous one back at its end. The server ends with the process.

#include "support/window_manager_atoms.h"

#include <sys/types.h>

#include <memory>
#include <string>

namespace qor::test {

class PrivateDisplay {
public:
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;

    // False when no server could be started; failure() says why.
    bool started() const { return pid_ > 0; }
    const std::string &failure() const { return failure_; }
    // ":<n>"
    const std::string &name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_, failure_, previous_;
    bool had_previous_ = false;
};

// Listed first among a fixture's bases, its display is the process's
// before any later base makes the UI library speak to one.
struct PrivateDisplayFirst {
    PrivateDisplay display;
};

} // namespace qor::test
