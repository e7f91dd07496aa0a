/*
** files/codecs/compression_write.cpp
** Writing compressed patcher text: the encoded body in 60-character lines
** between the tags and the marker lines, every line ended by a carriage
** return; and the headless form, the encoded body alone.
*/
#include "core/utilities/c_edge.h"
#include "files/codecs/codecs_internal.h"
#include "qor/compression.h"
#include "qor/sysmem.h"

#include <cassert>
#include <cstring>
#include <string>

namespace qor {
namespace {

constexpr size_t kLineLength = 60;

bool arguments_ok(const char *data, qlong length, handle h) {
    return h && length >= 0 && size_t(length) <= kCompressionMaxInput && (data || length == 0);
}

// Resizes the handle to `size` bytes holding the text and zeros after it.
qerr fill_handle(handle h, qlong size, const std::string &text) {
    assert(qlong(text.size()) < size);
    if (sysmem_resizehandle(h, size) != 0)
        return QERR_GENERIC;
    std::memset(*h, 0, size_t(size));
    std::memcpy(*h, text.data(), text.size());
    return QERR_NONE;
}

std::string framed(const std::string &body) {
    std::string text = "<pre><code>\r";
    text.append(kCompressionBegin).append("\r");
    for (size_t at = 0; at < body.size(); at += kLineLength)
        text.append(body, at, kLineLength).append("\r");
    text.append(kCompressionEnd).append("\r");
    text.append("</code></pre>\r");
    return text;
}

} // namespace
} // namespace qor

extern "C" {

qerr compression_compressjson(const char *data, qlong length, handle h) {
    if (!qor::arguments_ok(data, length, h))
        return QERR_GENERIC;
    return qor::edge(QERR_GENERIC, [&] {
        const std::string body = qor::compression_encode(data, size_t(length));
        const qlong t = qlong(body.size());
        return qor::fill_handle(h, t + (t + 12) / 60 + 115, qor::framed(body));
    });
}

qerr compression_compressjson_headless(const char *data, qlong length, handle h) {
    if (!qor::arguments_ok(data, length, h))
        return QERR_GENERIC;
    return qor::edge(QERR_GENERIC, [&] {
        const std::string body = qor::compression_encode(data, size_t(length));
        const qlong t = qlong(body.size());
        return qor::fill_handle(h, t + t / 60 + 11, body);
    });
}

} // extern "C"
