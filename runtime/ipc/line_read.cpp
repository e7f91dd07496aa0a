/*
** runtime/ipc/line_read.cpp
** Reading a line from a byte source one byte at a time, so nothing after
** the line's end is taken from it.
*/
#include "runtime/ipc/ipc_internal.h"
#include "qor/sysmem.h"

namespace qor {

qerr line_read(const std::function<int(char &)> &next, char **text, qlong *length) {
    *text = nullptr;
    *length = 0;
    qlong size = 256, used = 0;
    auto *buf = static_cast<char *>(sysmem_newptr(size));
    if (!buf)
        return QERR_GENERIC;
    qerr result = QERR_GENERIC;
    for (;;) {
        char c = 0;
        const int got = next(c);
        if (got < 0)
            break;
        if (got == 0)
            continue;
        if (c == '\n' || c == '\0') {
            result = QERR_NONE;
            break;
        }
        if (c == '\r')
            continue;
        if (used + 1 == size) {
            auto *bigger = static_cast<char *>(sysmem_resizeptr(buf, size * 2));
            if (!bigger)
                break;
            buf = bigger;
            size *= 2;
        }
        buf[used++] = c;
    }
    buf[used] = '\0';
    *text = buf;
    *length = used;
    return result;
}

} // namespace qor
