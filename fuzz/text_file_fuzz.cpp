// Text files of any bytes read through a file handle with every flag:
// each answer is 0 or -1, never a crash. A text that was read has no CR
// left when its breaks were made line feeds, ends in the one zero byte
// asked for, and, with its encoding converted, is UTF-8; writing it back
// and reading it again changes nothing.
#include "qor/charset.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The text read from memory holding the bytes, from `skip` on.
qerr read(const std::string &bytes, qlong skip, qlong limit, qlong flags, std::string *text) {
    handle source = sysmem_newhandle(qlong(bytes.size()));
    if (!bytes.empty())
        std::memcpy(*source, bytes.data(), bytes.size());
    filehandle fh = nullptr;
    sysfile_openhandle(source, SYSFILE_HANDOVER, &fh);
    sysfile_setpos(fh, SYSFILE_FROMSTART, skip);
    handle h = sysmem_newhandle(0);
    const qerr err = sysfile_readtextfile(fh, h, limit, flags);
    if (err != 0 && err != -1)
        std::abort();
    text->assign(*h, size_t(sysmem_handlesize(h)));
    sysmem_freehandle(h);
    sysfile_close(fh);
    return err;
}

std::string write(const std::string &text, qlong flags) {
    handle h = sysmem_newhandle(qlong(text.size()));
    if (!text.empty())
        std::memcpy(*h, text.data(), text.size());
    handle out = sysmem_newhandle(0);
    filehandle fh = nullptr;
    sysfile_openhandle(out, SYSFILE_WRITABLE | SYSFILE_GROWABLE, &fh);
    if (sysfile_writetextfile(fh, h, flags) != 0)
        std::abort();
    sysfile_close(fh); // trims the memory to what was written
    std::string written(*out, size_t(sysmem_handlesize(out)));
    sysmem_freehandle(out);
    sysmem_freehandle(h);
    return written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    // First byte: break flag and the other bits; second: where to start.
    static const qlong kBreaks[] = {0, 1, 2, 4, 8, 3, 6, 12};
    const qlong flags = kBreaks[data[0] & 7] | (data[0] & 8 ? SYSFILE_TEXT_KEEP_ENCODING : 0) |
                        (data[0] & 16 ? SYSFILE_TEXT_TERMINATE : 0);
    const qlong limit = data[0] & 32 ? data[1] % 7 : 0;
    const std::string bytes(reinterpret_cast<const char *>(data + 2), size - 2);
    const qlong skip = (data[1] >> 4) % 3;
    std::string text;
    if (read(bytes, skip, limit, flags, &text) != 0)
        return 0;
    std::string body = text;
    if (flags & SYSFILE_TEXT_TERMINATE) {
        if (body.empty() || body.back() != 0)
            std::abort();
        body.pop_back();
    }
    if ((flags & 1) && body.find('\r') != std::string::npos)
        std::abort();
    if (!(flags & SYSFILE_TEXT_KEEP_ENCODING)) {
        // Zero bytes a file held pass through; the text between them is UTF-8.
        for (size_t start = 0; start <= body.size();) {
            size_t end = body.find('\0', start);
            if (end == std::string::npos)
                end = body.size();
            if (!charset_isvalidutf8(body.data() + start, qlong(end - start), nullptr))
                std::abort();
            start = end + 1;
        }
    }
    // Text with line feeds survives a write and a read as it was.
    if ((flags & 1) && !(flags & SYSFILE_TEXT_KEEP_ENCODING) && body.find('\0') == std::string::npos &&
        body.compare(0, 3, "\xEF\xBB\xBF") != 0) {
        std::string again;
        const std::string written = write(body, 1);
        if (read(written, 0, 0, 1, &again) != 0 || again != body)
            std::abort();
    }
    return 0;
}
