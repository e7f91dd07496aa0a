// tests/support/window_manager_process.cpp: openbox on the test's display
// and a round trip through it.
// GoogleTest or none: the X headers define None, so they come last.
#include "support/window_manager_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char **environ;

namespace qor::test {
namespace {

using Clock = std::chrono::steady_clock;
// Bounds both polling waits in this file, for the manager's name to appear and for its answer to a
// probe; a normal run leaves them after a few polls.
constexpr auto kBound = std::chrono::seconds(30);

// The window a manager names on the root window once it manages the
// screen; 0 before.
Window named_manager(Display *d) {
    // With False the atom is created when the server lacks it, so the query below has a valid name
    // even before a manager has run.
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    Window named = 0;
    // Reads at most one item and only if its type is XA_WINDOW. An absent property or one of
    // another type gives a count of 0, which reads as no manager.
    if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        data && count == 1)
        named = *reinterpret_cast<Window *>(data);
    // Xlib may allocate the buffer even when it holds no item, so freeing depends on the pointer
    // and not on the count.
    if (data)
        XFree(data);
    return named;
}

} // namespace

// Failures are recorded in failure_ and not thrown, so the caller has to ask started(). The
// connection opened here serves only to watch the root window and is closed on every path out.
WindowManagerProcess::WindowManagerProcess() {
    const char *display = std::getenv("DISPLAY");
    Display *d = display ? XOpenDisplay(display) : nullptr;
    if (!d) {
        failure_ = "no display to run a window manager on";
        return;
    }
    // With another manager's name on the root window, the wait below would end at once and take
    // that manager for the one started here.
    if (named_manager(d)) {
        XCloseDisplay(d);
        failure_ = "the display has a window manager already";
        return;
    }
    // A home of its own: openbox reads and writes its settings there.
    char home[] = "/tmp/qor_openbox_XXXXXX";
    // mkdtemp writes the final name over the Xs, so the path has to be a writable array. home_ is
    // set only on success, and the destructor removes only a folder made here.
    if (mkdtemp(home))
        home_ = home;
    std::vector<std::string> env_text = {"HOME=" + home_};
    // The inherited HOME is left out so that the child finds one entry of that name; the rest,
    // DISPLAY and PATH among it, passes through.
    for (char **e = environ; *e; ++e)
        if (std::string(*e).rfind("HOME=", 0) != 0)
            env_text.emplace_back(*e);
    std::vector<char *> env;
    // The pointers reach into the strings of env_text, so they are taken only once that vector has
    // stopped growing. The list must end with a null pointer.
    for (std::string &e : env_text)
        env.push_back(e.data());
    env.push_back(nullptr);
    char program[] = "openbox", flag[] = "--sm-disable";
    char *argv[] = {program, flag, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "openbox", &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error code directly. pid_ is still -1 here, so the destructor has
    // no process to stop.
    if (spawned != 0) {
        XCloseDisplay(d);
        failure_ = "openbox is not installed";
        return;
    }
    pid_ = pid;
    const auto bound = Clock::now() + kBound;
    while (!named_manager(d)) {
        if (Clock::now() > bound || waitpid(pid_, nullptr, WNOHANG) == pid_) {
            failure_ = "openbox did not start managing the display";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(d);
}

WindowManagerProcess::~WindowManagerProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Waiting for the exit keeps the order: the name is deleted below only after the manager
        // can no longer write it.
        waitpid(pid_, nullptr, 0);
        // An ended manager leaves its name on the root window, and the
        // next one may well get the same window id: the name goes.
        if (Display *d = XOpenDisplay(std::getenv("DISPLAY"))) {
            // The deletion is only queued here; closing the connection sends it to the server.
            XDeleteProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False));
            XCloseDisplay(d);
        }
    }
    if (!home_.empty()) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
}

bool WindowManagerProcess::sync() {
    if (!started())
        return false;
    Display *d = XOpenDisplay(std::getenv("DISPLAY"));
    if (!d)
        return false;
    // The probe is never mapped, so it is not shown or framed; it only gives the answer a place to
    // arrive.
    const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    // Selected before the request goes out, or a quick answer could be written with no event to
    // tell of it.
    XSelectInput(d, probe, PropertyChangeMask);
    const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    // The root window with these two masks is where a window manager listens for requests, so the
    // event reaches it although the probe is ours.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &request);
    XFlush(d);
    bool answered = false;
    const auto bound = Clock::now() + kBound;
    while (!answered && Clock::now() < bound) {
        XEvent e;
        // Changes to other properties of the probe are taken off the queue and passed over; only
        // the frame extents count as the answer.
        while (!answered && XCheckTypedWindowEvent(d, probe, PropertyNotify, &e))
            answered = e.xproperty.atom == extents;
        if (!answered)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    XDestroyWindow(d, probe);
    XCloseDisplay(d);
    return answered;
}

} // namespace qor::test
