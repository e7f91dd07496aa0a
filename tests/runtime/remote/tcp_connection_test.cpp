// The stream connection object over loopback TCP and local sockets: URL
// splitting, listening and handing over, reading lines and blocks, and
// refusing peers of another user.
#include "core/classes/class_record.h"
#include "platform/ipc/local_socket.h"
#include "runtime/ipc/ipc_internal.h"
#include "runtime/runtime_entries.h"
#include "support/boot.h"
#include "support/temp_folder.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <grp.h>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qor::test {
namespace {

// Arguments and result travel as pointers, so the number b is cast on the way in and the result on
// the way out; a returned -1 compares as -1.
qlong call(object *x, const char *selector, void *a = nullptr, qlong b = 0) {
    return reinterpret_cast<qlong>(object_method(x, gensym(selector), a, reinterpret_cast<void *>(b)));
}

// Collects the connections a listener hands over.
struct Handler {
    // The object header comes first, so a pointer to a Handler can also be used as an object
    // pointer, as SetUp does.
    object ob;
};
// Connections may arrive on another thread than the test's, so the handler and take_handed touch
// the list under this lock.
std::mutex handed_lock;
std::vector<object *> handed;

void *handler_handleconnection(Handler *, object *connection) {
    std::lock_guard<std::mutex> hold(handed_lock);
    // The connection is kept, not freed: it belongs to whoever takes it off the list, and TearDown
    // frees those nobody took.
    handed.push_back(connection);
    return nullptr;
}

// Looks into the list every 2 ms and returns the oldest connection, or null once the time is up.
// The lock is dropped before each sleep, or the handler could hardly get in to append.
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

// Binding to port 0 lets the system choose an unused port. The probe must be closed before anyone
// else can listen on that number.
int free_port() {
    juce::StreamingSocket probe;
    probe.createListener(0, "127.0.0.1");
    int port = probe.getBoundPort();
    probe.close();
    return port;
}

class TcpConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        qorremote_init();
        // SetUp runs before each test, but a static is initialised once, so the class is
        // registered only once per process.
        static qorclass *k = [] {
            qorclass *c = class_new("remote_test_handler", nullptr, nullptr, sizeof(Handler),
                                    nullptr, 0);
            class_addmethod(c, as_method(handler_handleconnection), "handleconnection", ATOM_CANT, 0);
            class_register(gensym("nobox"), c);
            return c;
        }();
        handler = static_cast<object *>(object_alloc(k));
        listener = make();
        std::lock_guard<std::mutex> hold(handed_lock);
        handed.clear();
    }
    void TearDown() override {
        for (object *x : owned)
            object_free(x);
        // The listener was given the handler as its target, so it goes first.
        object_free(listener);
        object_free(handler);
        for (object *x : handed)
            object_free(x);
        handed.clear();
        // Some tests lower the limits, and the setting outlives the objects; without this the next
        // test would start with a short timeout or a tiny line cap.
        remote_set_limits(30000, qlong(64) << 20);
    }
    object *make() {
        auto *x = static_cast<object *>(object_new(gensym("nobox"), gensym("tcpconnection")));
        EXPECT_NE(x, nullptr);
        return x;
    }
    // The kind of atom picks the transport: a number is a TCP port, a symbol the name of a local
    // socket. The selector is passed twice, once to find the method and once as its first
    // argument, followed by the count and the atoms.
    qlong listen_on(atom where) {
        atom args[2] = {where, {}};
        atom_setobj(args + 1, handler);
        symbol *s = gensym("startlistening");
        return reinterpret_cast<qlong>(object_method(listener, s, s, reinterpret_cast<void *>(2), args));
    }
    // A connected client and the server side the listener handed over.
    std::pair<object *, object *> connect_pair(const std::string &url) {
        object *client = make();
        // The client is listed before connecting, so TearDown frees it even if the connection
        // fails.
        owned.push_back(client);
        EXPECT_EQ(call(client, "connect", (void *)url.c_str()), 0) << url;
        // Null means that nothing was handed over in time; callers must check the second of the
        // pair before using it.
        object *server = take_handed();
        if (server)
            owned.push_back(server);
        return {client, server};
    }
    static void send(object *x, const std::string &bytes) {
        // ASSERT returns from the enclosing void function only, so a short write marks the test as
        // failed but does not stop it.
        ASSERT_EQ(call(x, "write", (void *)bytes.data(), qlong(bytes.size())), qlong(bytes.size()));
    }
    static std::pair<qlong, std::string> readline(object *x) {
        char *line = nullptr;
        qlong length = -1;
        qlong r = reinterpret_cast<qlong>(object_method(x, gensym("readline"), &line, &length));
        // A missing line is told apart from an empty one by the text "(null)". The line is the
        // caller's to free, so it is copied out first.
        std::string text = line ? std::string(line, size_t(length)) : "(null)";
        sysmem_freeptr(line);
        return {r, text};
    }

    object *handler = nullptr;
    object *listener = nullptr;
    std::vector<object *> owned;
};

TEST(RemoteAddressSplit, HostPortOrLocalName) {
    struct Case {
        const char *url, *host;
        int port;
        bool local;
    } cases[] = {
        {"qorremote://127.0.0.1:7401", "127.0.0.1", 7401, false},
        {"anything://localhost:80", "localhost", 80, false},
        {"127.0.0.1:9", "127.0.0.1", 9, false},
        {"juv64_812", "juv64_812", 0, true},
        {"qorremote://juv64_812", "juv64_812", 0, true},
        {"", "", 0, true},
    };
    // Whatever stands before "://" is dropped. A colon with a number then means host and port;
    // anything else, the empty string included, is a local name with port 0.
    for (const Case &c : cases) {
        RemoteAddress a = remote_address_split(c.url);
        EXPECT_EQ(a.host, c.host) << c.url;
        EXPECT_EQ(a.port, c.port) << c.url;
        EXPECT_EQ(a.is_local, c.local) << c.url;
    }
    // The cut to 2047 characters applies to the name after the scheme has been taken off.
    EXPECT_EQ(remote_address_split((std::string("x://") + std::string(3000, 'a')).c_str()).host.size(),
              2047u);
}

TEST_F(TcpConnectionTest, TcpLoopbackCarriesLinesAndBlocksBothWays) {
    const int port = free_port();
    atom where;
    atom_setlong(&where, port);
    ASSERT_EQ(listen_on(where), 0);
    auto [client, server] = connect_pair("qorremote://127.0.0.1:" + std::to_string(port));
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(call(client, "isconnected"), 1);
    // Both lines go out in one write, one ended by CR LF and the other by LF alone. The reader
    // strips either ending and must keep the second line for the next call.
    send(client, "abc\r\nsecond\n");
    EXPECT_EQ(readline(server), (std::pair<qlong, std::string>{0, "abc"}));
    EXPECT_EQ(readline(server), (std::pair<qlong, std::string>{0, "second"}));
    send(server, "12345");
    char block[5] = {};
    EXPECT_EQ(call(client, "read", block, 5), 5);
    // The block has no terminating zero, so the string is built with its length.
    EXPECT_EQ(std::string(block, 5), "12345");
}

TEST_F(TcpConnectionTest, MessagesCrossAConnectionWithTheirContent) {
    atom where;
    atom_setsym(&where, gensym("remote_test_message"));
    ASSERT_EQ(listen_on(where), 0);
    auto [client, server] = connect_pair("remote_test_message");
    ASSERT_NE(server, nullptr);
    atom id;
    atom_setlong(&id, 3);
    // This is the same writer and reader as for a stream in memory, here joined by a live
    // connection: flags 2, one argument and 4 bytes of content, well below the reader's cap of
    // 1024.
    ASSERT_EQ(remote_message_write(remote_connection_sink(client), gensym("object_free"), 1, &id,
                                   2, 4, "blob"),
              QERR_NONE);
    RemoteMessage m;
    ASSERT_EQ(remote_message_read(remote_connection_source(server), m, 1024), QERR_NONE);
    EXPECT_EQ(m.selector, gensym("object_free"));
    ASSERT_EQ(m.argc, 1);
    EXPECT_EQ(atom_getlong(m.argv), 3);
    EXPECT_EQ(m.flags, 2);
    EXPECT_EQ(std::string(m.content, size_t(m.content_length)), "blob");
    remote_message_clear(m);
}

TEST_F(TcpConnectionTest, LinesEndAtTheStreamEndAndGrowPastTheFirstBlock) {
    atom where;
    atom_setsym(&where, gensym("remote_test_lines"));
    ASSERT_EQ(listen_on(where), 0);
    auto [client, server] = connect_pair("remote_test_lines");
    ASSERT_NE(server, nullptr);
    const std::string long_line(600, 'x');
    // The tail "abc" has no line end, so only the disconnect below can finish it.
    send(client, long_line + "\r\nabc");
    EXPECT_EQ(readline(server), (std::pair<qlong, std::string>{0, long_line}));
    call(client, "disconnect");
    // The partial line is still handed out with the failure.
    EXPECT_EQ(readline(server), (std::pair<qlong, std::string>{-1, "abc"}));
    // The client is already gone, so the wait has nothing left to wait for and answers 0.
    EXPECT_EQ(call(server, "waitforclientdisconnect"), 0);
}

TEST_F(TcpConnectionTest, ReadStopsAtTheEndAndAtTheLineCap) {
    atom where;
    atom_setsym(&where, gensym("remote_test_cap"));
    ASSERT_EQ(listen_on(where), 0);
    // The limits are lowered before the pair is made. A line of 40 characters then exceeds the cap
    // of 16, and the read fails rather than returning a part as if it were whole.
    remote_set_limits(2000, 16);
    auto [client, server] = connect_pair("remote_test_cap");
    ASSERT_NE(server, nullptr);
    send(client, std::string(40, 'y') + "\n");
    EXPECT_EQ(readline(server).first, -1);
    send(server, "xy");
    call(server, "disconnect");
    char block[8] = {};
    // Asked for 8 bytes, the read meets the end of the stream after 2 and returns that count, not
    // a failure.
    EXPECT_EQ(call(client, "read", block, 8), 2);
}

TEST_F(TcpConnectionTest, ReadTimesOutOnASilentPeer) {
    atom where;
    atom_setsym(&where, gensym("remote_test_silent"));
    ASSERT_EQ(listen_on(where), 0);
    // The short timeout keeps the test quick. The client stays connected and sends nothing, so
    // both reads can end only by timing out.
    remote_set_limits(50, 1024);
    auto [client, server] = connect_pair("remote_test_silent");
    ASSERT_NE(server, nullptr);
    char c;
    EXPECT_EQ(call(server, "read", &c, 1), -1);
    EXPECT_EQ(readline(server).first, -1);
}

TEST_F(TcpConnectionTest, LocalSocketLivesInThePrivateFolder) {
    atom where;
    atom_setsym(&where, gensym("remote_test_place"));
    ASSERT_EQ(listen_on(where), 0);
    const std::string path = remote_private_folder() + "/remote_test_place";
    struct stat st;
    // lstat does not follow links, so a symbolic link at this place would not pass for the socket.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Read and write for the owner and nothing for others: other users cannot open the socket by
    // its file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A name that climbs out of the folder is refused, both ways.
    object *client = make();
    owned.push_back(client);
    EXPECT_EQ(call(client, "connect", (void *)"../remote_test_place"), -1);
    atom_setsym(&where, gensym("../escape"));
    EXPECT_EQ(listen_on(where), -1);
}

TEST_F(TcpConnectionTest, ConnectFailsFastWhenNothingListens) {
    object *client = make();
    owned.push_back(client);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(call(client, "connect", (void *)"remote_test_nobody"), -1);
    // The temporary string lives until the end of the full expression, so the pointer from c_str
    // is valid throughout the call.
    EXPECT_EQ(call(client, "connect",
                   (void *)("qorremote://127.0.0.1:" + std::to_string(free_port())).c_str()),
              -1);
    EXPECT_EQ(call(client, "isconnected"), 0);
    // Disconnecting an object that never got a connection is reported as -1.
    EXPECT_EQ(call(client, "disconnect"), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(TcpConnectionTest, StoppingWithoutListeningDoesNothingAndStopEndsTheListener) {
    EXPECT_EQ(call(listener, "stoplistening"), 0);
    atom where;
    atom_setsym(&where, gensym("remote_test_stop"));
    ASSERT_EQ(listen_on(where), 0);
    // Stopping answers 0 whether or not anything was listening, so the proof that it worked is the
    // failing connect below.
    EXPECT_EQ(call(listener, "stoplistening"), 0);
    object *client = make();
    owned.push_back(client);
    EXPECT_EQ(call(client, "connect", (void *)"remote_test_stop"), -1);
}

TEST(LocalSocketFile, AStaleFileGoesALiveOneStays) {
    TempFolder folder;
    const std::string path = folder.full("s");
    int first = platform::local_socket_listen(path);
    ASSERT_GE(first, 0);
    EXPECT_EQ(platform::local_socket_listen(path), -1) << "a running listener's socket was taken";
    ::close(first); // the file stays behind, with nothing answering
    // The leftover file alone would make a plain bind fail; as nobody answers on it, it is
    // replaced.
    int second = platform::local_socket_listen(path);
    EXPECT_GE(second, 0);
    ::close(second);
    // A file that is not a socket must be neither removed nor overwritten, hence the look at its
    // text afterwards.
    folder.put("plain", "x");
    EXPECT_EQ(platform::local_socket_listen(folder.full("plain")), -1);
    EXPECT_EQ(folder.text("plain"), "x");
    // A local socket address holds 108 bytes on Linux, so a name of 120 characters cannot fit and
    // has to be refused.
    EXPECT_EQ(platform::local_socket_listen(folder.full(std::string(120, 'n'))), -1);
}

// Root only: a child that becomes another user is a stranger to both the
// listener and the client.
constexpr uid_t kStranger = 65534;

void become_stranger() {
    // Groups and group id go first, because the right to change them is lost with the user id.
    // Real, effective and saved ids are all set, so the child cannot switch back. _exit keeps it
    // from running the parent's exit handlers.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kStranger, kStranger, kStranger) != 0 ||
        ::setresuid(kStranger, kStranger, kStranger) != 0)
        _exit(3);
}

TEST_F(TcpConnectionTest, AnotherUsersConnectionIsClosedUnread) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a second user";
    const int port = free_port();
    atom where;
    atom_setlong(&where, port);
    ASSERT_EQ(listen_on(where), 0);
    // Only the forking thread exists in the child, so from here on it uses plain system calls and
    // none of the runtime's objects.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        become_stranger();
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The connect itself should succeed, as the kernel completes it before the listener can
        // judge the peer; the refusal shows only afterwards.
        if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0)
            _exit(4);
        (void)!::write(fd, "remote message x\r\n", 18);
        char c;
        // Closed by the listener: the read ends rather than waiting.
        _exit(::read(fd, &c, 1) <= 0 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit code 0 means the connection was closed with no data, 5 that a byte came back, 3 and 4
    // that the setup failed. A failure prints the raw wait status, in which code 5 appears as
    // 1280.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(take_handed(200), nullptr);
    // This user still gets in.
    auto [client, server] = connect_pair("127.0.0.1:" + std::to_string(port));
    EXPECT_NE(server, nullptr);
}

TEST_F(TcpConnectionTest, AServerOfAnotherUserIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a second user";
    // The child writes one byte here once it is listening, so the parent cannot connect too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const int port = free_port();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        become_stranger();
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(uint16_t(port));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || ::listen(fd, 4) != 0)
            _exit(4);
        (void)!::write(ready[1], "r", 1);
        int peer = ::accept(fd, nullptr, nullptr);
        char c;
        // The child exits with 0 only if the client connected and then closed without sending a
        // byte.
        _exit(peer >= 0 && ::read(peer, &c, 1) <= 0 ? 0 : 5);
    }
    ::close(ready[1]);
    char c;
    // The parent has closed its own write end, so a child that dies early makes this read return 0
    // and the test fail, where it would otherwise wait forever.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    object *client = make();
    owned.push_back(client);
    EXPECT_EQ(call(client, "connect", (void *)("127.0.0.1:" + std::to_string(port)).c_str()), -1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
} // namespace qor::test
