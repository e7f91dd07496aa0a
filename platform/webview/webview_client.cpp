/*
** platform/webview/webview_client.cpp
** Starting, hearing and ending the web-view helper. The helper's end of
** the socket pair becomes its descriptor 3 in the child alone (posix_spawn
** duplicates it there); the program's end is close-on-exec, so no other
** child inherits either.
*/
// The toolkit's own display connection, which the host windows are on.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/webview/webview_client.h"
#include "platform/system/os_facts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char **environ;

namespace qor::platform {

namespace {

constexpr const char *kHelperName = "qor-webview";
constexpr int kHelperFd = 3;

bool executable(const std::string &path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

} // namespace

std::string WebviewClient::helper_path() {
    const std::string self = executable_path();
    const size_t slash = self.rfind('/');
    if (slash != std::string::npos) {
        const std::string beside = self.substr(0, slash + 1) + kHelperName;
        if (executable(beside))
            return beside;
    }
#ifdef QOR_WEBVIEW_HELPER_BUILT
    if (executable(QOR_WEBVIEW_HELPER_BUILT))
        return QOR_WEBVIEW_HELPER_BUILT;
#endif
    return {};
}

WebviewClient::~WebviewClient() {
    *alive_ = false;
    stop();
}

bool WebviewClient::start(const std::string &helper, unsigned long host, std::string *why) {
    stop();
    if (!executable(helper)) {
        *why = "the web-view helper " + (helper.empty() ? std::string(kHelperName) : helper) + " is missing";
        return false;
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        *why = std::string("cannot make the web-view helper's socket: ") + std::strerror(errno);
        return false;
    }
    // A descriptor duplicated onto itself keeps its close-on-exec flag: the
    // helper's end must not already be descriptor 3.
    if (pair[1] == kHelperFd) {
        const int moved = ::fcntl(pair[1], F_DUPFD_CLOEXEC, kHelperFd + 1);
        ::close(pair[1]);
        pair[1] = moved;
    }
    // The helper opens the server the toolkit's windows are on, which need
    // not be the one $DISPLAY names now.
    std::string display;
    if (auto *windows = juce::XWindowSystem::getInstanceWithoutCreating())
        if (::Display *d = windows->getDisplay())
            display = DisplayString(d);
    std::vector<std::string> args{helper};
    if (!display.empty())
        args.insert(args.end(), {"--display", display});
    args.insert(args.end(), {std::to_string(kHelperFd), std::to_string(host)});
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], kHelperFd);
    pid_t pid = -1;
    const int failed = pair[1] < 0 ? EMFILE : ::posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (pair[1] >= 0)
        ::close(pair[1]);
    if (failed != 0) {
        ::close(pair[0]);
        *why = std::string("cannot start the web-view helper: ") + std::strerror(failed);
        return false;
    }
    fd_ = pair[0];
    pid_ = pid;
    reader_ = WebviewReader();
    std::weak_ptr<bool> alive = alive_;
    juce::LinuxEventLoop::registerFdCallback(fd_, [this, alive](int) {
        if (auto a = alive.lock(); a && *a)
            readable();
    });
    return true;
}

bool WebviewClient::send(const WebviewMessage &message) {
    if (fd_ < 0)
        return false;
    std::string &bytes = sending_;
    bytes.clear();
    if (!webview_encode(message, bytes))
        return false;
    size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false; // the reading side reports the end
        at += size_t(n);
    }
    return true;
}

void WebviewClient::readable() {
    // All the socket holds is read at once and its messages handed on where
    // they lie: a page reporting titles or resources quickly sends many.
    const ssize_t n = reader_.fill(fd_);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    if (n <= 0) {
        end("the web-view helper ended");
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    WebviewFrame m;
    while (reader_.next(m)) {
        listener_.webviewMessage(m);
        if (auto a = alive.lock(); !a || !*a || fd_ < 0)
            return; // the listener deleted or stopped the client
    }
    if (!reader_.failure().empty())
        end("the web-view helper sent a malformed message: " + reader_.failure());
}

void WebviewClient::end(const std::string &why) {
    stop();
    listener_.webviewEnded(why);
}

void webview_host_show(unsigned long host, bool show) {
    auto *windows = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display *display = windows ? windows->getDisplay() : nullptr;
    if (!display || !host)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (show)
        XMapWindow(display, host);
    else
        XUnmapWindow(display, host);
    XFlush(display);
}

void WebviewClient::stop() {
    if (fd_ >= 0) {
        juce::LinuxEventLoop::unregisterFdCallback(fd_);
        ::close(fd_);
        fd_ = -1;
    }
    if (pid_ > 0) {
        // The closed socket ends a sound helper by itself; one that sent bad
        // bytes may not be listening any more.
        ::kill(pid_, SIGKILL);
        int status;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

} // namespace qor::platform
