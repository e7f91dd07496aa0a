/*
** platform/webview/webview_protocol.cpp
** Framing of the web-view helper's messages.
**
** A stream is a run of frames, each:
**
**     length   u32, little-endian: the bytes after it, 1 .. kWebviewMaxFrame
**     kind     u8, a WebviewKind
**     ints     i32 little-endian each, as many as the kind carries (0 .. 3)
**     text     when the kind carries one: u32 little-endian byte count
**              (at most kWebviewMaxText), then that many bytes, then one
**              zero byte, so the reader can hand the text on in place as
**              C text
**
** A frame's length must equal exactly what its kind's fields take; any
** other length, an unknown kind, an over-long text or a text not closed by
** a zero byte fails the stream.
*/
#include "platform/webview/webview_protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <sys/socket.h>

namespace qor::platform {

namespace {

void put_u32(char *out, uint32_t v) {
    out[0] = char(v & 0xff), out[1] = char((v >> 8) & 0xff), out[2] = char((v >> 16) & 0xff),
    out[3] = char((v >> 24) & 0xff);
}

uint32_t get_u32(const char *p) {
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

// The bytes a kind's fields take besides its text's own.
uint32_t fixed_bytes(int ints, bool has_text) { return 1 + 4 * uint32_t(ints) + (has_text ? 4 + 1 : 0); }

// Read sockets in pieces of at least this size; one call to fill reads at
// most about kFillMost, so a helper that never stops writing cannot hold
// the message thread.
constexpr size_t kFillPiece = 64 * 1024;
constexpr size_t kFillMost = 1024 * 1024;

} // namespace

bool webview_kind_layout(WebviewKind kind, int *ints, bool *has_text) {
    int n = 0;
    bool text = false;
    switch (kind) {
    case WebviewKind::navigate:
    case WebviewKind::title:
    case WebviewKind::history:
    case WebviewKind::error: text = true; break;
    case WebviewKind::reload:
    case WebviewKind::ready:
    case WebviewKind::finish_load: break;
    case WebviewKind::edit:
    case WebviewKind::set_port:
    case WebviewKind::found: n = 1; break;
    case WebviewKind::find:
    case WebviewKind::program_url: n = 2, text = true; break;
    case WebviewKind::resource:
    case WebviewKind::selection: n = 3; break;
    default: return false;
    }
    *ints = n;
    *has_text = text;
    return true;
}

bool webview_encode(const WebviewMessage &message, std::string &out) {
    int ints;
    bool has_text;
    if (!webview_kind_layout(message.kind, &ints, &has_text))
        return false;
    if (has_text && message.text.size() > kWebviewMaxText)
        return false;
    const size_t text = has_text ? message.text.size() : 0;
    const uint32_t length = fixed_bytes(ints, has_text) + uint32_t(text);
    // The frame is written in place: one growth, no appending piece by piece.
    const size_t at = out.size();
    out.resize(at + 4 + length);
    char *p = out.data() + at;
    put_u32(p, length);
    p[4] = char(message.kind);
    p += 5;
    for (int i = 0; i < ints; i++, p += 4)
        put_u32(p, uint32_t(message.ints[i]));
    if (has_text) {
        put_u32(p, uint32_t(text));
        std::memcpy(p + 4, message.text.data(), text);
        p[4 + text] = 0;
    }
    return true;
}

char *WebviewReader::room(size_t size) {
    // What was read is dropped first; what is left is at most a frame.
    if (start_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    if (buffer_.size() - end_ < size)
        buffer_.resize(std::max(buffer_.size() * 2, end_ + size));
    return buffer_.data() + end_;
}

void WebviewReader::feed(const void *data, size_t size) {
    if (!failure_.empty() || size == 0)
        return;
    std::memcpy(room(size), data, size);
    end_ += size;
}

ssize_t WebviewReader::fill(int fd) {
    size_t total = 0;
    while (total < kFillMost) {
        char *at = room(kFillPiece);
        const size_t space = buffer_.size() - end_;
        // Only the first read may wait: called when the socket is readable,
        // it does not, and a poll before it would cost a call per batch.
        const ssize_t n = ::recv(fd, at, space, total ? MSG_DONTWAIT : 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (total > 0)
                break; // the end or the error shows on the next call
            return n;
        }
        end_ += size_t(n);
        total += size_t(n);
        if (size_t(n) < space)
            break; // the socket held no more
    }
    if (!failure_.empty())
        start_ = end_ = 0; // a failed stream keeps nothing it reads
    return ssize_t(total);
}

bool WebviewReader::fail(const char *why) {
    failure_ = why;
    start_ = end_ = 0;
    return false;
}

bool WebviewReader::next(WebviewFrame &out) {
    if (!failure_.empty())
        return false;
    const size_t held = end_ - start_;
    if (held < 4)
        return false;
    const char *p = buffer_.data() + start_;
    const uint32_t length = get_u32(p);
    if (length < 1 || length > kWebviewMaxFrame)
        return fail("frame length out of bounds");
    // The kind is known before the whole frame is, so a wrong one fails at
    // once instead of after the stream has sent a long frame's worth.
    if (held < 5)
        return false;
    const auto kind = WebviewKind(uint8_t(p[4]));
    int ints;
    bool has_text;
    if (!webview_kind_layout(kind, &ints, &has_text))
        return fail("unknown message kind");
    const uint32_t fixed = fixed_bytes(ints, has_text);
    if (length < fixed || (!has_text && length != fixed))
        return fail("frame length does not fit its kind");
    if (held < 4 + size_t(length))
        return false;
    const char *field = p + 5;
    out.kind = kind;
    for (int i = 0; i < 3; i++)
        out.ints[i] = i < ints ? int32_t(get_u32(field + 4 * i)) : 0;
    field += 4 * ints;
    out.text = {};
    if (has_text) {
        const uint32_t count = get_u32(field);
        if (count > kWebviewMaxText || count != length - fixed)
            return fail("text length does not fit its frame");
        if (field[4 + count] != 0)
            return fail("text not closed by a zero byte");
        out.text = std::string_view(field + 4, count);
    }
    start_ += 4 + size_t(length);
    return true;
}

bool WebviewReader::next(WebviewMessage &out) {
    WebviewFrame frame;
    if (!next(frame))
        return false;
    out.kind = frame.kind;
    std::copy(std::begin(frame.ints), std::end(frame.ints), out.ints);
    out.text.assign(frame.text);
    return true;
}

} // namespace qor::platform
