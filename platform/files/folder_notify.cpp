/*
** platform/files/folder_notify.cpp
** Folder notifications over inotify: one descriptor and one reader thread
** for the process, started with the first subscription; subscriptions to
** the same folder share its watch.
*/
#include "platform/files/folder_notify.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qor {
namespace {

constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE |
                                   IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

struct Subscriber {
    uint64_t handle;
    int watch; // -1 once the system dropped the watch (the folder went away)
    FolderNotifyFn fn;
    void *context;
};

// Held while a subscriber's function runs, so that an unsubscription
// returns only when its function cannot run any more.
struct NotifyState {
    std::mutex lock;
    int fd = -1;
    uint64_t next_handle = 1;
    std::vector<Subscriber> subscribers;
    std::atomic<uint64_t> delivered{0};
};

// Never destroyed: the reader thread lives as long as the process.
NotifyState &notify_state() {
    static NotifyState *state = new NotifyState;
    return *state;
}

void dispatch(NotifyState &s, const inotify_event &ev) {
    std::lock_guard<std::mutex> hold(s.lock);
    for (Subscriber &sub : s.subscribers) {
        if (sub.watch != ev.wd)
            continue;
        sub.fn(sub.context);
        s.delivered.fetch_add(1, std::memory_order_release);
        if (ev.mask & IN_IGNORED)
            sub.watch = -1;
    }
}

void read_events(int fd) {
    NotifyState &s = notify_state();
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return;
        }
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto *ev = reinterpret_cast<const inotify_event *>(buffer + at);
            dispatch(s, *ev);
            at += ssize_t(sizeof(inotify_event)) + ev->len;
        }
    }
}

// Under the lock.
bool start_reader(NotifyState &s) {
    if (s.fd >= 0)
        return true;
    int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0)
        return false;
    try {
        std::thread(read_events, fd).detach();
    } catch (...) {
        ::close(fd);
        errno = EAGAIN;
        return false;
    }
    s.fd = fd;
    return true;
}

} // namespace

uint64_t folder_notify_subscribe(const std::string &folder, FolderNotifyFn fn, void *context) {
    if (!fn || folder.empty()) {
        errno = EINVAL;
        return 0;
    }
    NotifyState &s = notify_state();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!start_reader(s))
        return 0;
    int watch = ::inotify_add_watch(s.fd, folder.c_str(), kFolderEvents | IN_ONLYDIR);
    if (watch < 0)
        return 0;
    try {
        s.subscribers.push_back({s.next_handle, watch, fn, context});
    } catch (...) {
        errno = ENOMEM;
        return 0;
    }
    return s.next_handle++;
}

void folder_notify_unsubscribe(uint64_t handle) {
    if (!handle)
        return;
    NotifyState &s = notify_state();
    std::lock_guard<std::mutex> hold(s.lock);
    int watch = -1;
    for (auto it = s.subscribers.begin(); it != s.subscribers.end(); ++it)
        if (it->handle == handle) {
            watch = it->watch;
            s.subscribers.erase(it);
            break;
        }
    if (watch < 0)
        return;
    for (const Subscriber &sub : s.subscribers)
        if (sub.watch == watch)
            return; // another subscriber still watches the folder
    ::inotify_rm_watch(s.fd, watch);
}

uint64_t folder_notify_delivered() {
    return notify_state().delivered.load(std::memory_order_acquire);
}

} // namespace qor
