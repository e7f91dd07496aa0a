// The named-pipe connection: a listener hands each client over with its
// first byte kept, lines and blocks cross both ways, clients follow one
// another on one pipe, and names that leave the private folder are refused.
#include "core/classes/class_record.h"
#include "runtime/ipc/ipc_internal.h"
#include "runtime/runtime_entries.h"
#include "support/boot.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace qor::test {
namespace {

// Exercises the pipe connection objects by selector, with the listener and its clients in one
// process. The listener waits on a thread of its own and passes the server end of each new client
// to the handler object, which puts it in a list under a mutex. The test takes it out with
// take_handed and must free it from then on, directly or through the owned list. A test has to
// call listen_on before client, since a client can connect only to a pipe that the listener has
// made.
qlong call(object *x, const char *selector, void *a = nullptr, qlong b = 0) {
    return reinterpret_cast<qlong>(object_method(x, gensym(selector), a, reinterpret_cast<void *>(b)));
}

struct Handler {
    object ob;
};
// The listener's thread adds under this lock and the test thread takes, so the list must not be
// touched without it while a listener runs.
std::mutex handed_lock;
std::vector<object *> handed;

void *handler_handleconnection(Handler *, object *connection) {
    std::lock_guard<std::mutex> hold(handed_lock);
    handed.push_back(connection);
    return nullptr;
}

// Gives the oldest connection first, or null once wait_ms has passed. The lock is released before
// each sleep, so the handler can add in between.
object *take_handed(int wait_ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    while (std::chrono::steady_clock::now() < end) {
        {
            std::lock_guard<std::mutex> hold(handed_lock);
            if (!handed.empty()) {
                object *x = handed.front();
                handed.erase(handed.begin());
                return x;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return nullptr;
}

std::pair<qlong, std::string> readline(object *x) {
    char *line = nullptr;
    qlong length = -1;
    // The caller gets a buffer to free and its length. A result of -1 can still come with text, as
    // the time-out test shows, so both are returned.
    qlong r = reinterpret_cast<qlong>(object_method(x, gensym("readline"), &line, &length));
    std::string text = line ? std::string(line, size_t(length)) : "(null)";
    sysmem_freeptr(line);
    return {r, text};
}

class NamedPipeConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        qorremote_init();
        // Made on the first SetUp and kept, so the class is registered once however many tests
        // run.
        static qorclass *k = [] {
            qorclass *c = class_new("pipe_test_handler", nullptr, nullptr, sizeof(Handler), nullptr, 0);
            class_addmethod(c, as_method(handler_handleconnection), "handleconnection", ATOM_CANT, 0);
            class_register(gensym("nobox"), c);
            return c;
        }();
        handler = static_cast<object *>(object_alloc(k));
        listener = make();
        // The process id keeps two runs of the tests on one machine off each other's pipes.
        name = "pipe_test_" + std::to_string(::getpid());
        std::lock_guard<std::mutex> hold(handed_lock);
        handed.clear();
    }
    void TearDown() override {
        for (object *x : owned)
            object_free(x);
        // The listener was given the handler to call, so it goes first.
        object_free(listener);
        object_free(handler);
        // Connections that no test took have no other owner.
        for (object *x : handed)
            object_free(x);
        handed.clear();
        // The limits belong to no single object and would carry over into the next test, so
        // lowered values are put back; 64 << 20 is 67108864.
        remote_set_limits(30000, qlong(64) << 20);
    }
    object *make() {
        auto *x = static_cast<object *>(object_new(gensym("nobox"), gensym("namedpipeconnection")));
        EXPECT_NE(x, nullptr);
        return x;
    }
    qlong listen_on(const std::string &pipe) {
        atom args[2];
        atom_setsym(args, gensym(pipe.c_str()));
        atom_setobj(args + 1, handler);
        symbol *s = gensym("startlistening");
        // The symbol goes in twice: once to select the method, once as the method's first
        // argument, followed by the count of 2 and the atoms.
        return reinterpret_cast<qlong>(object_method(listener, s, s, reinterpret_cast<void *>(2), args));
    }
    object *client() {
        object *c = make();
        // Put in the list before it connects, so TearDown frees it even if the connection fails.
        owned.push_back(c);
        // The listener makes the pipe on its own thread.
        for (int i = 0; i < 200 && call(c, "connect", (void *)name.c_str()) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // After 200 failed tries, about a second of sleeping, the loop gives up and the failure
        // shows here rather than in a later read.
        EXPECT_EQ(call(c, "isconnected"), 1);
        return c;
    }
    static void send(object *x, const std::string &bytes) {
        // A failed ASSERT leaves only this function; the test that called it goes on.
        ASSERT_EQ(call(x, "write", (void *)bytes.data(), qlong(bytes.size())), qlong(bytes.size()));
    }

    object *handler = nullptr;
    object *listener = nullptr;
    std::vector<object *> owned;
    std::string name;
};

TEST_F(NamedPipeConnectionTest, TheFirstByteComesBackFirstAndBothWaysCarry) {
    ASSERT_EQ(listen_on(name), 0);
    object *c = client();
    // Written before take_handed, because the listener has already read the first byte when it
    // hands a client over.
    send(c, "remote message x\r\nsecond\n");
    object *server = take_handed();
    ASSERT_NE(server, nullptr);
    owned.push_back(server);
    // Both kinds of line end are taken off: the first line ended in \r\n, the second in \n alone.
    EXPECT_EQ(readline(server), (std::pair<qlong, std::string>{0, "remote message x"}));
    EXPECT_EQ(readline(server), (std::pair<qlong, std::string>{0, "second"}));
    send(server, "12345");
    char block[5] = {};
    EXPECT_EQ(call(c, "read", block, 5), 5);
    EXPECT_EQ(std::string(block, 5), "12345");
}

TEST_F(NamedPipeConnectionTest, ABlockReadStartsWithThePeekedByte) {
    ASSERT_EQ(listen_on(name), 0);
    object *c = client();
    send(c, "abcd");
    object *server = take_handed();
    ASSERT_NE(server, nullptr);
    owned.push_back(server);
    char block[4] = {};
    // The "a" was already read by the listener, so one call has to join it to the three bytes
    // still in the pipe.
    EXPECT_EQ(call(server, "read", block, 4), 4);
    EXPECT_EQ(std::string(block, 4), "abcd");
    EXPECT_EQ(call(server, "read", nullptr, 4), 0) << "bad arguments read nothing";
}

TEST_F(NamedPipeConnectionTest, ClientsFollowOneAnotherOnOnePipe) {
    ASSERT_EQ(listen_on(name), 0);
    for (const char *text : {"first", "second", "third"}) {
        object *c = client();
        send(c, std::string(text) + "\n");
        object *server = take_handed();
        ASSERT_NE(server, nullptr) << text;
        EXPECT_EQ(readline(server), (std::pair<qlong, std::string>{0, text}));
        send(server, "ok\n");
        EXPECT_EQ(readline(c), (std::pair<qlong, std::string>{0, "ok"})) << text;
        // The client disconnects only at the end of the round, so this must return 0 while it is
        // still connected.
        EXPECT_EQ(call(server, "waitforclientdisconnect"), 0);
        EXPECT_EQ(call(server, "disconnect"), 0);
        EXPECT_EQ(call(server, "isconnected"), 0);
        // This end was not put in the owned list, so it is freed here; the client stays in the
        // list until TearDown.
        object_free(server);
        call(c, "disconnect");
    }
}

TEST_F(NamedPipeConnectionTest, PipesLiveOnlyInThePrivateFolder) {
    ASSERT_EQ(listen_on(name), 0);
    object *c = client();
    struct stat st;
    // Looked up while a client is connected, so the pipe is sure to exist.
    ASSERT_EQ(::stat((remote_private_folder() + "/" + name + "_in").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // These would climb out of the folder, reach below it or name no pipe at all. Connecting and
    // listening each turn a name into a path, so both must refuse.
    for (const char *bad : {"../escape", "a/b", "..", ".", ""}) {
        object *other = make();
        owned.push_back(other);
        EXPECT_EQ(call(other, "connect", (void *)bad), -1) << bad;
        atom args[2];
        atom_setsym(args, gensym(bad));
        atom_setobj(args + 1, handler);
        symbol *s = gensym("startlistening");
        EXPECT_EQ(reinterpret_cast<qlong>(object_method(other, s, s, reinterpret_cast<void *>(2), args)), -1)
            << bad;
    }
    // The refusals must leave the connection made earlier untouched.
    EXPECT_EQ(call(c, "isconnected"), 1);
}

TEST_F(NamedPipeConnectionTest, StoppingWithoutListeningDoesNothingAndStopEndsTheWait) {
    EXPECT_EQ(call(listener, "stoplistening"), 0);
    ASSERT_EQ(listen_on(name), 0);
    // Gives the listener's thread time to reach its wait, so that stopping has a wait to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(call(listener, "stoplistening"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    object *c = make();
    owned.push_back(c);
    // Nobody listens under this name, so connect must report failure.
    EXPECT_EQ(call(c, "connect", (void *)("pipe_test_nobody_" + name).c_str()), -1);
}

TEST_F(NamedPipeConnectionTest, ALineEndsWithTheStreamsTimeOut) {
    ASSERT_EQ(listen_on(name), 0);
    // Lowered from 30000 to 50, so that the unfinished line below gives up quickly.
    remote_set_limits(50, 1024);
    object *c = client();
    send(c, "abc");
    object *server = take_handed();
    ASSERT_NE(server, nullptr);
    owned.push_back(server);
    // No line end ever comes, so the result is -1, but the three bytes already read are handed
    // over and not lost.
    EXPECT_EQ(readline(server), (std::pair<qlong, std::string>{-1, "abc"}));
}

} // namespace
} // namespace qor::test
