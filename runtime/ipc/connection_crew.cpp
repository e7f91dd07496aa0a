/*
** runtime/ipc/connection_crew.cpp
** The threads of a listener's accepted connections, and how stopping the
** listener ends and joins them.
*/
#include "runtime/ipc/connection_crew.h"

#include <atomic>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace qor {

struct ConnectionCrew::Member {
    std::thread thread;
    int socket = -1; // the crew's duplicate, or -1
    std::atomic<bool> over{false};

    ~Member() {
        if (thread.joinable())
            thread.join();
        if (socket >= 0)
            ::close(socket);
    }
    /* A blocked or later read of the connection sees the end of the
       stream; what is written still goes out. */
    void interrupt() const {
        if (socket >= 0)
            ::shutdown(socket, SHUT_RD);
    }
};

ConnectionCrew::ConnectionCrew() = default;

ConnectionCrew::~ConnectionCrew() { stop(); }

bool ConnectionCrew::start(int socket, std::function<void()> serve) {
    auto member = std::make_unique<Member>();
    if (socket >= 0 && (member->socket = ::dup(socket)) < 0)
        return false;
    Member *m = member.get();
    std::lock_guard<std::mutex> hold(lock_);
    members_.push_back(std::move(member));
    try {
        m->thread = std::thread([m, serve = std::move(serve)] {
            serve();
            m->over.store(true);
        });
    } catch (...) {
        members_.pop_back();
        return false;
    }
    return true;
}

void ConnectionCrew::reap() {
    std::list<std::unique_ptr<Member>> ended;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto it = members_.begin(); it != members_.end();) {
            auto next = std::next(it);
            if ((*it)->over.load())
                ended.splice(ended.end(), members_, it);
            it = next;
        }
    }
    // Joined outside the lock; each has finished or is about to.
}

void ConnectionCrew::stop() {
    std::list<std::unique_ptr<Member>> all;
    {
        std::lock_guard<std::mutex> hold(lock_);
        all.swap(members_);
    }
    for (const auto &m : all)
        m->interrupt();
    all.clear(); // joins each
}

} // namespace qor
