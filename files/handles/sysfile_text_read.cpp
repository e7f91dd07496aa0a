/*
** files/handles/sysfile_text_read.cpp
** Reading text files: the bytes from the handle's position with their
** line breaks converted in 4,096-byte steps, then the encoding guessed and
** the text made UTF-8 without a byte-order mark.
*/
#include "core/utilities/c_edge.h"
#include "files/handles/sysfile_internal.h"
#include "files/handles/sysfile_linebreaks.h"
#include "qor/charset.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>

namespace qor {
namespace {

constexpr qlong kChunk = 4096;
constexpr qlong kBreakFlags = SYSFILE_TEXT_LINEFEEDS | SYSFILE_TEXT_CR | SYSFILE_TEXT_CRLF | SYSFILE_TEXT_NATIVE;

// What is left from the handle's position to its end.
qlong bytes_left(filehandle fh) {
    qlong length = 0, position = 0;
    if (sysfile_geteof_64(fh, &length) != QERR_NONE)
        length = 0;
    if (sysfile_getpos_64(fh, &position) != QERR_NONE)
        position = 0;
    return length > position ? length - position : 0;
}

bool terminate(handle h, qlong at) {
    if (sysmem_resizehandle(h, at + 1) != QERR_NONE)
        return false;
    (*h)[at] = 0;
    return true;
}

qerr read_straight(filehandle fh, handle h, qlong n) {
    if (sysmem_resizehandle(h, n) != QERR_NONE)
        return QERR_GENERIC;
    qlong count = n;
    if (n > 0 && (sysfile_read(fh, &count, *h) != QERR_NONE || count != n))
        return QERR_GENERIC;
    return QERR_NONE;
}

// One-byte breaks never lengthen the text, so the bytes are read straight
// into the handle and converted where they lie: one read for the whole
// file when it did not grow since its length was taken (the byte asked
// for beyond the end makes that read meet the end), larger steps after.
qerr read_in_place(filehandle fh, handle h, qlong n, LineBreaks lb, qlong *out) {
    qlong raw = 0, want = n + 1;
    for (;;) {
        if (sysmem_resizehandle(h, raw + want) != QERR_NONE)
            return QERR_GENERIC;
        qlong got = want;
        const qerr err = sysfile_read(fh, &got, *h + raw);
        if (err != QERR_NONE && err != SYSFILE_ERR_EOF)
            return QERR_GENERIC;
        raw += got > 0 ? got : 0;
        if (err == SYSFILE_ERR_EOF || got < want)
            break;
        want = 16 * kChunk;
    }
    *out = qlong(linebreaks_convert(lb, *h, size_t(raw), *h));
    return sysmem_resizehandle(h, *out);
}

// Reads to the end of the handle whatever the first size was: a file
// may have grown since its length was taken.
qerr read_converting(filehandle fh, handle h, qlong n, LineBreaks lb, qlong *out) {
    if (lb.size == 1)
        return read_in_place(fh, h, n, lb, out);
    // Breaks that grow from one byte to two leave room for a few more.
    const qlong slack = lb.size == 2 ? 32 : 0;
    if (sysmem_resizehandle(h, n) != QERR_NONE)
        return QERR_GENERIC;
    char chunk[kChunk];
    qlong used = 0;
    for (;;) {
        qlong got = kChunk;
        const qerr err = sysfile_read(fh, &got, chunk);
        if (err != QERR_NONE && err != SYSFILE_ERR_EOF)
            return QERR_GENERIC;
        if (got <= 0)
            break;
        const qlong need = used + got * lb.size, size = sysmem_handlesize(h);
        const qlong grown = need + slack > size + size / 2 ? need + slack : size + size / 2;
        if (need > size && sysmem_resizehandle(h, grown) != QERR_NONE)
            return QERR_GENERIC;
        used += qlong(linebreaks_convert(lb, chunk, size_t(got), *h + used));
    }
    *out = used;
    return sysmem_resizehandle(h, used);
}

// The byte step with the handle unlocked for it, leaving out the
// terminator, which the caller adds once the text is final.
qerr read_bytes(filehandle fh, handle h, qlong limit, qlong flags, qlong *size) {
    qlong n = bytes_left(fh);
    const LineBreaks lb = linebreaks_for(flags);
    if (!lb.size && limit > 0 && limit < n)
        n = limit;
    const qlong was_locked = sysmem_lockhandle(h, 0);
    qerr err = lb.size ? read_converting(fh, h, n, lb, size) : read_straight(fh, h, n);
    if (!lb.size)
        *size = n;
    if (was_locked)
        sysmem_lockhandle(h, 1);
    return err;
}

bool starts_with(const char *text, qlong size, const char *mark, qlong marksize) {
    return size >= marksize && std::memcmp(text, mark, size_t(marksize)) == 0;
}

// UTF-16 holds CR and LF bytes inside other characters: its breaks are
// converted only once it is UTF-8. Looked at without moving the handle.
bool utf16_ahead(filehandle fh) {
    qlong at = 0, count = 2;
    unsigned char head[2] = {0, 0};
    if (sysfile_getpos_64(fh, &at) != QERR_NONE)
        return false;
    sysfile_read(fh, &count, head);
    sysfile_setpos_64(fh, SYSFILE_FROMSTART, at);
    return count == 2 && ((head[0] == 0xFE && head[1] == 0xFF) || (head[0] == 0xFF && head[1] == 0xFE));
}

qerr replace_contents(handle h, const char *text, qlong size) {
    if (sysmem_resizehandle(h, size) != QERR_NONE)
        return QERR_GENERIC;
    if (size > 0)
        std::memcpy(*h, text, size_t(size));
    return QERR_NONE;
}

// The text in `h` as UTF-8 without a byte-order mark, its breaks then
// converted by `lb` when it has any to convert.
qerr to_utf8(handle h, LineBreaks lb) {
    static const char kMark[] = "\xEF\xBB\xBF";
    qlong size = sysmem_handlesize(h);
    symbol *encoding = charset_whichencoding(*h, size, nullptr);
    if (encoding == gensym("binary"))
        return QERR_GENERIC;
    std::string text;
    if (encoding == gensym("utf-8") && !lb.size) {
        // The common case, done in place.
        if (!starts_with(*h, size, kMark, 3))
            return QERR_NONE;
        std::memmove(*h, *h + 3, size_t(size - 3));
        return sysmem_resizehandle(h, size - 3) == QERR_NONE ? qerr(QERR_NONE) : qerr(QERR_GENERIC);
    }
    if (encoding == gensym("utf-8")) {
        text.assign(*h, size_t(size));
    } else {
        char *converted = nullptr;
        qlong count = 0;
        t_charset_converter *c = charset_converter_new(encoding, gensym("utf-8"));
        const qerr err = c ? charset_converter_convert(c, *h, size, &converted, &count) : qerr(QERR_GENERIC);
        charset_converter_free(c);
        if (err != QERR_NONE)
            return QERR_GENERIC;
        text.assign(converted, size_t(count));
        sysmem_freeptr(converted);
    }
    const size_t skip = starts_with(text.data(), qlong(text.size()), kMark, 3) ? 3 : 0;
    if (!lb.size)
        return replace_contents(h, text.data() + skip, qlong(text.size() - skip));
    std::string converted((text.size() - skip) * size_t(lb.size), '\0');
    const size_t n = linebreaks_convert(lb, text.data() + skip, text.size() - skip, converted.data());
    return replace_contents(h, converted.data(), qlong(n));
}

qerr read_text(filehandle fh, handle h, qlong limit, qlong flags) {
    const qlong terminator = flags & SYSFILE_TEXT_TERMINATE ? 1 : 0;
    LineBreaks after = linebreaks_for(0);
    qlong size = 0;
    if (!(flags & SYSFILE_TEXT_KEEP_ENCODING) && utf16_ahead(fh)) {
        after = linebreaks_for(flags);
        flags &= ~kBreakFlags;
    }
    const qlong was_locked = sysmem_lockhandle(h, 0);
    qerr err = read_bytes(fh, h, limit, flags, &size);
    if (err == QERR_NONE && !(flags & SYSFILE_TEXT_KEEP_ENCODING))
        err = to_utf8(h, after);
    if (err == QERR_NONE && terminator && !terminate(h, sysmem_handlesize(h)))
        err = QERR_GENERIC;
    if (was_locked)
        sysmem_lockhandle(h, 1);
    return err;
}

} // namespace

qerr sysfile_readtextfile_low(filehandle fh, handle h, qlong limit, qlong flags) {
    if (!fh || !h)
        return QERR_GENERIC;
    qlong size = 0;
    qerr err = read_bytes(fh, h, limit, flags, &size);
    if (err == QERR_NONE && (flags & SYSFILE_TEXT_TERMINATE)) {
        const qlong was_locked = sysmem_lockhandle(h, 0);
        if (!terminate(h, size))
            err = QERR_GENERIC;
        if (was_locked)
            sysmem_lockhandle(h, 1);
    }
    return err;
}

} // namespace qor

using namespace qor;

extern "C" {

qerr sysfile_readtextfile(filehandle fh, handle h, qlong limit, qlong flags) {
    if (!fh || !h)
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&] { return read_text(fh, h, limit, flags); });
}

} // extern "C"
