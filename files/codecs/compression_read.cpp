/*
** files/codecs/compression_read.cpp
** Finding and reading compressed patcher text inside other text. Between
** the marker lines only body characters count, so the text survives any
** line ends a channel gives it (CR, LF, CR LF) and any tags or blanks
** around it. A body that does not decode and inflate in full is refused:
** the caller's handle keeps what it held.
*/
#include "core/utilities/c_edge.h"
#include "files/codecs/codecs_internal.h"
#include "files/codecs/compression_limited.h"
#include "qor/compression.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>

namespace qor {
namespace {

constexpr qlong kMarker = qlong(kCompressionBegin.size());

bool marker_at(const char *text, qlong at, std::string_view marker) {
    return std::memcmp(text + at, marker.data(), marker.size()) == 0;
}

// Where the begin marker starts, or -1. A marker must leave at least one
// byte after it within the length, and a zero byte ends the search.
qlong find_begin(const char *text, qlong length) {
    for (qlong p = 0; p < length - kMarker && text[p]; ++p)
        if (text[p] == '-' && marker_at(text, p, kCompressionBegin))
            return p;
    return -1;
}

// The body characters after the begin marker, up to the end marker; a
// text without one is read up to 37 bytes before its length.
std::string framed_body(const char *text, qlong length, qlong begin) {
    std::string body;
    for (qlong i = begin + kMarker; i <= length - kMarker && text[i]; ++i) {
        if (text[i] == '-' && marker_at(text, i, kCompressionEnd))
            break;
        if (compression_isbodychar(text[i]))
            body += text[i];
    }
    return body;
}

std::string headless_body(const char *text, qlong length) {
    std::string body;
    for (qlong i = 0; i < length && text[i]; ++i)
        if (compression_isbodychar(text[i]))
            body += text[i];
    return body;
}

// Inflates the body into the handle, zero-terminated; the handle changes
// only on success.
qerr inflate_into(const std::string &body, handle h, size_t limit = SIZE_MAX, bool *too_large = nullptr) {
    std::string out;
    if (!compression_decode(body, out, limit, too_large))
        return QERR_GENERIC;
    if (sysmem_resizehandle(h, qlong(out.size()) + 1) != 0)
        return QERR_GENERIC;
    std::memcpy(*h, out.data(), out.size());
    (*h)[out.size()] = '\0';
    return QERR_NONE;
}

} // namespace

CompressedText compression_decompressjson_limited(const char *text, qlong length, handle h, size_t limit) {
    if (!text || !h)
        return CompressedText::damaged;
    const qlong begin = find_begin(text, length);
    if (begin < 0)
        return CompressedText::damaged;
    bool too_large = false;
    const qerr err = edge(QERR_GENERIC, [&] {
        return inflate_into(framed_body(text, length, begin), h, limit, &too_large);
    });
    if (err == QERR_NONE)
        return CompressedText::inflated;
    return too_large ? CompressedText::too_large : CompressedText::damaged;
}

} // namespace qor

extern "C" {

qlong compression_istextcompressedjson(const char *text, qlong length) {
    return text && qor::find_begin(text, length) >= 0 ? 1 : 0;
}

qerr compression_decompressjson(const char *text, qlong length, handle h) {
    if (!text || !h)
        return QERR_GENERIC;
    const qlong begin = qor::find_begin(text, length);
    if (begin < 0)
        return QERR_GENERIC;
    return qor::edge(QERR_GENERIC,
                     [&] { return qor::inflate_into(qor::framed_body(text, length, begin), h); });
}

qerr compression_decompressjson_headless(const char *text, qlong length, handle h) {
    if (!text || !h)
        return QERR_GENERIC;
    return qor::edge(QERR_GENERIC, [&] { return qor::inflate_into(qor::headless_body(text, length), h); });
}

} // extern "C"
