/*
** tests/support/private_session_bus.cpp
** The test's own session bus: dbus-daemon started without a shell, its
** address read from the pipe it prints to, stopped by its process id.
*/
#include "support/private_session_bus.h"

#include <dbus/dbus.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <spawn.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a dbus-daemon as a child process, points DBUS_SESSION_BUS_ADDRESS at it and holds one
// registered connection, which own and next_call share. The constructor stops at the first step
// that fails and leaves connection_ null with a reason in failure_; own and next_call then return
// false at once. State keeps what the destructor has to undo: the child, the folder and the
// earlier address.
extern char **environ;

namespace qor::test {

struct PrivateSessionBus::State {
    // 0 means no child to stop; the destructor signals only a pid above 0.
    pid_t daemon = 0;
    std::string folder;
    std::optional<std::string> saved_address;
    bool had_address = false;
};

namespace {

DBusConnection *conn(void *c) { return static_cast<DBusConnection *>(c); }

// The daemon's first line on the pipe: its address; "" when none came.
std::string read_address(int fd, int deadline_ms) {
    std::string line;
    // One deadline covers the whole line: it may come in several reads, and each poll waits only
    // for the time still left.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, int(left)) <= 0)
            return "";
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // 0 is the end of the pipe: the daemon ended, or closed its side, before a full line came.
        if (n <= 0)
            return "";
        line.append(buffer, size_t(n));
    }
    return line.substr(0, line.find('\n'));
}

} // namespace

PrivateSessionBus::PrivateSessionBus() : state_(std::make_unique<State>()) {
    char folder[] = "/tmp/qor_bus_XXXXXX";
    if (!mkdtemp(folder)) {
        failure_ = "no temporary folder for the bus";
        return;
    }
    state_->folder = folder;
    int out[2];
    if (pipe(out) != 0) {
        failure_ = "no pipe for the bus's address";
        return;
    }
    const std::string listen = "--address=unix:path=" + state_->folder + "/bus";
    // The child inherits the write end under the same number, so with out[1] equal to 6 the
    // argument reads --print-address=6.
    std::string print = "--print-address=" + std::to_string(out[1]);
    // With --nofork the spawned pid stays the daemon's own, which the destructor's kill and
    // waitpid rely on.
    char *argv[] = {const_cast<char *>("dbus-daemon"), const_cast<char *>("--session"),
                    const_cast<char *>("--nofork"), const_cast<char *>("--nopidfile"),
                    const_cast<char *>(listen.c_str()), print.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int spawned = posix_spawnp(&state_->daemon, "dbus-daemon", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end too, the pipe would never report its end, and a daemon
    // that died early would cost the full ten seconds.
    close(out[1]);
    if (spawned != 0) {
        state_->daemon = 0;
        close(out[0]);
        failure_ = "dbus-daemon could not be started: " + std::string(std::strerror(spawned));
        return;
    }
    const std::string address = read_address(out[0], 10000);
    close(out[0]);
    if (address.empty()) {
        failure_ = "dbus-daemon told no address";
        return;
    }
    if (const char *old = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        state_->saved_address = old;
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    DBusError err;
    dbus_error_init(&err);
    // A private connection is shared with no other libdbus user in the process, so it may be
    // closed here and in the destructor.
    DBusConnection *c = dbus_connection_open_private(address.c_str(), &err);
    if (c && !dbus_bus_register(c, &err)) {
        dbus_connection_close(c);
        dbus_connection_unref(c);
        c = nullptr;
    }
    if (!c)
        failure_ = std::string("the bus could not be reached: ") + (err.message ? err.message : "");
    dbus_error_free(&err);
    // Otherwise libdbus could end the whole test process when the bus goes away.
    if (c)
        dbus_connection_set_exit_on_disconnect(c, FALSE);
    connection_ = c;
}

PrivateSessionBus::~PrivateSessionBus() {
    if (connection_) {
        dbus_connection_close(conn(connection_));
        dbus_connection_unref(conn(connection_));
    }
    if (state_->daemon > 0) {
        kill(state_->daemon, SIGTERM);
        int status = 0;
        // Waiting reaps the child and makes sure it has ended before its folder is cleared.
        waitpid(state_->daemon, &status, 0);
    }
    if (state_->saved_address)
        setenv("DBUS_SESSION_BUS_ADDRESS", state_->saved_address->c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!state_->folder.empty()) {
        // rmdir takes only an empty folder, so a socket left behind goes first.
        unlink((state_->folder + "/bus").c_str());
        rmdir(state_->folder.c_str());
    }
}

bool PrivateSessionBus::own(const char *name) {
    if (!connection_)
        return false;
    DBusError err;
    dbus_error_init(&err);
    // If the name has another owner the request fails instead of waiting in line. Asking again for
    // a name already held gives a different reply, so a second call returns false.
    const int got = dbus_bus_request_name(conn(connection_), name, DBUS_NAME_FLAG_DO_NOT_QUEUE, &err);
    dbus_error_free(&err);
    return got == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
}

bool PrivateSessionBus::next_call(const char *member, int deadline_ms,
                                  std::vector<std::string> &args) {
    args.clear();
    if (!connection_)
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    while (std::chrono::steady_clock::now() < end) {
        // Waits at most 50 ms at a time, so that the deadline is looked at again even on a silent
        // bus.
        dbus_connection_read_write(conn(connection_), 50);
        // Messages that don't match are dropped, so a call of another member that came earlier
        // can't be fetched later; those behind the match stay queued.
        while (DBusMessage *m = dbus_connection_pop_message(conn(connection_))) {
            const bool wanted = dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_METHOD_CALL &&
                                dbus_message_has_member(m, member);
            if (wanted) {
                DBusMessageIter it;
                // A call without arguments skips the loop and still counts, with args empty.
                // Arguments "a", ["b", "c"] and the integer 7 give a, b, c.
                for (bool more = dbus_message_iter_init(m, &it); more;
                     more = dbus_message_iter_next(&it)) {
                    if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) {
                        const char *s = nullptr;
                        dbus_message_iter_get_basic(&it, &s);
                        args.emplace_back(s ? s : "");
                    } else if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY) {
                        DBusMessageIter inner;
                        dbus_message_iter_recurse(&it, &inner);
                        while (dbus_message_iter_get_arg_type(&inner) == DBUS_TYPE_STRING) {
                            const char *s = nullptr;
                            dbus_message_iter_get_basic(&inner, &s);
                            args.emplace_back(s ? s : "");
                            dbus_message_iter_next(&inner);
                        }
                    }
                }
            }
            // The strings read belong to the message; args holds copies, so it can be released
            // here.
            dbus_message_unref(m);
            if (wanted)
                return true;
        }
    }
    return false;
}

} // namespace qor::test
