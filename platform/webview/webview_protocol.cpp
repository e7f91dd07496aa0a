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
**              (at most kWebviewMaxText), then that many bytes, no zero
**              added
**
** A frame's length must equal exactly what its kind's fields take; any
** other length, an unknown kind or an over-long text fails the stream.
*/
#include "platform/webview/webview_protocol.h"

#include <cstring>

namespace qor::platform {

namespace {

void put_u32(std::string &out, uint32_t v) {
    const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff),
                       char((v >> 24) & 0xff)};
    out.append(b, 4);
}

uint32_t get_u32(const char *p) {
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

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
    const uint32_t length = 1 + 4 * uint32_t(ints) + (has_text ? 4 + uint32_t(message.text.size()) : 0);
    out.reserve(out.size() + 4 + length);
    put_u32(out, length);
    out.push_back(char(message.kind));
    for (int i = 0; i < ints; i++)
        put_u32(out, uint32_t(message.ints[i]));
    if (has_text) {
        put_u32(out, uint32_t(message.text.size()));
        out.append(message.text);
    }
    return true;
}

void WebviewReader::feed(const void *data, size_t size) {
    if (!failure_.empty() || size == 0)
        return;
    // What was read is dropped once it is most of the buffer, so a long
    // stream of small frames keeps a small buffer.
    if (start_ > 0 && start_ * 2 >= buffer_.size()) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(static_cast<const char *>(data), size);
}

bool WebviewReader::fail(const char *why) {
    failure_ = why;
    buffer_.clear();
    start_ = 0;
    return false;
}

bool WebviewReader::next(WebviewMessage &out) {
    if (!failure_.empty())
        return false;
    const size_t held = buffer_.size() - start_;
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
    const uint32_t fixed = 1 + 4 * uint32_t(ints) + (has_text ? 4 : 0);
    if (length < fixed || (!has_text && length != fixed))
        return fail("frame length does not fit its kind");
    if (held < 4 + size_t(length))
        return false;
    const char *field = p + 5;
    out.kind = kind;
    for (int i = 0; i < 3; i++)
        out.ints[i] = i < ints ? int32_t(get_u32(field + 4 * i)) : 0;
    field += 4 * ints;
    out.text.clear();
    if (has_text) {
        const uint32_t count = get_u32(field);
        if (count > kWebviewMaxText || count != length - fixed)
            return fail("text length does not fit its frame");
        out.text.assign(field + 4, count);
    }
    start_ += 4 + size_t(length);
    return true;
}

} // namespace qor::platform
