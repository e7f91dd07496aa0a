/*
** tests/support/private_session_bus.h
** A session bus of the test's own: a dbus-daemon with the session
** configuration listening in a temporary folder, named by
** DBUS_SESSION_BUS_ADDRESS while it lives (the old value comes back
** after). The test may own a name on it and read the method calls that
** reach that name; nothing of the desktop's own bus is touched.
*/
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qor::test {

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // False, with the reason, when no bus could be started or reached.
    bool ready() const { return connection_ != nullptr; }
    const std::string &failure() const { return failure_; }
    // The bus's name owned by this connection alone.
    bool own(const char *name);
    // The string arguments (arrays spread out) of the next call of the
    // member on the owned name, waiting up to deadline_ms; false when
    // none came.
    bool next_call(const char *member, int deadline_ms, std::vector<std::string> &args);

private:
    struct State;
    std::unique_ptr<State> state_;
    void *connection_ = nullptr;
    std::string failure_;
};

} // namespace qor::test
