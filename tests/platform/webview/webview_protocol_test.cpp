// The web-view helper's frames: every kind round trips through the
// encoder and the reader, whatever way the bytes are cut on arrival, and
// a malformed stream fails the reader without handing out a message.
#include <gtest/gtest.h>

#include "platform/webview/webview_protocol.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace qor::platform;

// Ints not given are 0, so a message never carries leftover values into a comparison.
WebviewMessage make_message(WebviewKind kind, std::string text, int a = 0, int b = 0, int c = 0) {
    WebviewMessage m;
    m.kind = kind;
    m.text = std::move(text);
    m.ints[0] = a, m.ints[1] = b, m.ints[2] = c;
    return m;
}

// The values are picked to strain the encoding: negative ints, empty texts, and a title with a
// zero byte inside. That title gives its length, 8, because a plain C string would end after the
// "t". A new kind is covered only once it is listed here.
std::vector<WebviewMessage> all_kinds() {
    return {
        make_message(WebviewKind::navigate, "file:///tmp/a%20b.html"),
        make_message(WebviewKind::reload, ""),
        make_message(WebviewKind::edit, "", int(WebviewEdit::paste)),
        make_message(WebviewKind::find, "needle", -1, 1),
        make_message(WebviewKind::set_port, "", 7400),
        make_message(WebviewKind::ready, ""),
        make_message(WebviewKind::title, std::string("t\0itle\xc3\xa9", 8)),
        make_message(WebviewKind::history, "data:text/html,<p>x</p>"),
        make_message(WebviewKind::error, ""),
        make_message(WebviewKind::resource, "", 3, 2, -1),
        make_message(WebviewKind::program_url, "a/12/3.5", 1, 1),
        make_message(WebviewKind::finish_load, ""),
        make_message(WebviewKind::selection, "", 1, 0, 1),
        make_message(WebviewKind::found, "", 42),
    };
}

// webview_encode appends, so the frames lie back to back as they would in a stream.
std::string encode_all(const std::vector<WebviewMessage> &messages) {
    std::string bytes;
    for (const WebviewMessage &m : messages)
        EXPECT_TRUE(webview_encode(m, bytes));
    return bytes;
}

// Compares only the ints that the layout gives the kind, as the others are not part of its frame.
// It returns void because ASSERT_TRUE needs that, and a failed assertion leaves this helper only,
// not the test.
void expect_same(const WebviewMessage &want, const WebviewMessage &got) {
    int ints;
    bool has_text;
    ASSERT_TRUE(webview_kind_layout(want.kind, &ints, &has_text));
    EXPECT_EQ(int(want.kind), int(got.kind));
    for (int i = 0; i < ints; i++)
        EXPECT_EQ(want.ints[i], got.ints[i]) << "int " << i << " of kind " << int(want.kind);
    // A kind without text must come back with an empty one, even when the reader fills a message
    // that held an earlier text.
    EXPECT_EQ(has_text ? want.text : std::string(), got.text);
}

TEST(WebviewProtocol, EveryKindRoundTripsHoweverTheBytesArrive) {
    const std::vector<WebviewMessage> messages = all_kinds();
    const std::string bytes = encode_all(messages);
    // Whole, one byte at a time, and in uneven pieces.
    for (size_t piece : {bytes.size(), size_t(1), size_t(7)}) {
        WebviewReader reader;
        std::vector<WebviewMessage> got;
        for (size_t at = 0; at < bytes.size(); at += piece) {
            // The last piece may be shorter than the others. Messages are drained after each feed,
            // so with one-byte pieces next() mostly finds an unfinished frame and must leave it
            // alone.
            reader.feed(bytes.data() + at, std::min(piece, bytes.size() - at));
            WebviewMessage m;
            while (reader.next(m))
                got.push_back(m);
        }
        EXPECT_TRUE(reader.failure().empty()) << reader.failure();
        EXPECT_EQ(0u, reader.pending());
        ASSERT_EQ(messages.size(), got.size()) << "piece " << piece;
        for (size_t i = 0; i < messages.size(); i++)
            expect_same(messages[i], got[i]);
    }
}

TEST(WebviewProtocol, TheLongestTextPassesAndALongerOneIsNotWritten) {
    std::string bytes;
    const WebviewMessage longest = make_message(WebviewKind::history, std::string(kWebviewMaxText, 'u'));
    ASSERT_TRUE(webview_encode(longest, bytes));
    const size_t size = bytes.size();
    // One byte over the limit is refused, and so is a kind the encoder does not know; both calls
    // get the buffer that already holds the good frame.
    EXPECT_FALSE(webview_encode(make_message(WebviewKind::history, std::string(kWebviewMaxText + 1, 'u')), bytes));
    EXPECT_FALSE(webview_encode(make_message(WebviewKind(200), ""), bytes));
    EXPECT_EQ(size, bytes.size()) << "a refused message appends nothing";
    WebviewReader reader;
    reader.feed(bytes.data(), bytes.size());
    WebviewMessage m;
    ASSERT_TRUE(reader.next(m));
    EXPECT_EQ(kWebviewMaxText, m.text.size());
}

// Builds the four bytes low byte first whatever the host's order: 0x1234 gives 34 12 00 00.
std::string le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; i++)
        s[size_t(i)] = char((v >> (8 * i)) & 0xff);
    return s;
}

TEST(WebviewProtocol, MalformedFramesFailTheStreamForGood) {
    struct Case {
        const char *name;
        std::string bytes;
        const char *failure;
    };
    const std::string title = std::string(1, char(WebviewKind::title));
    const std::string resource = std::string(1, char(WebviewKind::resource));
    // Built by count, since a "\0" literal would convert to an empty string.
    const std::string zero(1, '\0');
    // A frame's length counts the kind byte and all after it, but not its own four bytes. A title
    // with "ab" is 1 + 4 + 2 + 1 = 8, so counts of 5 and 1 both disagree with it. A resource is 1
    // + 3 * 4 = 13, so 14 leaves one stray byte.
    const Case cases[] = {
        {"zero length", le32(0), "frame length out of bounds"},
        {"length past the limit", le32(kWebviewMaxFrame + 1) + title, "frame length out of bounds"},
        {"length near 4 GiB", le32(0xffffffffu), "frame length out of bounds"},
        {"unknown kind", le32(1) + std::string(1, char(0)), "unknown message kind"},
        {"kind without its ints", le32(1) + resource, "frame length does not fit its kind"},
        {"ints and a stray byte", le32(14) + resource + std::string(13, 'x'), "frame length does not fit its kind"},
        {"text without its count", le32(3) + title + "ab", "frame length does not fit its kind"},
        {"count past the frame", le32(8) + title + le32(5) + "ab" + zero, "text length does not fit its frame"},
        {"count short of the frame", le32(8) + title + le32(1) + "ab" + zero, "text length does not fit its frame"},
        {"count past the limit", le32(6) + title + le32(kWebviewMaxText + 1) + zero,
         "text length does not fit its frame"},
        {"text not closed", le32(8) + title + le32(2) + "abc", "text not closed by a zero byte"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string good;
        ASSERT_TRUE(webview_encode(make_message(WebviewKind::ready, ""), good));
        WebviewReader reader;
        // The good frame in front shows the reader works up to the fault; the one behind shows
        // that it does not pick up the stream again afterwards.
        const std::string bytes = good + c.bytes + good;
        reader.feed(bytes.data(), bytes.size());
        WebviewMessage m;
        EXPECT_TRUE(reader.next(m)) << "the frame before is read";
        EXPECT_FALSE(reader.next(m));
        EXPECT_EQ(c.failure, reader.failure());
        reader.feed(good.data(), good.size());
        EXPECT_FALSE(reader.next(m)) << "nothing is read after a failure";
        // Bytes fed after the failure are dropped, not stored.
        EXPECT_EQ(0u, reader.pending());
    }
}

TEST(WebviewProtocol, AnUnfinishedFrameWaitsForTheRest) {
    std::string bytes;
    ASSERT_TRUE(webview_encode(make_message(WebviewKind::title, "half"), bytes));
    WebviewReader reader;
    // Holds back just the zero byte that closes the text, so all of "half" has arrived and the
    // frame must still wait.
    reader.feed(bytes.data(), bytes.size() - 1);
    WebviewMessage m;
    EXPECT_FALSE(reader.next(m));
    EXPECT_TRUE(reader.failure().empty());
    EXPECT_EQ(bytes.size() - 1, reader.pending());
    reader.feed(bytes.data() + bytes.size() - 1, 1);
    ASSERT_TRUE(reader.next(m));
    EXPECT_EQ("half", m.text);
}

// Read from a socket as the client does: all it holds at once, the
// messages in place with their texts closed as C text, over more bytes than
// one read takes and frames cut across reads; then the end of the stream.
TEST(WebviewProtocol, FillingFromASocketHandsOnEveryFrameInPlace) {
    int pair[2];
    // Both ends are non-blocking: with a single thread, a read from an empty socket would
    // otherwise hang the test.
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair));
    std::string bytes;
    // A frame here is 10 bytes plus its text, 17 for "title 0", which makes about 400 KB in all.
    const int count = 20000;
    for (int i = 0; i < count; i++)
        ASSERT_TRUE(webview_encode(make_message(WebviewKind::title, "title " + std::to_string(i)), bytes));
    WebviewReader reader;
    EXPECT_EQ(-1, reader.fill(pair[1])) << "nothing there yet";
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    int got = 0, fills = 0;
    bool in_place = true;
    size_t sent = 0;
    // One thread: write what the socket takes, then read what it holds.
    while (got < count) {
        if (sent < bytes.size()) {
            // The socket may take part of the bytes or none. A failed send is simply tried again
            // next round, after the fill below has made room.
            const ssize_t n = ::send(pair[0], bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT);
            if (n > 0)
                sent += size_t(n);
            // Closing the sending side lets the last fill return 0. Bytes already in the socket
            // are still delivered first.
            if (sent == bytes.size())
                ::shutdown(pair[0], SHUT_WR);
        }
        const ssize_t n = reader.fill(pair[1]);
        // A 0 here would mean the stream ended before all the frames had come.
        ASSERT_TRUE(n > 0 || (n < 0 && errno == EAGAIN)) << n;
        fills++;
        WebviewFrame frame;
        while (reader.next(frame)) {
            // Reads one byte past the text, which is where the frame's closing zero must lie. This
            // is done before the next fill, while the frame is still in place.
            in_place = in_place && frame.text.data()[frame.text.size()] == 0;
            // The number in the text must match the running count, so a lost, repeated or
            // reordered frame shows up.
            if (frame.text != "title " + std::to_string(got))
                ADD_FAILURE() << "frame " << got << " reads " << frame.text;
            got++;
        }
        ASSERT_TRUE(reader.failure().empty()) << reader.failure();
    }
    EXPECT_TRUE(in_place) << "every text is followed by a zero byte where it lies";
    // At most 1999 fills for 20000 frames, counting those that found nothing.
    EXPECT_LT(fills, count / 10) << "reads take many frames each";
    EXPECT_EQ(0u, reader.pending());
    EXPECT_EQ(0, reader.fill(pair[1])) << "the end of the stream";
    ::close(pair[0]);
    ::close(pair[1]);
}

} // namespace
