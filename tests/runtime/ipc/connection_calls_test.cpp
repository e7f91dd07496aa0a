// The stream and pipe connections driven through their C calls against a
// real peer on this machine: lines and blocks both ways, the checks at
// the call, and a stopped or closed listener that leaves no thread serving
// a connection it accepted.
#include "core/classes/class_record.h"
#include "runtime/ipc/ipc_internal.h"
#include "runtime/ipc/namedpipe_connection.h"
#include "runtime/ipc/tcp_connection.h"
#include "runtime/runtime_entries.h"
#include "support/boot.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/remote.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qor::test {
namespace {

using Clock = std::chrono::steady_clock;

struct Transport {
    const char *name;
    const char *classname;
    qerr (*connect)(object *, const char *);
    qerr (*disconnect)(object *); // null: the pipe has no such call
    qerr (*startlistening)(object *, symbol *, qlong, atom *);
    qerr (*stoplistening)(object *);
    qlong (*isconnected)(object *);
    qlong (*write)(object *, const void *, qlong);
    qlong (*read)(object *, void *, qlong);
    qerr (*readline)(object *, char **, qlong *);
    qerr (*waitforclientdisconnect)(object *);
    qlong bad_read; // what read answers for something that is not a connection
};

const Transport kTcp{"tcp",
                     "tcpconnection",
                     tcpconnection_connect,
                     tcpconnection_disconnect,
                     tcpconnection_startlistening,
                     tcpconnection_stoplistening,
                     tcpconnection_isconnected,
                     tcpconnection_write,
                     tcpconnection_read,
                     tcpconnection_readline,
                     tcpconnection_waitforclientdisconnect,
                     -1};
const Transport kPipe{"pipe",
                      "namedpipeconnection",
                      namedpipeconnection_connect,
                      nullptr,
                      namedpipeconnection_startlistening,
                      namedpipeconnection_stoplistening,
                      namedpipeconnection_isconnected,
                      namedpipeconnection_write,
                      namedpipeconnection_read,
                      namedpipeconnection_readline,
                      namedpipeconnection_waitforclientdisconnect,
                      0};

std::pair<qerr, std::string> line_of(const Transport &t, object *x) {
    char *line = nullptr;
    qlong length = -1;
    const qerr r = t.readline(x, &line, &length);
    std::string text = line ? std::string(line, size_t(length)) : "(null)";
    sysmem_freeptr(line);
    return {r, text};
}

// The handler: collects what it is handed, or, while `reading_with` is
// set, reads a line from it on the serving thread as a server would.
struct Handler {
    object ob;
};
std::mutex handed_lock;
std::vector<object *> handed;
const Transport *reading_with = nullptr;
std::atomic<bool> read_started{false};
std::atomic<bool> read_finished{false};

void *handler_handleconnection(Handler *, object *connection) {
    if (const Transport *t = reading_with) {
        read_started = true;
        line_of(*t, connection);
        object_free(connection);
        // Winding down takes a moment: only a join waits for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        read_finished = true;
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(handed_lock);
    handed.push_back(connection);
    return nullptr;
}

template <class F> bool wait_for(F done, int ms = 5000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

object *take_handed() {
    object *x = nullptr;
    wait_for([&x] {
        std::lock_guard<std::mutex> hold(handed_lock);
        if (handed.empty())
            return false;
        x = handed.front();
        handed.erase(handed.begin());
        return true;
    });
    return x;
}

class ConnectionCalls : public ::testing::TestWithParam<const Transport *> {
protected:
    void SetUp() override {
        boot();
        qorremote_init();
        static qorclass *k = [] {
            qorclass *c = class_new("calls_test_handler", nullptr, nullptr, sizeof(Handler),
                                    nullptr, 0);
            class_addmethod(c, as_method(handler_handleconnection), "handleconnection", ATOM_CANT, 0);
            class_register(gensym("nobox"), c);
            return c;
        }();
        handler = static_cast<object *>(object_alloc(k));
        listener = make();
        name = std::string("calls_test_") + t().name + "_" + std::to_string(::getpid());
        reading_with = nullptr;
        read_started = read_finished = false;
    }
    void TearDown() override {
        for (object *x : owned)
            object_free(x);
        if (listener)
            object_free(listener);
        object_free(handler);
        std::lock_guard<std::mutex> hold(handed_lock);
        for (object *x : handed)
            object_free(x);
        handed.clear();
        reading_with = nullptr;
        remote_set_limits(30000, qlong(64) << 20);
    }
    const Transport &t() const { return *GetParam(); }
    object *make() {
        auto *x = static_cast<object *>(object_new(gensym("nobox"), gensym(t().classname)));
        EXPECT_NE(x, nullptr);
        return x;
    }
    qerr listen() {
        atom args[2];
        atom_setsym(args, gensym(name.c_str()));
        atom_setobj(args + 1, handler);
        return t().startlistening(listener, nullptr, 2, args);
    }
    // A client that has sent `first` (a pipe's listener hands a client
    // over on its first byte) and the server side it was handed as.
    object *client(const std::string &first) {
        object *c = make();
        owned.push_back(c);
        // A pipe's listener makes its pipe on its own thread.
        EXPECT_TRUE(wait_for([&] { return t().connect(c, name.c_str()) == 0; })) << name;
        EXPECT_EQ(t().isconnected(c), 1);
        EXPECT_EQ(t().write(c, first.data(), qlong(first.size())), qlong(first.size()));
        return c;
    }

    object *handler = nullptr;
    object *listener = nullptr;
    std::vector<object *> owned;
    std::string name;
};

TEST_P(ConnectionCalls, LinesAndBlocksCrossALoopbackPeer) {
    ASSERT_EQ(listen(), 0);
    const std::string long_line(600, 'x'); // past the line's first two blocks
    object *c = client("abc\r\n" + long_line + "\ntail");
    object *server = take_handed();
    ASSERT_NE(server, nullptr);
    owned.push_back(server);
    EXPECT_EQ(t().isconnected(server), 1);
    EXPECT_EQ(line_of(t(), server), (std::pair<qerr, std::string>{0, "abc"}));
    EXPECT_EQ(line_of(t(), server), (std::pair<qerr, std::string>{0, long_line}));

    EXPECT_EQ(t().write(server, "12345", 5), 5);
    char block[5] = {};
    EXPECT_EQ(t().read(c, block, 5), 5);
    EXPECT_EQ(std::string(block, 5), "12345");

    // The stream ends (a pipe only goes quiet) before the last line does:
    // what came is still handed out.
    remote_set_limits(300, qlong(64) << 20);
    if (t().disconnect) {
        EXPECT_EQ(t().disconnect(c), 0);
    }
    EXPECT_EQ(line_of(t(), server), (std::pair<qerr, std::string>{-1, "tail"}));
    EXPECT_EQ(t().waitforclientdisconnect(server), 0);
}

TEST_P(ConnectionCalls, TheCallsRefuseWhatIsNotAConnectionOfTheirClass) {
    object *fresh = make();
    owned.push_back(fresh);
    object *other = static_cast<object *>(
        object_new(gensym("nobox"), gensym(&t() == &kTcp ? "namedpipeconnection" : "tcpconnection")));
    ASSERT_NE(other, nullptr);
    owned.push_back(other);
    char buffer[4];
    for (object *bad : {static_cast<object *>(nullptr), handler, other}) {
        EXPECT_EQ(t().connect(bad, name.c_str()), -1);
        EXPECT_EQ(t().startlistening(bad, nullptr, 0, nullptr), -1);
        EXPECT_EQ(t().stoplistening(bad), -1);
        EXPECT_EQ(t().isconnected(bad), 0);
        EXPECT_EQ(t().write(bad, "x", 1), 0);
        EXPECT_EQ(t().read(bad, buffer, 4), t().bad_read);
        EXPECT_EQ(line_of(t(), bad), (std::pair<qerr, std::string>{-1, "(null)"}));
        EXPECT_EQ(t().waitforclientdisconnect(bad), -1);
        if (t().disconnect) {
            EXPECT_EQ(t().disconnect(bad), -1);
        }
    }
    // A connection of the class, but the wrong moment or arguments.
    EXPECT_EQ(t().connect(fresh, nullptr), -1);
    atom one;
    atom_setsym(&one, gensym(name.c_str()));
    EXPECT_EQ(t().startlistening(fresh, nullptr, 1, &one), -1) << "no handler";
    EXPECT_EQ(t().stoplistening(fresh), 0) << "never listened";
    EXPECT_EQ(t().isconnected(fresh), 0);
    EXPECT_EQ(line_of(t(), fresh), (std::pair<qerr, std::string>{-1, "(null)"}));
    EXPECT_EQ(t().write(fresh, "x", 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, ConnectionCalls, ::testing::Values(&kTcp, &kPipe),
                         [](const auto &param) { return std::string(param.param->name); });

// A listener that stops, closes or goes ends the reads of the connections
// it handed over and joins their threads before it returns: none is left
// reading (the read would otherwise wait out its 30 s).
struct Ending {
    const char *way;
    const Transport *transport;
    std::function<void(object *&listener)> end;
};

class ListenerEnding : public ConnectionCalls {};

TEST_P(ListenerEnding, NoThreadServingAConnectionOutlivesItsListener) {
    const Ending endings[] = {
        {"stoplistening", &kTcp, [](object *&l) { EXPECT_EQ(tcpconnection_stoplistening(l), 0); }},
        {"disconnect", &kTcp, [](object *&l) { EXPECT_EQ(tcpconnection_disconnect(l), 0); }},
        {"stoplistening", &kPipe, [](object *&l) { EXPECT_EQ(namedpipeconnection_stoplistening(l), 0); }},
        {"disconnect", &kPipe, [](object *&l) { EXPECT_EQ(object_method(l, gensym("disconnect")), nullptr); }},
        {"free", nullptr, [](object *&l) { object_free(l), l = nullptr; }},
    };
    for (const Ending &e : endings) {
        if (e.transport && e.transport != &t())
            continue;
        SCOPED_TRACE(e.way);
        if (!listener)
            listener = make();
        read_started = read_finished = false;
        reading_with = &t();
        ASSERT_EQ(listen(), 0);
        client("x"); // no line end: the serving thread waits for more
        ASSERT_TRUE(wait_for([] { return read_started.load(); }));
        const auto start = Clock::now();
        e.end(listener);
        EXPECT_TRUE(read_finished) << "a serving thread outlived its listener";
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        reading_with = nullptr;
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, ListenerEnding, ::testing::Values(&kTcp, &kPipe),
                         [](const auto &param) { return std::string(param.param->name); });

} // namespace
} // namespace qor::test
