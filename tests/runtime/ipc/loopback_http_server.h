// A small HTTP/1.1 server on 127.0.0.1 for the URL tests: one thread,
// one connection at a time, each answered by the test's handler and then
// closed. It records every request it read.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qor::test {

// Answers HTTP requests on a thread of its own: it accepts a connection, reads head and body,
// records the request, calls the handler and sends what that returns. Sockets are polled in short
// steps so that the stop flag, set by the destructor, is soon noticed. The test thread looks on
// meanwhile, so a mutex guards the requests and the counters are atomic. The handler runs on the
// server's thread, and anything it shares with the test must allow for that.
class LoopbackHttpServer {
public:
    struct Request {
        std::string method, target, head, body;
        bool has_header(const std::string &line) const {
            // Line ends on both sides make this match whole lines only: "Content-Type: text/plain"
            // is not found where "; charset" follows. Case counts.
            return head.find("\r\n" + line + "\r\n") != std::string::npos;
        }
    };
    // The whole response text for a request; an empty text holds the
    // connection open until the client goes away (or the server stops).
    using Handler = std::function<std::string(const Request &)>;

    explicit LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is still zero from the braces, so the system picks a free one, and getsockname
        // below reads it back.
        bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        listen(listener_, 8);
        socklen_t len = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last, since serve polls the listener at once.
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackHttpServer() {
        stop_ = true;
        // Joined before the close, so the thread does not poll a closed descriptor. A handler that
        // is still running is waited for.
        thread_.join();
        close(listener_);
    }

    int port() const { return port_; }
    std::string url(const std::string &path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<Request> requests() const {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }
    // How many connections were made to it, requests or not.
    int accepted() const { return accepted_.load(); }
    // How many held connections ended because the client closed them.
    int clients_gone() const { return gone_.load(); }

    static std::string reply(int status, const std::string &body,
                             const std::string &extra_headers = "") {
        return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra_headers +
               "\r\n" + body;
    }

private:
    bool wait_readable(int fd, int ms) const {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, ms) > 0;
    }

    void serve() {
        while (!stop_) {
            if (!wait_readable(listener_, 20))
                continue;
            int c = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                ++accepted_;
                answer(c);
                close(c);
            }
        }
    }

    void answer(int c) {
        std::string data;
        char buf[4096];
        size_t head_end = std::string::npos;
        while (head_end == std::string::npos && !stop_) {
            if (!wait_readable(c, 20))
                continue;
            ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                return;
            data.append(buf, size_t(n));
            // Searches all the data again, as the blank line may be split between two reads.
            head_end = data.find("\r\n\r\n");
        }
        if (head_end == std::string::npos)
            return;
        Request r;
        // Keeps the last header's line end, which has_header needs to match that line.
        r.head = data.substr(0, head_end + 2);
        size_t sp1 = r.head.find(' '), sp2 = r.head.find(' ', sp1 + 1);
        r.method = r.head.substr(0, sp1);
        // For "GET /get?n=3 HTTP/1.1" the blanks are at 3 and 12, which gives 12 - 3 - 1 = 8
        // characters: "/get?n=3".
        r.target = r.head.substr(sp1 + 1, sp2 - sp1 - 1);
        size_t length = 0;
        for (const char *key : {"\r\nContent-Length: ", "\r\nContent-length: ",
                                "\r\ncontent-length: "})
            if (size_t at = r.head.find(key); at != std::string::npos)
                length = std::stoul(r.head.substr(at + std::strlen(key)));
        // The read that brought the end of the head may have brought part of the body too; the
        // loop fetches the rest.
        r.body = data.substr(head_end + 4);
        while (r.body.size() < length && !stop_) {
            if (!wait_readable(c, 20))
                continue;
            ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            r.body.append(buf, size_t(n));
        }
        {
            // Recorded before the handler runs, and unlocked again by then, so a test can see a
            // request whose answer is held back.
            std::lock_guard<std::mutex> hold(lock_);
            requests_.push_back(r);
        }
        std::string out = handler_(r);
        if (out.empty()) {
            hold_until_client_leaves(c);
            return;
        }
        send(c, out.data(), out.size(), MSG_NOSIGNAL);
        // Closing with unread input could reset the connection and cost the client the reply, so
        // only the sending side ends here and the loop drains the rest.
        shutdown(c, SHUT_WR);
        while (wait_readable(c, 200) && recv(c, buf, sizeof buf, 0) > 0) {
        }
    }

    void hold_until_client_leaves(int c) {
        char buf[256];
        while (!stop_) {
            if (!wait_readable(c, 20))
                continue;
            // Zero means the client closed and a negative result is an error; both count as gone,
            // while a stopping server counts nothing.
            if (recv(c, buf, sizeof buf, 0) <= 0) {
                ++gone_;
                return;
            }
        }
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> gone_{0};
    std::atomic<int> accepted_{0};
    mutable std::mutex lock_;
    std::vector<Request> requests_;
    std::thread thread_;
};

} // namespace qor::test
