// The named-pipe object over pipe pairs in the per-user private folder,
// and that folder itself.
#include "platform/ipc/ipc_names.h"
#include "runtime/ipc/ipc_internal.h"
#include "runtime/runtime_entries.h"
#include "support/boot.h"
#include "qor/message.h"
#include "qor/namedpipewrapper.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qor::test {
namespace {

namespace fs = std::filesystem;

// Sends a message by name and returns the result as an integer, so status codes, byte counts and
// yes/no answers can be compared directly. Arguments left out go along as null or 0.
qlong call(object *x, const char *selector, void *a = nullptr, qlong b = 0, qlong c = 0) {
    return reinterpret_cast<qlong>(object_method(x, gensym(selector), a, b, c));
}

class NamedPipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        qorremote_init();
        server = make();
        client = make();
        ASSERT_TRUE(server && client);
    }
    void TearDown() override {
        object_free(client);
        object_free(server);
    }
    // The caller owns the object and releases it with object_free.
    static object *make() {
        return static_cast<object *>(object_new(gensym("nobox"), gensym("namedpipewrapper")));
    }
    // The order matters: the server creates the pipe first, because openexisting answers -1 for a
    // name that has no pipe yet.
    void connect_pair() {
        ASSERT_EQ(call(server, "createnewpipe", (void *)name.c_str()), 0);
        ASSERT_EQ(call(client, "openexisting", (void *)name.c_str()), 0);
    }
    // write answers the number of bytes taken, so a short write fails the test here and not later
    // in some read.
    void send(object *from, const std::string &bytes) {
        ASSERT_EQ(call(from, "write", (void *)bytes.data(), qlong(bytes.size()), 1000),
                  qlong(bytes.size()));
    }
    // readline's result and text.
    std::pair<qlong, std::string> readline(object *x, qlong timeout = 20) {
        // Both start at values that show whether readline set them. A null text becomes "(null)",
        // which no expected line equals; a text that came back is copied and then freed here.
        char *text = nullptr;
        qlong length = -1;
        qlong r = reinterpret_cast<qlong>(
            object_method(x, gensym("readline"), &text, &length, timeout));
        std::string s = text ? std::string(text, size_t(length)) : "(null)";
        if (text)
            sysmem_freeptr(text);
        return {r, s};
    }

    // The process id keeps test processes running at the same time from meeting on one pipe name.
    const std::string name = "pipe-test-" + std::to_string(getpid());
    object *server = nullptr;
    object *client = nullptr;
};

TEST_F(NamedPipeTest, PipesLiveInAFolderOfThisUserAlone) {
    const std::string folder = remote_private_folder();
    ASSERT_FALSE(folder.empty());
    // rfind with position 0 matches only at the start, so this is a prefix check.
    EXPECT_EQ(folder.rfind("/tmp/", 0), 0u);
    struct stat st{};
    // lstat does not follow links, so a symbolic link put in place of the folder would fail the
    // S_ISDIR check below.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    connect_pair();
    EXPECT_TRUE(fs::exists(folder + "/" + name + "_in"));
    EXPECT_FALSE(fs::exists("/tmp/" + name + "_in"));
}

TEST(PrivateIpcFolder, OnlyARealFolderOfOursWithoutOutsideAccessIsUsed) {
    const std::string prefix = "qor-test-private-" + std::to_string(getpid());
    // The folder is /tmp/, the prefix, a dot and the effective user id; prefix "p" and user 1000
    // give /tmp/p.1000.
    const std::string path = "/tmp/" + prefix + "." + std::to_string(geteuid());
    std::error_code ignored;
    fs::remove_all(path, ignored);
    EXPECT_EQ(platform::private_ipc_folder(prefix.c_str()), path) << "made when missing";
    EXPECT_EQ(platform::private_ipc_folder(prefix.c_str()), path) << "and used again";

    // Mode 0755 lets other users list and enter the folder. The answer is then an empty string;
    // the mode is not repaired.
    chmod(path.c_str(), 0755);
    EXPECT_EQ(platform::private_ipc_folder(prefix.c_str()), "") << "others may enter it";
    fs::remove_all(path, ignored);

    // The link's target has the right owner and mode 0700, so only the link itself can be the
    // reason for the refusal.
    const std::string target = path + "-target";
    fs::create_directory(target);
    chmod(target.c_str(), 0700);
    fs::create_directory_symlink(target, path);
    EXPECT_EQ(platform::private_ipc_folder(prefix.c_str()), "") << "a link is never followed";
    fs::remove(path, ignored);
    fs::remove_all(target, ignored);
}

TEST_F(NamedPipeTest, NamesOutsideTheFolderAreRefused) {
    for (const char *bad : {"", ".", "..", "../escape", "/tmp/elsewhere", "a/b"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(call(server, "createnewpipe", (void *)bad), -1);
        EXPECT_EQ(call(client, "openexisting", (void *)bad), -1);
    }
    // A null object is answered with -1 even though the name is a good one.
    EXPECT_EQ(namedpipewrapper_createnewpipe_flags(nullptr, name.c_str(), 0), -1);
}

TEST_F(NamedPipeTest, CreatingWithMustNotExistFailsWhenThePipeExists) {
    ASSERT_EQ(namedpipewrapper_createnewpipe_flags(server, name.c_str(),
                                                   NAMEDPIPE_FLAGS_MUSTNOTEXIST),
              0);
    object *other = make();
    EXPECT_EQ(namedpipewrapper_createnewpipe_flags(other, name.c_str(),
                                                   NAMEDPIPE_FLAGS_MUSTNOTEXIST),
              -1);
    object_free(other);
    EXPECT_EQ(call(client, "openexisting", (void *)"no-such-pipe"), -1);
}

TEST_F(NamedPipeTest, BytesGoBothWays) {
    connect_pair();
    EXPECT_EQ(call(server, "isopen"), 1);
    send(server, "ping");
    char buf[16] = {};
    // The buffer is zeroed and larger than the four bytes read, so it also ends as a C string.
    EXPECT_EQ(call(client, "read", buf, 4, 1000), 4);
    EXPECT_STREQ(buf, "ping");
    send(client, "pong");
    EXPECT_EQ(call(server, "read", buf, 4, 1000), 4);
    EXPECT_EQ(std::string(buf, 4), "pong");

    // A null buffer and a size of zero are both refused with -1.
    EXPECT_EQ(call(client, "read", nullptr, 4, 10), -1);
    EXPECT_EQ(call(client, "read", buf, 0, 10), -1);
    EXPECT_EQ(call(server, "close"), 0);
    EXPECT_EQ(call(server, "isopen"), 0);
}

TEST_F(NamedPipeTest, ReadlineDropsCarriageReturnsAndWaitsForTheLineEnd) {
    connect_pair();
    // The sender waits 100 ms while readline is given 5 ms, so about twenty timeouts fit in before
    // the first byte.
    std::thread late([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        send(server, "lines end\r\n");
    });
    // The read times out several times before the text comes.
    std::pair<qlong, std::string> line = readline(client, 5);
    late.join();
    EXPECT_EQ(line.first, 0);
    EXPECT_EQ(line.second, "lines end");

    std::string longer(1000, 'x');
    // The explicit length 13 keeps the zero byte: 7 for "second\n", 5 for "third" and 1 for the
    // zero. That zero ends a line just as a newline does, so three lines come out of one write.
    send(server, std::string("second\nthird\0", 13) + longer + "\n");
    EXPECT_EQ(readline(client), std::make_pair(qlong(0), std::string("second")));
    EXPECT_EQ(readline(client), std::make_pair(qlong(0), std::string("third")));
    EXPECT_EQ(readline(client), std::make_pair(qlong(0), longer)) << "the buffer grows";
}

} // namespace
} // namespace qor::test
