// Any text read as "seq"'s text sequence format: reading ends or fails on
// a message without its semicolon, never elsewhere; every event read
// writes back as text that reads again to the same events.
#include "midiaudio/sequencing/seq_text.h"
#include "qor/binbuf.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

t_jmidifile *new_sequence() {
    auto *x = static_cast<t_jmidifile *>(object_new(gensym("nobox"), gensym("jmidifile")));
    if (!x)
        std::abort();
    return x;
}

void read_text(const std::string &text, t_jmidifile *into) {
    binbuf *b = binbuf_new();
    handle h = sysmem_newhandle(qlong(text.size()));
    if (!b || !h)
        std::abort();
    if (!text.empty())
        std::memcpy(*h, text.data(), text.size());
    binbuf_text(b, h, qlong(text.size()));
    qor::midi::seq_text_read(b, into);
    sysmem_freehandle(h);
    freeobject(b);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    jmidifile_initclass();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    t_jmidifile *first = new_sequence();
    read_text(std::string(reinterpret_cast<const char *>(data), size), first);
    const std::string written = qor::midi::seq_text_write(first);
    t_jmidifile *again = new_sequence();
    read_text(written, again);
    if (qor::midi::seq_text_write(again) != written)
        std::abort();
    object_free(again);
    object_free(first);
    return 0;
}
