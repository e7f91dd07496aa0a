/*
** platform/webview/webview_protocol.h
** The messages between the program and its web-view helper: one frame
** each, written by `webview_encode` and read back, whatever arrives, by a
** `WebviewReader` that checks every length against what it holds and hands
** messages on in place. The helper and the client both build this file;
** it needs nothing but the standard library and the socket calls.
*/
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qor::platform {

/* The kinds of message. The program sends the first group, the helper the
   second; a frame of a kind the table does not know ends the stream. */
enum class WebviewKind : uint8_t {
    // program to helper
    navigate = 1, // text: the URL, handed over as it is
    reload = 2,
    edit = 3,       // ints[0]: a WebviewEdit
    find = 4,       // ints[0]: 1 one match forward, -1 one back; ints[1]: wrap; text
    set_port = 5,   // ints[0]: the port pages read as QorScript.port
    // helper to program
    ready = 64,     // the page view is embedded and listening
    title = 65,     // text
    history = 66,   // text: the URL the page now shows
    error = 67,     // text: the load error's description
    resource = 68,  // ints: count, completed, failed
    program_url = 69, // ints[0]: 0 "qor:", 1 "qormessage:"; ints[1]: 1 when a file: page
                      // asked; text: the rest, unescaped but for "%2F"
    finish_load = 70,
    selection = 71, // ints: can copy, can cut, can paste
    found = 72,     // ints[0]: matches of a find's new text
};

enum class WebviewEdit : int32_t { cut = 0, copy = 1, paste = 2, select_all = 3 };

/* The longest text a frame carries: data: URLs of a few images fit. */
constexpr uint32_t kWebviewMaxText = 1u << 20;
/* The longest frame: its kind, three ints and the longest text with its
   count and closing zero byte. */
constexpr uint32_t kWebviewMaxFrame = 1 + 3 * 4 + 4 + kWebviewMaxText + 1;

struct WebviewMessage {
    WebviewKind kind = WebviewKind::reload;
    int32_t ints[3] = {0, 0, 0};
    std::string text;
};

/* A message as it lies in the reader's buffer: `text` points into it and
   is followed by a zero byte, so it also serves as C text (up to any zero
   byte it holds). Valid until the reader is next filled or fed. */
struct WebviewFrame {
    WebviewKind kind = WebviewKind::reload;
    int32_t ints[3] = {0, 0, 0};
    std::string_view text;
};

/* How many ints a kind carries and whether a text follows them; false for a
   kind the table does not know. */
bool webview_kind_layout(WebviewKind kind, int *ints, bool *has_text);

/* The frame of a message, appended to `out`. False (nothing appended) for an
   unknown kind or a text longer than kWebviewMaxText. */
bool webview_encode(const WebviewMessage &message, std::string &out);

/* Frames from a byte stream, as they arrive. After a malformed frame the
   reader is failed for good: what follows cannot be framed again. */
class WebviewReader {
public:
    /* Takes more bytes of the stream. */
    void feed(const void *data, size_t size);
    /* Reads what the socket `fd` holds straight into the buffer, in as few
       calls as it takes. Only the first read waits, and only on a blocking
       descriptor with nothing to read: call it when `fd` is readable. The
       bytes read (> 0), 0 at the stream's end, or -1 with errno set (EAGAIN
       from a non-blocking descriptor with nothing there yet). */
    ssize_t fill(int fd);
    /* The next whole message, in place: true when there was one. */
    bool next(WebviewFrame &out);
    /* The same, copied into `out`. */
    bool next(WebviewMessage &out);
    /* Why the stream was refused; empty while it is sound. */
    const std::string &failure() const { return failure_; }
    /* Bytes held that make no whole frame yet. */
    size_t pending() const { return end_ - start_; }

private:
    bool fail(const char *why);
    // Room for at least `size` more bytes after what is held.
    char *room(size_t size);

    // Bytes [start_, end_) of the buffer are held; past end_ is room.
    std::string buffer_;
    size_t start_ = 0, end_ = 0;
    std::string failure_;
};

} // namespace qor::platform
