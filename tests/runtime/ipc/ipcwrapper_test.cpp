// "ipcwrapper" against a JUCE connection server in the test that speaks
// the same framing: connecting, text with its zero byte, messages to the
// owner on the main thread, and the lines posted on connect and loss.
#include "runtime/ipc/ipc_test_support.h"
#include "support/boot.h"
#include "support/post_capture.h"
#include "qor/ipcwrapper.h"
#include "qor/message.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace qor::test {
namespace {

// Runs an ipcwrapper as the client of a socket server that lives in the same test. The server
// makes a Peer for each connection it accepts, and a Peer stores the text and size of a message
// before it sends back a fixed reply. The tests call the wrapper by selector, then pump the
// message loop until the posted lines, the server's list or the owner's record show the result.
// One mutex guards the peers and the received list, since JUCE's threads fill them while the test
// reads.
class PeerServer : public juce::InterprocessConnectionServer {
public:
    struct Peer : juce::InterprocessConnection {
        // False makes JUCE call back on the connection's own thread, so messageReceived runs
        // beside the test body. The magic number has to match the wrapper's, as JUCE ignores
        // messages framed with another.
        explicit Peer(PeerServer &s) : juce::InterprocessConnection(false, IPCWRAPPER_MAGIC), server(s) {}
        // The connection's thread must have ended before the derived part is gone, or it could
        // call messageReceived on a half-destroyed Peer.
        ~Peer() override { disconnect(); }
        void connectionMade() override {}
        void connectionLost() override {}
        void messageReceived(const juce::MemoryBlock &m) override {
            {
                std::lock_guard<std::mutex> hold(server.lock);
                // The text stops at the first zero byte, so the size is recorded as well: "hello"
                // with its terminator becomes "hello|6".
                server.received.push_back(m.toString().toStdString() + "|" +
                                          std::to_string(m.getSize()));
            }
            // Five letters, a zero and five more letters make 11 bytes; a receiver that took them
            // for a C string would keep only "reply".
            sendMessage(juce::MemoryBlock("reply\0bytes", 11));
        }
        PeerServer &server;
    };

    ~PeerServer() override {
        // Stopping first ends the accepting thread, which could otherwise add a peer after the
        // list was cleared.
        stop();
        std::lock_guard<std::mutex> hold(lock);
        peers.clear();
    }
    juce::InterprocessConnection *createConnectionObject() override {
        auto *p = new Peer(*this);
        std::lock_guard<std::mutex> hold(lock);
        // The list owns the peer; JUCE only uses the returned pointer.
        peers.emplace_back(p);
        return p;
    }
    size_t peer_count() {
        std::lock_guard<std::mutex> hold(lock);
        return peers.size();
    }
    void drop_peers() {
        std::lock_guard<std::mutex> hold(lock);
        peers.clear();
    }
    std::vector<std::string> messages() {
        std::lock_guard<std::mutex> hold(lock);
        return received;
    }

    std::mutex lock;
    std::vector<std::unique_ptr<Peer>> peers;
    std::vector<std::string> received;
};

class IpcWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        jipcwrapper_initclass();
        juce::MessageManager::getInstance();
        owner = IpcReceiver::make();
        // Port 0 lets the system choose a free port, which getBoundPort then tells.
        ASSERT_TRUE(server.beginWaitingForSocket(0, "127.0.0.1"));
    }
    void TearDown() override {
        if (wrapper)
            object_free(wrapper);
        // Whatever the wrapper left in the queue runs while the owner still exists.
        pump_for(0);
        object_free(owner);
    }
    object *make(int port) {
        return static_cast<object *>(
            object_new(gensym("nobox"), gensym("ipcwrapper"), owner, qlong(port)));
    }
    PeerServer server;
    IpcReceiver *owner = nullptr;
    object *wrapper = nullptr;
};

TEST_F(IpcWrapperTest, TextGoesOutWithItsZeroByteAndRepliesReachTheOwner) {
    PostCapture posted;
    wrapper = make(server.getBoundPort());
    ASSERT_NE(wrapper, nullptr);
    ASSERT_TRUE(pump_until([&] { return posted.contains("QOR SIDE connection made"); }));
    EXPECT_TRUE(posted.contains("connection made " + std::to_string(server.getBoundPort())));

    object_method(wrapper, gensym("sendmessage"), "hello");
    ASSERT_TRUE(pump_until([&] { return owner->calls > 0; }));
    EXPECT_EQ(server.messages(), std::vector<std::string>{"hello|6"});
    EXPECT_EQ(*owner->selector, "handlemessage");
    EXPECT_EQ(owner->from, wrapper);
    EXPECT_EQ(*owner->body, std::string("reply\0bytes", 11));

    server.drop_peers();
    EXPECT_TRUE(pump_until([&] { return posted.contains("QOR SIDE connection lost"); }));
}

TEST_F(IpcWrapperTest, SendingReconnectsFirstAndIsSilentWithoutAPeer) {
    wrapper = make(server.getBoundPort());
    ASSERT_NE(wrapper, nullptr);
    object_method(wrapper, gensym("disconnect"));
    // No connect call comes in between, so sendmessage has to open the connection again itself.
    object_method(wrapper, gensym("sendmessage"), "again");
    EXPECT_TRUE(pump_until([&] { return server.messages().size() == 1; }));
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(wrapper, gensym("connect"))), 1);

    // Read before stop, which closes the socket that knows the port.
    const int port = server.getBoundPort();
    object_free(wrapper);
    server.stop();
    server.drop_peers();
    // The peer's reply to "again" may have reached the owner already; a
    // freed wrapper delivers nothing more, so only what follows counts.
    owner->calls = 0;
    PostCapture posted;
    wrapper = make(port);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(wrapper, gensym("connect"))), 0);
    object_method(wrapper, gensym("sendmessage"), "nobody listens");
    // Silence has no condition to wait for, so the loop runs a fixed 20 ms before the checks.
    pump_for(20);
    EXPECT_FALSE(posted.contains("connection made"));
    EXPECT_EQ(owner->calls, 0);
}

} // namespace
} // namespace qor::test
