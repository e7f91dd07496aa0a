/*
** runtime/ipc/connection_crew.h
** The threads a listening connection hands its accepted connections to.
** They belong to the listener: stopping it ends what they wait for on
** their sockets and joins every one, so no thread serving a connection
** outlives the listener that accepted it.
*/
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace qor {

class ConnectionCrew {
public:
    ConnectionCrew();
    ConnectionCrew(const ConnectionCrew &) = delete;
    ConnectionCrew &operator=(const ConnectionCrew &) = delete;
    /* Stops every thread left. */
    ~ConnectionCrew();

    /* Runs serve() on a new thread of the crew. `socket` (-1 for none) is
       the descriptor whose reads stopping ends; the crew keeps its own
       duplicate, so the connection may close its end at any time. False,
       with serve() not run, when no thread could be made. */
    bool start(int socket, std::function<void()> serve);
    /* Joins the threads whose work is over. */
    void reap();
    /* Ends every socket read of the crew (writes still go out, so an
       answer under way still reaches its peer), then joins every thread.
       The caller must not be what a thread waits for. */
    void stop();

private:
    struct Member;
    std::mutex lock_; // members_
    std::list<std::unique_ptr<Member>> members_;
};

} // namespace qor
