// One remote call (connect, request, response, close) to this process's
// own server, made on the main thread, against a bare loopback exchange of
// the same bytes in the same run: a plain socket client and an accept loop
// that answers on its own thread. The server side adds the hand-off of the
// request from its connection thread to the main thread and back; that
// hand-off, timed alone, is reported as its share of the call.
#include "core/classes/class_record.h"
#include "runtime/runtime_entries.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/remote.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "bench_ratio.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

struct Target {
    object ob;
};

qerr target_poke(Target *, symbol *, qlong argc, atom *argv, atom *rv) {
    atom_setlong(rv, 2 * (argc ? atom_getlong(argv) : 0));
    return 0;
}

object *make_target() {
    static qorclass *c = [] {
        qorclass *k = class_new("bench_remote_target", nullptr, nullptr, sizeof(Target), nullptr, 0);
        class_addmethod(k, qor::as_method(target_poke), "poke", ATOM_GIMMEBACK, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<object *>(object_alloc(c));
}

int listen_loopback(int &port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&at), &size) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(at.sin_port);
    return fd;
}

bool read_line(int fd) {
    char c;
    while (::read(fd, &c, 1) == 1)
        if (c == '\n')
            return true;
    return false;
}

/* The bare peer: answers each connection's line with the same response
   the server sends, then waits for the client to close. */
struct BareServer {
    int fd = -1, port = 0;
    std::thread loop;
    std::string response;
    explicit BareServer(std::string answer) : response(std::move(answer)) {
        fd = listen_loopback(port);
        loop = std::thread([this] {
            for (;;) {
                int c = ::accept(fd, nullptr, nullptr);
                if (c < 0)
                    return;
                if (read_line(c))
                    (void)!::write(c, response.data(), response.size());
                char rest;
                while (::read(c, &rest, 1) > 0) {
                }
                ::close(c);
            }
        });
    }
    ~BareServer() {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        loop.join();
    }
};

void bare_exchange(int port, const std::string &request) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0) {
        (void)!::write(fd, request.data(), request.size());
        read_line(fd);
    }
    ::close(fd);
}

/* A request handed from another thread to this (main) thread, served
   there with the typed call the server makes, and handed back. */
struct Hop {
    std::mutex lock;
    std::condition_variable wake;
    int asked = 0, served = 0;
    bool stop = false;
    std::thread other;
    explicit Hop(int rounds) {
        other = std::thread([this, rounds] {
            for (int i = 0; i < rounds; ++i) {
                std::unique_lock<std::mutex> hold(lock);
                ++asked;
                wake.notify_all();
                wake.wait(hold, [&] { return served == asked; });
            }
        });
    }
    void serve(object *target, int rounds) {
        atom arg, rv;
        atom_setlong(&arg, 5);
        for (int i = 0; i < rounds; ++i) {
            {
                std::unique_lock<std::mutex> hold(lock);
                wake.wait(hold, [&] { return asked > served; });
            }
            object_method_typed(target, gensym("poke"), 1, &arg, &rv);
            std::lock_guard<std::mutex> hold(lock);
            ++served;
            wake.notify_all();
        }
        other.join();
    }
};

void BM_RemoteCallVsBareExchange(benchmark::State &state) {
    qorremote_init();
    object *target = make_target();
    gensym("bench_remote_target")->thing = target;
    int port = 0;
    ::close(listen_loopback(port));
    object *server = qorserver_new();
    atom p;
    atom_setlong(&p, port);
    qorserver_start(server, nullptr, 1, &p);
    sched_dequeue();
    const std::string url = "127.0.0.1:" + std::to_string(port);
    object *proxy = remote_object_get(url.c_str(), gensym("bench_remote_target"), 0, nullptr);
    if (!proxy) {
        state.SkipWithError("no remote call could be made");
        object_free(server);
        return;
    }
    // The bytes the call sends and receives, for the bare exchange.
    const std::string request = "remote message object_method_typed 1 \"poke\" 5\r\n";
    BareServer bare("remote message object_method_typed_response 0 10\r\n");

    constexpr int kRounds = 20;
    qor::bench::RatioTimer timer(state, kRounds, "call", "bare");
    double hop_seconds = 0, call_seconds = 0;
    atom arg, rv;
    atom_setlong(&arg, 5);
    for (auto _ : state) {
        double ours = qor::bench::seconds([&] {
            for (int i = 0; i < kRounds; ++i)
                remote_object_method_typed(proxy, gensym("poke"), 1, &arg, &rv, 0, nullptr);
        });
        double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < kRounds; ++i)
                bare_exchange(bare.port, request);
        });
        Hop hop(kRounds);
        hop_seconds += qor::bench::seconds([&] { hop.serve(target, kRounds); });
        timer.add(ours, theirs);
        call_seconds += ours;
    }
    const double calls = double(state.iterations()) * kRounds;
    state.counters["hop_ns_per_call"] = hop_seconds * 1e9 / calls;
    state.counters["hop_share"] = call_seconds > 0 ? hop_seconds / call_seconds : 0;
    object_method(proxy, gensym("detach"));
    object_free(proxy);
    object_free(server);
    gensym("bench_remote_target")->thing = nullptr;
    object_free(target);
}
BENCHMARK(BM_RemoteCallVsBareExchange)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
