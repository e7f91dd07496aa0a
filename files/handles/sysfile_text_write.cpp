/*
** files/handles/sysfile_text_write.cpp
** Writing text files: the text of a memory handle with the line breaks
** asked for, the file then ended after it so that no older, longer
** contents survive.
*/
#include "files/handles/sysfile_internal.h"
#include "files/handles/sysfile_linebreaks.h"
#include "qor/sysmem.h"

namespace qor {
namespace {

constexpr size_t kChunk = 4096;

bool write_all(filehandle fh, const char *bytes, qlong n) {
    qlong count = n;
    return n == 0 || (sysfile_write(fh, &count, bytes) == QERR_NONE && count == n);
}

// Converted in steps through a stack buffer that holds each step's
// longest result.
bool write_converting(filehandle fh, const char *text, qlong n, LineBreaks lb) {
    char buffer[kChunk * 2];
    for (qlong at = 0; at < n;) {
        const qlong step = n - at < qlong(kChunk) ? n - at : qlong(kChunk);
        const size_t out = linebreaks_convert(lb, text + at, size_t(step), buffer);
        if (!write_all(fh, buffer, qlong(out)))
            return false;
        at += step;
    }
    return true;
}

qerr write_text(filehandle fh, handle h, qlong flags) {
    qlong n = sysmem_handlesize(h);
    if (n > 0 && (*h)[n - 1] == 0)
        --n; // a terminator is no part of the text
    const LineBreaks lb = linebreaks_for(flags);
    if (lb.size ? !write_converting(fh, *h, n, lb) : !write_all(fh, *h, n))
        return QERR_GENERIC;
    qlong end = 0;
    if (sysfile_getpos_64(fh, &end) != QERR_NONE || sysfile_seteof_64(fh, end) != QERR_NONE)
        return QERR_GENERIC;
    return QERR_NONE;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qerr sysfile_writetextfile(filehandle fh, handle h, qlong flags) {
    if (!fh || !h)
        return QERR_GENERIC;
    const qlong was_locked = sysmem_lockhandle(h, 1);
    const qerr err = write_text(fh, h, flags);
    if (!was_locked)
        sysmem_lockhandle(h, 0);
    return err;
}

} // extern "C"
