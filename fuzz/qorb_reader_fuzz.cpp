// Feeds arbitrary bytes to the binary message-buffer reader, from memory:
// the records go into a buffer, which is written as text and read back,
// and the same bytes go through the fast loader's reading. Nothing is
// bound to a symbol here, so evaluation only posts.
#include "support/boot.h"
#include "core/text/binbuf_file.h"
#include "core/posting/post_sink.h"
#include "qor/binbuf.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

#include <cstdint>
#include <cstring>

// The lines a bad file posts are formatted as ever, then dropped: the
// fuzzer's own output stays readable.
static void discard_line(void *, int, object *, const char *) {}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    qor::post_setsink(discard_line, nullptr);
    return 0;
}

namespace {

handle handle_of(const uint8_t *data, size_t size) {
    handle h = sysmem_newhandle(qlong(size));
    if (h && size)
        std::memcpy(*h, data, size);
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    binbuf *b = binbuf_new();
    handle bytes = handle_of(data, size);
    if (!b || !bytes)
        return 0;
    toolfile *f = toolfile_fromhandle(bytes, qlong(size));
    if (f && bf_openfromtoolfile(f, 1) == 0) {
        qor::binbuf_read_records(b);
        bf_closeread();
    } else if (f) {
        freeobject(f);
    }
    sysmem_freehandle(bytes);

    handle text = sysmem_newhandle(0);
    qlong length = 0;
    if (text && binbuf_totext(b, text, &length) == 0) {
        binbuf *again = binbuf_new();
        if (again) {
            binbuf_text(again, text, length);
            freeobject(again);
        }
    }
    sysmem_freehandle(text);
    freeobject(b);

    // The fast loader reads the same bytes and evaluates them.
    bf_singlefast(handle_of(data, size), qlong(size), 0, nullptr);
    return 0;
}
