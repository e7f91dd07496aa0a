// "jurl": requests described by dictionaries against a loopback server in
// the test; the fetched URL schemes; the real status; cancelling on free.
#include "runtime/ipc/connection_worker.h"
#include "runtime/ipc/ipc_test_support.h"
#include "runtime/ipc/loopback_http_server.h"
#include "support/boot.h"
#include "support/post_capture.h"
#include "qor/dictionary.h"
#include "qor/ipcwrapper.h"
#include "qor/message.h"
#include "qor/registry.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qor::test {
namespace {

using Server = LoopbackHttpServer;

// Drives a jurl through its dictionary method and checks both ways it answers. Without a receiver
// entry the call itself hands back the body; with one it hands back nothing, and the answer comes
// later as a method call on the receiver while the message loop runs. A test fills the shared
// dictionary, sends it with fetch, and compares the answer with what the loopback server recorded.
// The last test needs neither fixture and checks how JUCE string pairs become a table of symbols.
class JurlTest : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        jipcwrapper_initclass();
        juce::MessageManager::getInstance();
        x = static_cast<object *>(object_new(gensym("nobox"), gensym("jurl")));
        ASSERT_NE(x, nullptr);
        d = dictionary_new();
    }
    void TearDown() override {
        // Null after a test that freed the jurl or saw its response free it, so it is not freed
        // twice.
        if (x)
            object_free(x);
        object_free(d);
        // Runs what the request left in the queue, so it does not reach the next test.
        pump_for(0);
    }

    // The synchronous answer, or "(none)".
    std::string fetch() {
        char *result = nullptr;
        // A body comes back in memory that the caller must free. The pointer stays null when the
        // request is refused, fails or runs asynchronously.
        object_method(x, gensym("dictionary"), d, &result);
        std::string out = result ? result : "(none)";
        if (result)
            sysmem_freeptr(result);
        return out;
    }
    void set(const char *key, const std::string &value) {
        dictionary_appendsym(d, gensym(key), gensym(value.c_str()));
    }

    object *x = nullptr;
    dictionary *d = nullptr;
};

TEST_F(JurlTest, ASynchronousRequestAnswersTheBodyWithItsParametersInTheQuery) {
    Server server([](const Server::Request &) { return Server::reply(200, "h\xC3\xA9llo"); });
    set("url", server.url("/get"));
    dictionary *params = dictionary_new();
    dictionary_appendlong(params, gensym("n"), 3);
    dictionary_appendsym(params, gensym("text"), gensym("two words&more"));
    dictionary_appenddictionary(d, gensym("params"), reinterpret_cast<object *>(params));

    // C3 A9 is one character in UTF-8; comparing the bytes shows that the body was not converted
    // on the way.
    EXPECT_EQ(fetch(), "h\xC3\xA9llo");
    ASSERT_EQ(server.requests().size(), 1u);
    const Server::Request r = server.requests()[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_NE(r.target.find("n=3"), std::string::npos) << r.target;
    // A blank and an ampersand cannot stand in a query value as they are.
    EXPECT_NE(r.target.find("text=two"), std::string::npos) << r.target;
    EXPECT_EQ(r.target.find("two words"), std::string::npos) << r.target;
    EXPECT_EQ(r.target.find("&more"), std::string::npos) << r.target;
    // %26 is the escaped ampersand. Left bare it would end the value after "two words" and start a
    // new parameter called "more".
    EXPECT_NE(r.target.find("%26more"), std::string::npos) << r.target;
}

TEST_F(JurlTest, PostDataIsSentWithItsMimeType) {
    struct Case {
        const char *mimetype; // null: none given
        const char *expected;
    } cases[] = {{nullptr, "Content-Type: application/json"},
                 {"", "Content-Type: application/json"},
                 {"text/plain", "Content-Type: text/plain"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        Server server([](const Server::Request &) { return Server::reply(200, "ok"); });
        // Each case has a server with a port of its own, so the old url entry has to go along with
        // the post entries.
        dictionary_clear(d);
        set("url", server.url("/post"));
        dictionary_appendstring(d, gensym("postdata"), "{\"a\": 1}");
        // For a null type no entry is made at all, which is not the same as an entry without text.
        if (c.mimetype)
            dictionary_appendstring(d, gensym("postdatamimetype"), c.mimetype);
        EXPECT_EQ(fetch(), "ok");
        // Checked with ASSERT because the lines below index the first request.
        ASSERT_EQ(server.requests().size(), 1u);
        // Nothing in the dictionary asks for POST; the postdata entry alone brings it about.
        EXPECT_EQ(server.requests()[0].method, "POST");
        EXPECT_TRUE(server.requests()[0].has_header(c.expected)) << server.requests()[0].head;
        EXPECT_EQ(server.requests()[0].body, "{\"a\": 1}");
    }
}

TEST_F(JurlTest, OnlyHttpAndHttpsAreFetched) {
    PostCapture posted;
    // The last one has no scheme at all and must be refused with the same line as the foreign
    // schemes.
    for (const char *url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "smb://127.0.0.1/x",
                            "dict://127.0.0.1:1/x", "gopher://127.0.0.1/x", "relative/path"}) {
        SCOPED_TRACE(url);
        dictionary_clear(d);
        set("url", url);
        // Without this, the line posted for the previous URL would satisfy the check for the next
        // one.
        posted.clear();
        EXPECT_EQ(fetch(), "(none)");
        EXPECT_TRUE(posted.contains("only http and https"));
    }
}

TEST_F(JurlTest, ARedirectFollowsWithinTheWebButNeverLeavesIt) {
    std::string hostname;
    // The host name marks a leaked file: had the redirect to file: been followed, it would turn up
    // in the answer. If the file cannot be read the name stays empty and the check is skipped,
    // because an empty string is found in any text.
    std::getline(std::ifstream("/etc/hostname"), hostname);
    Server server([](const Server::Request &r) {
        if (r.target == "/to-file")
            return Server::reply(302, "moved", "Location: file:///etc/hostname\r\n");
        // The location has no host, so the client must resolve it against the server's own
        // address; the request for /final then falls through to the 200 below.
        if (r.target == "/to-web")
            return Server::reply(301, "moved", "Location: /final\r\n");
        return Server::reply(200, "final body");
    });
    set("url", server.url("/to-web"));
    EXPECT_EQ(fetch(), "final body");

    dictionary_clear(d);
    set("url", server.url("/to-file"));
    const std::string answer = fetch();
    if (!hostname.empty()) {
        EXPECT_EQ(answer.find(hostname), std::string::npos) << answer;
    }
    // The 302 has a body of its own, which would show up here if the reply to a refused redirect
    // were passed on as the result.
    EXPECT_EQ(answer.find("moved"), std::string::npos) << "a refused redirect is a failure";
}

TEST_F(JurlTest, ARedirectToAnotherSchemeMakesNoSecondConnection) {
    // The transport would speak these to the same port if it were let.
    for (const char *scheme : {"ftp", "dict", "gopher"}) {
        SCOPED_TRACE(scheme);
        std::string location;
        // Captured by reference because the address contains the server's port, known only once
        // the server exists. The text is set before the request goes out, so the handler reads it
        // complete.
        Server server([&location](const Server::Request &) {
            return Server::reply(302, "moved", "Location: " + location + "\r\n");
        });
        location = std::string(scheme) + "://127.0.0.1:" + std::to_string(server.port()) + "/x";
        dictionary_clear(d);
        set("url", server.url("/away"));
        dictionary_appendlong(d, gensym("timeout"), 2000);
        EXPECT_EQ(fetch(), "(none)");
        // Connections are counted, not requests: a followed redirect would reach the same port
        // without speaking HTTP, leave no recorded request, and still make this 2.
        EXPECT_EQ(server.accepted(), 1);
    }
}

TEST_F(JurlTest, ADictionaryWithoutUrlIsRefused) {
    PostCapture posted;
    EXPECT_EQ(fetch(), "(none)");
    EXPECT_TRUE(posted.contains("dictionary: no url"));
    ASSERT_FALSE(posted.lines().empty());
    // The line is posted in the jurl's name, so its recorded owner must be the jurl.
    EXPECT_EQ(posted.lines().back().owner, x);
}

class JurlReceiverTest : public JurlTest {
protected:
    void SetUp() override {
        JurlTest::SetUp();
        receiver = IpcReceiver::make();
        // The dictionary does not own the receiver; TearDown frees it separately.
        dictionary_appendobject_flags(d, gensym("receiver"), &receiver->ob, 1); // by reference
    }
    void TearDown() override {
        // The base frees the jurl and runs the queue first, while a late response can still find
        // its receiver.
        JurlTest::TearDown();
        if (receiver)
            object_free(receiver);
    }
    IpcReceiver *receiver = nullptr;
};

TEST_F(JurlReceiverTest, TheResponseReachesTheReceiverWithItsRealStatus) {
    struct Case {
        int status;
        const char *method; // receiver_method, or null
        const char *expected_selector;
    } cases[] = {{200, nullptr, "response"}, {404, "custom", "custom"}, {500, "", "response"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        Server server([&c](const Server::Request &) {
            return Server::reply(c.status, "body " + std::to_string(c.status), "X-Test: seen\r\n");
        });
        // Only the changing entries are removed. Clearing the dictionary would drop the receiver
        // entry too and turn the request into a synchronous one.
        dictionary_deleteentry(d, gensym("url"));
        dictionary_deleteentry(d, gensym("receiver_method"));
        set("url", server.url("/async"));
        if (c.method)
            dictionary_appendstring(d, gensym("receiver_method"), c.method);
        // Back to zero, or the wait below would end at once on the previous case's answer.
        receiver->calls = 0;
        EXPECT_EQ(fetch(), "(none)") << "an asynchronous request answers nothing at once";
        ASSERT_TRUE(pump_until([&] { return receiver->calls > 0; }));
        EXPECT_EQ(*receiver->selector, c.expected_selector);
        EXPECT_EQ(receiver->from, x);
        EXPECT_EQ(receiver->status, c.status);
        // A 404 or 500 is still an answer: its body and headers arrive just as those of a 200 do.
        EXPECT_EQ(*receiver->body, "body " + std::to_string(c.status));
        EXPECT_EQ(*receiver->header, "seen");
    }
}

// The worker thread may still be ending when its response arrives; a
// receiver that asks again from its response is not "busy".
TEST_F(JurlReceiverTest, AReceiverMayAskAgainFromItsResponse) {
    Server server([](const Server::Request &r) { return Server::reply(200, r.target); });
    set("url", server.url("/again"));
    PostCapture posted;
    receiver->then_arg = this;
    receiver->then = [](void *self) {
        // A plain function pointer cannot capture, so the test passes itself as the argument. The
        // cast names the class TEST_F generates, because the fixture's protected members can be
        // reached here only through that type.
        auto *t = static_cast<JurlReceiverTest_AReceiverMayAskAgainFromItsResponse_Test *>(self);
        // The count is raised before this runs: the first answer sees 1 and asks again, the second
        // sees 2 and ends the chain.
        if (t->receiver->calls == 1)
            t->fetch();
    };
    fetch();
    ASSERT_TRUE(pump_until([&] { return receiver->calls == 2; }));
    EXPECT_FALSE(posted.contains("url is busy"));
    EXPECT_EQ(server.accepted(), 2);
}

TEST_F(JurlReceiverTest, NoConnectionGivesStatusZeroAndAnEmptyBody) {
    int unused_port = 0;
    {
        Server closed([](const Server::Request &) { return std::string(); });
        // The server lives just long enough to be given a port; leaving the block closes its
        // listener, so a connection to that port finds nobody.
        unused_port = closed.port();
    }
    set("url", "http://127.0.0.1:" + std::to_string(unused_port) + "/");
    fetch();
    ASSERT_TRUE(pump_until([&] { return receiver->calls > 0; }));
    EXPECT_EQ(receiver->status, 0);
    EXPECT_EQ(*receiver->body, "");
}

TEST_F(JurlReceiverTest, ASecondRequestWhileOneRunsIsRefused) {
    Server server([](const Server::Request &) { return std::string(); }); // never answers
    set("url", server.url("/slow"));
    fetch();
    // Once the server has the request and holds it open, the first request is sure to be running
    // when the second is tried.
    ASSERT_TRUE(pump_until([&] { return server.requests().size() == 1; }));
    PostCapture posted;
    fetch();
    EXPECT_TRUE(posted.contains("url is busy"));
    // The refused request must not have reached the server either.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(JurlReceiverTest, FreeingABusyJurlCancelsItsRequest) {
    Server server([](const Server::Request &) { return std::string(); }); // never answers
    set("url", server.url("/slow"));
    fetch();
    ASSERT_TRUE(pump_until([&] { return server.requests().size() == 1; }));
    object_free(x);
    x = nullptr;
    // The server holds the connection until the client drops it, which
    // only a cancelled stream does.
    EXPECT_TRUE(pump_until([&] { return server.clients_gone() == 1; }));
    // A cancelled request has to stay silent, so the loop runs a little longer to let a wrong
    // answer show itself.
    pump_for(50);
    EXPECT_EQ(receiver->calls, 0);
}

TEST_F(JurlReceiverTest, AReceiverFreedFirstMakesTheResponseFreeTheJurl) {
    // Holds the answer back until the receiver has been freed. It is atomic because the handler
    // reads it on the server's thread.
    std::atomic<bool> release{false};
    Server server([&release](const Server::Request &) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return Server::reply(200, "late");
    });
    set("url", server.url("/late"));
    fetch();
    symbol *ns = nullptr, *name = nullptr;
    // The pointer cannot be used to ask about the jurl once it is freed, so its registered name is
    // taken now and looked up later.
    ASSERT_EQ(object_findregisteredbyptr(&ns, &name, x), QERR_NONE);
    ASSERT_TRUE(pump_until([&] { return server.requests().size() == 1; }));
    object_free(receiver);
    receiver = nullptr;
    release = true;
    EXPECT_TRUE(pump_until([&] { return !object_findregistered(ns, name); }))
        << "the response frees the jurl";
    x = nullptr;
}

TEST(HashtabFromStringPair, MapsEachKeyToItsValueAsSymbols) {
    boot();
    juce::StringPairArray pairs;
    pairs.set("Content-Type", "text/html");
    pairs.set("content-type", "text/plain"); // the same key: keys ignore case
    pairs.set("X-Two", "a b");
    hashtab *t = hashtab_fromstringpair(pairs);
    ASSERT_NE(t, nullptr);
    // Three calls leave two entries: the second spelling finds the first key and replaces its
    // value, so "Content-Type" now holds "text/plain".
    EXPECT_EQ(hashtab_getsize(t), 2);
    symbol *v = nullptr;
    EXPECT_EQ(hashtab_lookupsym(t, gensym("Content-Type"), &v), QERR_NONE);
    // This compares pointers, which works because gensym gives one symbol for one text.
    EXPECT_EQ(v, gensym("text/plain"));
    EXPECT_EQ(hashtab_lookupsym(t, gensym("X-Two"), &v), QERR_NONE);
    EXPECT_EQ(v, gensym("a b"));
    object_free(t);
}

} // namespace
} // namespace qor::test
