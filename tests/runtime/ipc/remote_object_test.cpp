// Remote objects between two processes: the server of this process asked
// by raw requests (ids, records, answers to every request, the content of
// the request being served, start parameters), the client calls against a
// peer process (tests/runtime/ipc/remote_peer.cpp), calls back into this
// process while it waits, the held-back flag, a stop that leaves no
// connection thread behind, and a stranger's request.
#include "core/classes/class_record.h"
#include "support/test_paths.h"
#include "runtime/application/application_record.h"
#include "runtime/ipc/qorserver_internal.h"
#include "runtime/runtime_entries.h"
#include "runtime/scheduler/scheduler_seams.h"
#include "runtime/startup/startup_internal.h"
#include "support/boot.h"
#include "support/post_capture.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/remote.h"
#include "qor/scheduler.h"
#include "qor/startup.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the peer runs
// with the environment of this process.
extern char **environ;

namespace qor::test {
namespace {

// The static local makes application_object_init run once per process; later calls get the same
// object.
object *application_object() {
    static object *app = application_object_init();
    return app;
}

atom L(qlong v) {
    atom a;
    atom_setlong(&a, v);
    return a;
}
atom F(double v) {
    atom a;
    atom_setfloat(&a, v);
    return a;
}
atom S(const char *s) {
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

// Binding to port 0 lets the system pick an unused port. The probe is closed before the number is
// returned, so the caller can listen there itself, or use it as an address where nobody answers.
int free_port() {
    juce::StreamingSocket probe;
    probe.createListener(0, "127.0.0.1");
    int port = probe.getBoundPort();
    probe.close();
    return port;
}

// Several passes let work that was queued during one pass run in the next.
void pump() {
    for (int i = 0; i < 4; ++i)
        sched_dequeue();
}

// Pumps the main queue until the condition holds or a few seconds pass.
template <class F> bool pump_until(F done) {
    // The limit is ten seconds on the steady clock, which changes of the system time do not move.
    // The condition is tested before the clock, so one that already holds returns at once without
    // a pass over the queue.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        sched_dequeue();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Objects of this process that a peer reaches: "poke" answers twice its
// argument and notes whether a remote call of ours was waiting meanwhile;
// "content" keeps the request's content and answers its length.
struct Target {
    // The object header has to stay the first member, because the pointer from target_new is used
    // as an object pointer.
    object ob;
};
// Raised in target_new and lowered by the class's free method, so tests can tell whether a request
// made or freed a target.
int targets_alive = 0;
// Set by a test around its own remote call. The "poke" method copies it, which shows whether the
// poke was served inside that call or after it.
bool in_call = false;
// One entry per "poke", in order of arrival: the argument and the value of in_call at that moment.
std::vector<std::pair<qlong, bool>> pokes;
// Holds "none" when the content could not be had, so a failure differs from an empty content.
std::string seen_content;

// The first call builds and registers the class, later ones only make an instance. Since SetUp
// makes a target, the class name is known before a request such as object_new_typed asks for it.
void *target_new() {
    static qorclass *c = [] {
        qorclass *k = class_new("remote_test_target", as_method(target_new),
                                as_method(+[](Target *) { --targets_alive; }), sizeof(Target),
                                nullptr, 0);
        // Without an argument the value counts as 0 and so does the answer; 21 is answered with
        // 42.
        class_addmethod(k, as_method(+[](Target *, symbol *, qlong argc, atom *argv, atom *rv) {
                            const qlong v = argc ? atom_getlong(argv) : 0;
                            pokes.push_back({v, in_call});
                            atom_setlong(rv, 2 * v);
                            return qerr(0);
                        }),
                        "poke", ATOM_GIMMEBACK, 0);
        // The content is copied with its length and not as a C string, since it may hold zero
        // bytes. The error of qorserver_getcontent is passed on as the method's own.
        class_addmethod(k, as_method(+[](Target *, symbol *, qlong, atom *, atom *rv) {
                            qlong length = 0;
                            char *content = nullptr;
                            qerr r = qorserver_getcontent(&length, &content);
                            seen_content = r == 0 ? std::string(content, size_t(length)) : "none";
                            atom_setlong(rv, length);
                            return r;
                        }),
                        "content", ATOM_GIMMEBACK, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    ++targets_alive;
    return object_alloc(c);
}

/* One raw request to a URL and its response, as a peer would send it. */
RemoteMessage request(const std::string &url, const char *selector, std::vector<atom> args,
                      qlong flags = 0, const std::string &content = "") {
    // Each request gets a connection of its own, made here and freed before the return.
    RemoteMessage m;
    auto *c = static_cast<object *>(object_new(gensym("nobox"), gensym("tcpconnection")));
    // connect answers null on success and something else on failure.
    EXPECT_EQ(object_method(c, gensym("connect"), const_cast<char *>(url.c_str())), nullptr) << url;
    EXPECT_EQ(qorremote_sendmessage(c, gensym(selector), qlong(args.size()), args.data(), flags,
                                    qlong(content.size()), content.data()),
              QERR_NONE);
    // Client and server share this process and its main thread, so the read has to let the main
    // queue run while it waits; otherwise the request would never be served.
    EXPECT_EQ(qorremote_readmessage(c, m), QERR_NONE) << selector;
    object_free(c);
    // The message goes to the caller, who releases its atoms with remote_message_clear.
    return m;
}

// The values are copied, so they stay usable after the message is cleared. For most answers the
// first is the error code and the second, if there is one, the id or the result.
std::vector<qlong> longs(const RemoteMessage &m) {
    std::vector<qlong> v;
    for (qlong i = 0; i < m.argc; ++i)
        v.push_back(atom_getlong(m.argv + i));
    return v;
}

class RemoteServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        qorremote_init();
        // One server per process: a test before this one may have left its own.
        if (object *earlier = gensym("s_qorserver_instance")->thing)
            object_free(earlier);
        port = free_port();
        server = qorserver_new();
        ASSERT_NE(server, nullptr);
        atom p = L(port);
        // The single argument is the port to listen on; without one the server uses a local
        // socket.
        ASSERT_EQ(qorserver_start(server, nullptr, 1, &p), QERR_NONE);
        pump(); // the listener starts from the main queue
        // There is no scheme in front because this goes straight to a tcpconnection's connect. The
        // peer tests also hand it over as the address to call back.
        url = "127.0.0.1:" + std::to_string(port);
        target = static_cast<object *>(target_new());
        // Binding the target to a symbol is what lets object_get find it by name.
        gensym("remote_test_target")->thing = target;
        pokes.clear();
    }
    void TearDown() override {
        // A test may already have had the server freed through the application or the peer. The
        // symbol is null then and the member pointer stale, so freeing it again would be a double
        // free.
        if (gensym("s_qorserver_instance")->thing)
            object_free(server);
        // The name is unbound before the target is freed, so no look-up can find a dead object.
        gensym("remote_test_target")->thing = nullptr;
        object_free(target);
        pump();
    }

    object *server = nullptr;
    object *target = nullptr;
    int port = 0;
    std::string url;
};

TEST_F(RemoteServerTest, StartParametersChooseTheListenerAndThePeersUrl) {
    EXPECT_EQ(qorserver_getremoteurl(),
              gensym(("qorremote://127.0.0.1:" + std::to_string(port + 1)).c_str()));
    atom *param = nullptr;
    qlong n = 0;
    object_attr_getvalueof(server, gensym("startparam"), &n, &param);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getlong(param), port);
    // The attribute call allocated the atom array, and the caller has to free it.
    sysmem_freeptr(param);

    // No port: the default local socket, and its name without the suffix.
    ASSERT_EQ(qorserver_start(server, nullptr, 0, nullptr), QERR_NONE);
    pump();
    EXPECT_EQ(qorserver_getremoteurl(), gensym("juv64_812"));
    // The listening socket carries the suffix _LS, while the URL reported above is the same name
    // without it.
    RemoteMessage m = request("juv64_812_LS", "object_get", {S("remote_test_target")});
    EXPECT_EQ(m.selector, gensym("object_get_response"));
    EXPECT_EQ(longs(m).at(0), 0);
    remote_message_clear(m);
    // The TCP listener it had is gone.
    auto *c = static_cast<object *>(object_new(gensym("nobox"), gensym("tcpconnection")));
    // A result other than null is a failed connect: starting again replaced the listener instead
    // of adding a second one.
    EXPECT_NE(object_method(c, gensym("connect"), const_cast<char *>(url.c_str())), nullptr);
    object_free(c);

    EXPECT_EQ(qorserver_stop(server), QERR_NONE);
    // With nothing running any more, stop reports an error and does no harm to the object, which
    // TearDown still frees.
    EXPECT_EQ(qorserver_stop(server), QERR_GENERIC);
}

// With a first id of n, the second look-up gets n+1, the created object n+2 and the last look-up
// n+3. Freeing n and n+2 gives neither number back, and the failed second free uses none up.
TEST_F(RemoteServerTest, IdsAreFreshAndOnlyCreatedObjectsGoWithTheirId) {
    RemoteMessage a = request(url, "object_get", {S("remote_test_target")});
    RemoteMessage b = request(url, "object_get", {S("remote_test_target")});
    ASSERT_EQ(longs(a).size(), 2u);
    ASSERT_EQ(longs(b).size(), 2u);
    EXPECT_EQ(longs(a)[0], 0);
    EXPECT_GE(longs(a)[1], 1);
    EXPECT_EQ(longs(b)[1], longs(a)[1] + 1) << "two look-ups, two ids";
    const int alive = targets_alive;
    RemoteMessage f = request(url, "object_free", {L(longs(a)[1])});
    EXPECT_EQ(longs(f), std::vector<qlong>{0});
    EXPECT_EQ(targets_alive, alive) << "a looked-up object stays";
    // The answer is the error code 0 followed by twice the argument, 8. Both ids name the same
    // target, but freeing one leaves the other valid.
    RemoteMessage poke = request(url, "object_method_typed", {L(longs(b)[1]), S("poke"), L(4)});
    EXPECT_EQ(longs(poke), (std::vector<qlong>{0, 8})) << "the other id still works";

    RemoteMessage made = request(url, "object_new_typed", {S("nobox"), S("remote_test_target")});
    ASSERT_EQ(longs(made).size(), 2u);
    EXPECT_EQ(longs(made)[0], 0);
    EXPECT_EQ(longs(made)[1], longs(b)[1] + 1);
    EXPECT_EQ(targets_alive, alive + 1);
    RemoteMessage gone = request(url, "object_free", {L(longs(made)[1])});
    EXPECT_EQ(longs(gone), std::vector<qlong>{0});
    EXPECT_EQ(targets_alive, alive) << "a created object goes with its id";
    RemoteMessage again = request(url, "object_free", {L(longs(made)[1])});
    // The id went with the first free, so a second one is an error and cannot hit another object.
    EXPECT_NE(longs(again).at(0), 0);
    RemoteMessage next = request(url, "object_get", {S("remote_test_target")});
    EXPECT_EQ(longs(next).at(1), longs(made)[1] + 1) << "ids are never reused";
    for (RemoteMessage *m : {&a, &b, &f, &poke, &made, &gone, &again, &next})
        remote_message_clear(*m);
}

TEST_F(RemoteServerTest, EveryRequestIsAnsweredEvenWhenItFails) {
    // A response is named after its request with "_response" added. Requests that yield an id or a
    // result answer with the error code and a 0 in its place; the others answer with the code
    // alone.
    struct Case {
        const char *selector;
        std::vector<atom> args;
        const char *response;
        std::vector<qlong> answer;
    } cases[] = {
        {"no_such_request", {L(1)}, "no_such_request_response", {-1}},
        {"free", {}, "free_response", {-1}}, // the request object's own method
        {"object_new_typed", {S("nobox")}, "object_new_typed_response", {-1, 0}},
        {"object_new_typed", {S("nobox"), S("remote_test_no_class")}, "object_new_typed_response", {-1, 0}},
        {"object_new_typed", {L(3), S("remote_test_target")}, "object_new_typed_response", {-1, 0}},
        {"object_get", {S("remote_test_unbound")}, "object_get_response", {-1, 0}},
        {"object_get", {}, "object_get_response", {-1, 0}},
        {"object_free", {}, "object_free_response", {-1}},
        {"object_free", {L(999)}, "object_free_response", {-1}},
        {"object_method_typed", {L(999), S("poke")}, "object_method_typed_response", {-1, 0}},
        {"object_method_typed", {L(999)}, "object_method_typed_response", {-1, 0}},
        {"object_attr_setvalueof", {L(999), S("x"), L(1)}, "object_attr_setvalueof_response", {-1}},
        {"object_attr_getvalueof", {L(999), S("x")}, "object_attr_getvalueof_response", {-1}},
    };
    // All cases go to the same server, so a failure that upset it would also show in the cases
    // after it.
    for (Case &c : cases) {
        RemoteMessage m = request(url, c.selector, c.args);
        EXPECT_EQ(m.selector, gensym(c.response)) << c.selector;
        EXPECT_EQ(longs(m), c.answer) << c.selector;
        remote_message_clear(m);
    }
    // Still serving.
    RemoteMessage ok = request(url, "object_get", {S("remote_test_target")});
    EXPECT_EQ(longs(ok).at(0), 0);
    remote_message_clear(ok);
}

TEST_F(RemoteServerTest, TheRequestsContentIsSeenOnlyWhileItIsServed) {
    RemoteMessage id = request(url, "object_get", {S("remote_test_target")});
    // Five bytes with a line end and a zero in the middle: they arrive whole only if the content
    // is carried by length and not read as text or lines.
    const std::string bytes("a\r\n\0b", 5);
    RemoteMessage m = request(url, "object_method_typed", {L(longs(id).at(1)), S("content")}, 0, bytes);
    EXPECT_EQ(longs(m), (std::vector<qlong>{0, 5}));
    EXPECT_EQ(seen_content, bytes);
    // Both variables start at values that are neither 0 nor null, so the checks below prove that
    // the failing call resets them.
    qlong length = 5;
    char *content = reinterpret_cast<char *>(1);
    EXPECT_EQ(qorserver_getcontent(&length, &content), QERR_GENERIC);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(content, nullptr);
    remote_message_clear(id);
    remote_message_clear(m);
}

TEST_F(RemoteServerTest, AnOverlongSelectorIsCutAndStillAnswered) {
    std::string selector(3000, 's');
    RemoteMessage m = request(url, selector.c_str(), {});
    ASSERT_NE(m.selector, nullptr);
    // Only the letter s is left in the name. The cut therefore also took the "_response" ending,
    // and a client cannot count on finding it after a selector this long.
    EXPECT_EQ(std::string(m.selector->name).find_first_not_of('s'), std::string::npos);
    EXPECT_EQ(longs(m), std::vector<qlong>{-1});
    remote_message_clear(m);
}

// Unlike request, this leaves the connection open; the caller sends, reads and frees it.
object *connected(const std::string &url) {
    auto *c = static_cast<object *>(object_new(gensym("nobox"), gensym("tcpconnection")));
    EXPECT_EQ(object_method(c, gensym("connect"), const_cast<char *>(url.c_str())), nullptr) << url;
    return c;
}

// Atomic because a connection thread still running would count here from outside the main thread.
std::atomic<int> late_queue_requests{0};

// One client has its answer but keeps its connection open, another's
// request was never served: stopping ends both at once, and afterwards no
// thread of the server is left to reach into the process.
TEST_F(RemoteServerTest, AStoppedServerLeavesNoConnectionThreadBehind) {
    atom name = S("remote_test_target");
    object *answered = connected(url);
    ASSERT_EQ(qorremote_sendmessage(answered, gensym("object_get"), 1, &name, 0, 0, nullptr), QERR_NONE);
    RemoteMessage m;
    ASSERT_EQ(qorremote_readmessage(answered, m), QERR_NONE); // served while it waits
    EXPECT_EQ(m.selector, gensym("object_get_response"));
    remote_message_clear(m);
    // Nothing pumps the main queue from here until the stop, so this request stays pending.
    object *waiting = connected(url);
    ASSERT_EQ(qorremote_sendmessage(waiting, gensym("object_get"), 1, &name, 0, 0, nullptr), QERR_NONE);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The connection thread takes the request in by itself, so sleeping is enough; pumping here
    // would serve the request and spoil the case.
    while (qorserver_connectionspending() < 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(qorserver_connectionspending(), 1);

    // The time limit shows that stop does not wait for clients to hang up, as both connections are
    // still open.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(qorserver_stop(server), QERR_NONE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(qorserver_connectionspending(), 0);

    pump(); // an empty queue asks for a pass when anything is queued
    // The seam is swapped for a counter only after the queue was emptied. From then on, work
    // queued by a leftover thread raises the count; the 100 ms below give such a thread time to do
    // so.
    const RuntimeSeams saved = runtime_seams();
    late_queue_requests = 0;
    runtime_seams().request_queue_pass = [] { ++late_queue_requests; };
    EXPECT_EQ(qorremote_doreadmessage(waiting, m), QERR_GENERIC) << "dropped, not answered";
    object_free(waiting);
    object_free(answered);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    runtime_seams() = saved;
    EXPECT_EQ(late_queue_requests.load(), 0) << "a connection thread outlived the stop";

    // Stopping is not the end: started again, it serves.
    atom p = L(port);
    ASSERT_EQ(qorserver_start(server, nullptr, 1, &p), QERR_NONE);
    pump();
    RemoteMessage again = request(url, "object_get", {name});
    EXPECT_EQ(longs(again).at(0), 0);
    remote_message_clear(again);
}

TEST_F(RemoteServerTest, TraceLinesFollowACallWhileIpcDebuggingIsOn) {
    PostCapture posts;
    // The switch is on for exactly one exchange, so the lines checked below all stem from that
    // request and its response.
    g_qorremote_cpost_enable = 1;
    RemoteMessage m = request(url, "object_get", {S("remote_test_target")});
    g_qorremote_cpost_enable = 0;
    remote_message_clear(m);
    EXPECT_TRUE(posts.contains(
        "qorremote_sendmessage: (main thread) [remote message object_get \"remote_test_target\"]",
        PostCapture::kSystemLog));
    EXPECT_TRUE(posts.contains("qorremote_sendmessage: out err=0", PostCapture::kSystemLog));
    // The two arguments are the error code and the id.
    EXPECT_TRUE(posts.contains("s=object_get_response argc=2", PostCapture::kSystemLog));
    EXPECT_TRUE(posts.contains("QOR (", PostCapture::kSystemLog));
    // The same request with the switch off must leave no trace line, so the earlier lines are
    // dropped first.
    posts.clear();
    m = request(url, "object_get", {S("remote_test_target")});
    remote_message_clear(m);
    EXPECT_FALSE(posts.contains("qorremote_", PostCapture::kSystemLog));
}

TEST(RemoteServerApplication, TheApplicationStartsAndStopsTheOneServer) {
    boot();
    qorremote_init();
    object *app = application_object();
    ASSERT_NE(app, nullptr);
    // An earlier test may have left a server running. Stopping first gives a known start, and the
    // check below relies on it.
    typedmess(app, gensym("stopqorserver"), 0, nullptr);
    ASSERT_EQ(gensym("s_qorserver_instance")->thing, nullptr);
    const int port = free_port();
    atom p = L(port);
    typedmess(app, gensym("startqorserver"), 1, &p);
    object *server = gensym("s_qorserver_instance")->thing;
    ASSERT_NE(server, nullptr);
    // The second start brings no port. Had it been obeyed, the server would have moved to the
    // local socket and the URL below would no longer name port + 1.
    typedmess(app, gensym("startqorserver"), 0, nullptr);
    EXPECT_EQ(gensym("s_qorserver_instance")->thing, server) << "one server at a time";
    EXPECT_EQ(qorserver_getremoteurl(),
              gensym(("qorremote://127.0.0.1:" + std::to_string(port + 1)).c_str()));
    typedmess(app, gensym("stopqorserver"), 0, nullptr);
    EXPECT_EQ(gensym("s_qorserver_instance")->thing, nullptr);
    pump();

    // Asked for the peer's URL, the command line's "/sms" starts one.
    char *saved = g_qorapp_commandline;
    // The option stands between other words, so it has to be found inside the line and its number
    // read up to the next space.
    std::string line = "doc.qorpat /sms " + std::to_string(port) + " more";
    g_qorapp_commandline = line.data();
    EXPECT_EQ(qorserver_getremoteurl(),
              gensym(("qorremote://127.0.0.1:" + std::to_string(port + 1)).c_str()));
    g_qorapp_commandline = saved;
    EXPECT_NE(gensym("s_qorserver_instance")->thing, nullptr);
    typedmess(app, gensym("stopqorserver"), 0, nullptr);
    EXPECT_EQ(qorserver_getremoteurl(), nullptr) << "no server and no command line";
    pump();
}

/* ---- Against a peer process ---- */

class RemotePeerTest : public RemoteServerTest {
protected:
    // The base class comes first: the server and its target must be up before a peer can call
    // back.
    void SetUp() override {
        RemoteServerTest::SetUp();
        const int peer_port = free_port();
        // The peer's standard output goes into this pipe, and the word "ready" on it tells that
        // the peer can be called.
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The child has no use for the read end, so it is closed there.
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string port_text = std::to_string(peer_port);
        char *argv[] = {const_cast<char *>(QOR_REMOTE_PEER), port_text.data(), nullptr};
        ASSERT_EQ(posix_spawn(&peer, QOR_REMOTE_PEER, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The parent's write end is closed by now, so a peer that dies early shows as end of file:
        // poll returns, and the read below gets 0 bytes instead of 5. A silent peer is given 20
        // seconds.
        pollfd p{out[0], POLLIN, 0};
        // Five bytes for "ready" and a zero that ends the string.
        char ready[6] = {};
        ASSERT_EQ(::poll(&p, 1, 20000), 1) << "the peer did not start";
        ASSERT_EQ(::read(out[0], ready, 5), 5);
        ::close(out[0]);
        ASSERT_STREQ(ready, "ready");
        peer_url = "qorremote://127.0.0.1:" + port_text;
    }
    void TearDown() override {
        // If SetUp stopped before the spawn, peer is still 0, and kill with 0 would signal the
        // whole process group of the test. waitpid collects the ended child so that it does not
        // stay behind as a zombie.
        if (peer > 0) {
            ::kill(peer, SIGTERM);
            ::waitpid(peer, nullptr, 0);
        }
        RemoteServerTest::TearDown();
    }
    // Makes a new proxy for the peer's named object. The caller frees it; the result is null when
    // the look-up fails.
    object *probe() { return remote_object_get(peer_url.c_str(), gensym("remote_peer_probe"), 0, nullptr); }
    // For calls that must succeed: an error code other than 0 fails the test, and the result is
    // read as an integer.
    qlong ask(object *proxy, const char *selector, std::vector<atom> args = {}) {
        atom r{};
        EXPECT_EQ(remote_object_method_typed(proxy, gensym(selector), qlong(args.size()),
                                             args.data(), &r, 0, nullptr),
                  0)
            << selector;
        return atom_getlong(&r);
    }

    // Stays 0 until the spawn, which TearDown relies on.
    pid_t peer = 0;
    std::string peer_url;
};

TEST_F(RemotePeerTest, ObjectsAreMadeMessagedQueriedAndFreedInThePeer) {
    object *named = probe();
    ASSERT_NE(named, nullptr);
    // Later counts are compared with this one, taken while only the named object is in use by the
    // test.
    const qlong alive = ask(named, "live");
    // The argument given at creation becomes the level read back below.
    atom five = L(5);
    object *made = remote_object_new_typed(peer_url.c_str(), gensym("nobox"),
                                           gensym("remote_peer_probe"), 1, &five, 0, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ask(named, "live"), alive + 1);

    qlong n = 0;
    atom *values = nullptr;
    EXPECT_EQ(remote_object_attr_getvalueof(made, gensym("level"), &n, &values, 0, nullptr), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getlong(values), 5);
    // Values that came over the connection belong to the caller, as with a local attribute query.
    sysmem_freeptr(values);
    atom nine = L(9);
    EXPECT_EQ(remote_object_attr_setvalueof(made, gensym("level"), 1, &nine, 0, nullptr), 0);
    EXPECT_EQ(remote_object_attr_getvalueof(made, gensym("level"), &n, &values, 0, nullptr), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getlong(values), 9);
    sysmem_freeptr(values);
    // Without a place for the count the call is refused, though the attribute exists.
    EXPECT_EQ(remote_object_attr_getvalueof(made, gensym("level"), nullptr, &values, 0, nullptr), -1);

    atom r{};
    // The 7 is the remote method's own return value, not a failure of the connection, which the
    // other tests see as -1.
    EXPECT_EQ(remote_object_method_typed(made, gensym("fail"), 0, nullptr, &r, 0, nullptr), 7)
        << "the method's error comes back";

    object_free(made);
    EXPECT_EQ(ask(named, "live"), alive) << "freeing the proxy frees the remote object";
    // After detach, freeing the proxy no longer reaches the peer; the look-up that follows proves
    // the object is still there.
    object_method(named, gensym("detach"));
    object_free(named);
    object *again = probe();
    ASSERT_NE(again, nullptr) << "a detached proxy leaves the object alone";
    EXPECT_EQ(ask(again, "live"), alive);
    object_free(again);
}

TEST_F(RemotePeerTest, ResultsComeBackAsValuesAsObjectsOrAsNothing) {
    object *p = probe();
    ASSERT_NE(p, nullptr);
    atom sum{};
    // An integer, a float and a symbol cross in one call. The symbol "4" adds nothing although it
    // looks like a number: 1 + 2.5 = 3.5.
    std::vector<atom> args{L(1), F(2.5), S("4")};
    EXPECT_EQ(remote_object_method_typed(p, gensym("add"), 3, args.data(), &sum, 0, nullptr), 0);
    EXPECT_EQ(atom_gettype(&sum), ATOM_FLOAT);
    EXPECT_DOUBLE_EQ(atom_getfloat(&sum), 3.5);

    // An object that serialises itself is made here again from its bytes.
    atom text{};
    // The five bytes travel as the request's content, not as an argument, and come back with
    // "echo:" in front.
    EXPECT_EQ(remote_object_method_typed(p, gensym("echo"), 0, nullptr, &text, 5, "hello"), 0);
    ASSERT_EQ(atom_gettype(&text), ATOM_OBJ);
    auto *s = static_cast<stringobj *>(atom_getobj(&text));
    EXPECT_EQ(object_classname(s), gensym("string"));
    EXPECT_STREQ(string_getptr(s), "echo:hello");
    // The rebuilt string is a local object that belongs to the caller.
    object_free(s);

    // The 99 put in beforehand shows that the 0 checked below was written by the call.
    atom opaque = L(99);
    EXPECT_EQ(remote_object_method_typed(p, gensym("opaque"), 0, nullptr, &opaque, 0, nullptr), 0);
    EXPECT_EQ(atom_gettype(&opaque), ATOM_LONG);
    EXPECT_EQ(atom_getlong(&opaque), 0) << "an object that cannot cross answers 0";

    atom none = L(99);
    // A method the peer's object does not have is an error, not an empty result.
    EXPECT_EQ(remote_object_method_typed(p, gensym("nothing_here"), 0, nullptr, &none, 0, nullptr),
              -1);
    object_free(p);
}

TEST_F(RemotePeerTest, ThePeerCallsBackWhileThisMainThreadWaits) {
    object *p = probe();
    ASSERT_NE(p, nullptr);
    in_call = true;
    atom r{};
    // The peer gets this server's address, the target's name and the argument 21. It pokes the
    // target during the call and passes the answer, 42, back as its own result.
    std::vector<atom> args{S(url.c_str()), S("remote_test_target"), L(21)};
    const qerr e = remote_object_method_typed(p, gensym("callback"), 3, args.data(), &r, 0, nullptr);
    in_call = false;
    EXPECT_EQ(e, 0);
    EXPECT_EQ(atom_getlong(&r), 42);
    // The true shows that the poke ran inside the waiting call. If the wait did not serve
    // requests, each side would wait for the other.
    EXPECT_EQ(pokes, (std::vector<std::pair<qlong, bool>>{{21, true}}));
    object_free(p);
}

// The peer's answer does not depend on its request to this server, so the two can come in either
// order. With flags 0 the poke runs within the wait; with REMOTE_FLAGS_HOLDBACK it stays queued
// until the call has returned.
TEST_F(RemotePeerTest, AHeldBackRequestWaitsUntilTheReadIsOver) {
    struct Case {
        qlong flags;
        bool served_during_the_call;
    } cases[] = {{0, true}, {REMOTE_FLAGS_HOLDBACK, false}};
    object *p = probe();
    ASSERT_NE(p, nullptr);
    for (const Case &c : cases) {
        // Emptied for each case, so that front() below is the poke of this case.
        pokes.clear();
        in_call = true;
        std::vector<atom> args{S(url.c_str()), S("remote_test_target"), L(5), L(c.flags)};
        EXPECT_EQ(remote_object_method_typed(p, gensym("callback_later"), 4, args.data(), nullptr,
                                             0, nullptr),
                  0);
        // Cleared before the queue is pumped, so a held-back poke served from here on records
        // false.
        in_call = false;
        ASSERT_TRUE(pump_until([] { return !pokes.empty(); })) << c.flags;
        EXPECT_EQ(pokes.front().second, c.served_during_the_call) << c.flags;
    }
    object_free(p);
}

TEST_F(RemotePeerTest, ThePeerMayStopThisServerWhileThisMainThreadWaits) {
    ASSERT_NE(application_object(), nullptr);
    object *p = probe();
    ASSERT_NE(p, nullptr);
    std::vector<atom> args{S(url.c_str())};
    EXPECT_EQ(remote_object_method_typed(p, gensym("stop_caller"), 1, args.data(), nullptr, 0,
                                         nullptr),
              0);
    // The server is gone before TearDown, which sees the null symbol and leaves the stale pointer
    // alone.
    EXPECT_EQ(gensym("s_qorserver_instance")->thing, nullptr);
    EXPECT_NE(gensym("qor")->thing, nullptr) << "a looked-up object stays";
    // The client calls open their own connections to the peer and do not go through the local
    // server.
    EXPECT_EQ(ask(p, "live"), 1) << "calls still work without a server here";
    object_free(p);
}

TEST_F(RemotePeerTest, ADetachedProxyOrADeadPeerFailsWithoutWaiting) {
    object *p = probe();
    ASSERT_NE(p, nullptr);
    object_method(p, gensym("detach"));
    // The 3 must be gone after the failed call: the result is reset to ATOM_NONE, so a caller
    // cannot take an old value for an answer.
    atom r = L(3);
    EXPECT_EQ(remote_object_method_typed(p, gensym("add"), 0, nullptr, &r, 0, nullptr), -1);
    EXPECT_EQ(atom_gettype(&r), ATOM_NONE);
    qlong n = 0;
    atom *v = nullptr;
    EXPECT_EQ(remote_object_attr_getvalueof(p, gensym("level"), &n, &v, 0, nullptr), -1);
    object_free(p);

    // The port was just released and nobody listens there, so the connect fails at once. The limit
    // below covers both calls together.
    const std::string nobody = "qorremote://127.0.0.1:" + std::to_string(free_port());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(remote_object_get(nobody.c_str(), gensym("remote_peer_probe"), 0, nullptr), nullptr);
    EXPECT_EQ(remote_object_new_typed(nobody.c_str(), gensym("nobox"), gensym("remote_peer_probe"),
                                      0, nullptr, 0, nullptr),
              nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // This peer is alive but knows no such name; the caller sees the same null as for a peer that
    // is not there.
    EXPECT_EQ(remote_object_get(peer_url.c_str(), gensym("remote_test_unbound"), 0, nullptr),
              nullptr);
}

/* ---- A stranger ---- */

constexpr uid_t kStranger = 65534;

TEST_F(RemoteServerTest, AnotherUsersRequestIsNeitherServedNorAnswered) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a second user";
    // Taken before the fork, so it can be compared after the child has ended.
    const int alive = targets_alive;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child uses plain system calls and leaves through _exit, so it never returns into the
    // test framework or runs the exit handlers of the parent's copy. Its exit code tells the
    // outcome: 3 the identity was not changed, 4 no connection, 5 an answer came, 0 none came.
    if (child == 0) {
        // The user id goes last: without root the process could no longer change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kStranger, kStranger, kStranger) != 0 ||
            ::setresuid(kStranger, kStranger, kStranger) != 0)
            _exit(3);
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0)
            _exit(4);
        // A well-formed request that would make a target if it came from this user. The length
        // sent leaves out the string's closing zero.
        const char request[] = "remote message object_new_typed \"nobox\" \"remote_test_target\"\r\n";
        (void)!::write(fd, request, sizeof request - 1);
        char c;
        // End of file or an error counts as no answer; a single byte is already a failure.
        _exit(::read(fd, &c, 1) <= 0 ? 0 : 5);
    }
    int status = 0;
    // WNOHANG keeps the main queue running while the child lives, so a request wrongly let through
    // would really be served and show in the count.
    ASSERT_TRUE(pump_until([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    pump();
    EXPECT_EQ(targets_alive, alive) << "nothing was made for the stranger";
}

} // namespace
} // namespace qor::test
