// The remote-object protocol's message: the header as peers expect it,
// arguments and content surviving the trip, and malformed or oversized
// headers failing cleanly.
#include "runtime/ipc/ipc_internal.h"
#include "support/boot.h"
#include "qor/atom.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qor::test {
namespace {

// A byte stream in memory, read the way a connection reads.
struct Bytes {
    std::string data;
    size_t at = 0;
    // Both functions advance the same position, so a block read starts right where the header line
    // ended. They hold a pointer to this object, which must outlive the source.
    RemoteSource source() {
        return {[this](char **line, qlong *length) {
                    return line_read(
                        [this](char &c) {
                            // The end of the data is reported as -1 and a delivered byte as 1,
                            // which is how line_read learns that the stream is over.
                            if (at == data.size())
                                return -1;
                            c = data[at++];
                            return 1;
                        },
                        line, length);
                },
                [this](char *buffer, qlong length) {
                    // Near the end the read comes up short: with 2 bytes left and 5 asked for, it
                    // returns 2, and after that 0. This is what the short content case relies on.
                    qlong n = qlong(std::min(data.size() - at, size_t(length)));
                    std::memcpy(buffer, data.data() + at, size_t(n));
                    at += size_t(n);
                    return n;
                }};
    }
    RemoteSink sink() {
        return [this](const char *p, qlong n) {
            data.append(p, size_t(n));
            return n;
        };
    }
};

class RemoteMessageTest : public ::testing::Test {
protected:
    void SetUp() override { boot(); }
};

TEST_F(RemoteMessageTest, HeaderCarriesOnlyWhatIsThere) {
    struct Case {
        qlong flags, content;
        int argc;
        const char *line;
    } cases[] = {
        {0, 0, 0, "remote message object_get\r\n"},
        {2, 0, 0, "remote flags 2 message object_get\r\n"},
        {0, 3, 0, "remote content-length 3 message object_get\r\nabc\r\n"},
        {-1, 3, 0, "remote flags -1 content-length 3 message object_get\r\nabc\r\n"},
        {0, 0, 3, "remote message object_get 1 2.5 \"foo\"\r\n"},
    };
    atom args[3];
    atom_setlong(args, 1);
    atom_setfloat(args + 1, 2.5);
    atom_setsym(args + 2, gensym("foo"));
    // The same args and "abc" go in for each case; argc and the content length alone decide what
    // is written, so a zero leaves that part out.
    for (const Case &c : cases) {
        Bytes b;
        ASSERT_EQ(remote_message_write(b.sink(), gensym("object_get"), c.argc, args, c.flags,
                                       c.content, "abc"),
                  QERR_NONE);
        EXPECT_EQ(b.data, c.line);
    }
}

TEST_F(RemoteMessageTest, ArgumentsAndContentComeBackAsSent) {
    Bytes b;
    atom args[4];
    atom_setlong(args, 1);
    atom_setfloat(args + 1, 2.5);
    // Spaces, quotes and a backslash would break the header apart if the writer did not quote and
    // escape them.
    atom_setsym(args + 2, gensym("foo bar \"q\" \\"));
    atom_setsym(args + 3, gensym("7"));
    // The length is given because the content holds a zero byte, where a plain C string would end.
    // Its CR LF shows that content is taken by count and not by line.
    const std::string content("x\r\ny\0z", 6);
    ASSERT_EQ(remote_message_write(b.sink(), gensym("object_method_typed"), 4, args, 2,
                                   qlong(content.size()), content.data()),
              QERR_NONE);
    // A second message right behind the first: the CR LF after the content
    // must not be taken for it.
    ASSERT_EQ(remote_message_write(b.sink(), gensym("object_free"), 0, nullptr, 0, 0, nullptr),
              QERR_NONE);
    RemoteMessage m;
    ASSERT_EQ(remote_message_read(b.source(), m, 1 << 20), QERR_NONE);
    EXPECT_EQ(m.selector, gensym("object_method_typed"));
    EXPECT_EQ(m.flags, 2);
    ASSERT_EQ(m.argc, 4);
    EXPECT_EQ(atom_getlong(m.argv), 1);
    EXPECT_EQ(atom_getfloat(m.argv + 1), 2.5);
    EXPECT_EQ(atom_getsym(m.argv + 2), gensym("foo bar \"q\" \\"));
    EXPECT_EQ(atom_gettype(m.argv + 3), ATOM_SYM) << "a quoted number stays a symbol";
    ASSERT_EQ(m.content_length, qlong(content.size()));
    EXPECT_EQ(std::string(m.content, content.size()), content);
    remote_message_clear(m);
    // A new source is made for each read, but the position lives in b, so this one continues
    // behind the first message.
    ASSERT_EQ(remote_message_read(b.source(), m, 1 << 20), QERR_NONE);
    EXPECT_EQ(m.selector, gensym("object_free"));
    EXPECT_EQ(m.argc, 0);
    EXPECT_EQ(m.argv, nullptr);
    remote_message_clear(m);
}

TEST_F(RemoteMessageTest, ReaderTakesWhatPeersSendAndRefusesTheRest) {
    struct Case {
        const char *bytes;
        bool ok;
        const char *selector;
    } cases[] = {
        {"noise before remote message object_get \"a\"\r\n", true, "object_get"},
        {"\r\n\r\nremote message x\n", true, "x"},
        {"remote flags 1 message\r\n", false, nullptr},
        {"message object_get\r\n", false, nullptr},
        {"remote content-length 5 message x\r\nab", false, nullptr},       // short content
        {"remote content-length 999999999 message x\r\n", false, nullptr}, // over the cap
        {"remote content-length -4 message x\r\n", false, nullptr},
        {"remote flags z message x\r\n", false, nullptr},
        {"", false, nullptr},
    };
    for (const Case &c : cases) {
        Bytes b{c.bytes};
        RemoteMessage m;
        // The cap is 1048576 bytes, so the header announcing 999999999 is refused for its length
        // alone. Text before the word remote, blank lines and a bare LF are accepted.
        EXPECT_EQ(remote_message_read(b.source(), m, 1 << 20) == QERR_NONE, c.ok) << c.bytes;
        if (c.ok) {
            EXPECT_EQ(m.selector, gensym(c.selector)) << c.bytes;
        }
        // The message is cleared after a refused read too, so a failing read must leave it in a
        // state that can be cleared.
        remote_message_clear(m);
    }
    Bytes long_selector{"remote message " + std::string(5000, 's') + "\r\n"};
    RemoteMessage m;
    ASSERT_EQ(remote_message_read(long_selector.source(), m, 1 << 20), QERR_NONE);
    // A selector of 5000 characters is not refused but cut to 2047, and the message still reads as
    // good.
    EXPECT_EQ(std::strlen(m.selector->name), 2047u);
    remote_message_clear(m);
}

} // namespace
} // namespace qor::test
