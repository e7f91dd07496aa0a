// Any text read as "seq"'s text sequence format: reading ends or fails on
// a message without its semicolon, never elsewhere; the well-formed
// events read (channel messages of their length, whole system exclusive,
// single real-time bytes) write back as text that reads again to the same
// events. A corrupt stream can leave pieces, such as a lone end of system
// exclusive, that no text reads back as they were.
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

bool well_formed(const t_midifile_event &e) {
    if (e.count <= 0 || !(e.bytes[0] & 0x80))
        return false;
    for (qlong i = 1; i < e.count - 1; i++)
        if (e.bytes[i] & 0x80)
            return false;
    const unsigned char status = e.bytes[0];
    const unsigned char last = e.bytes[e.count - 1];
    if (status == 0xF0)
        return e.count >= 2 && last == 0xF7;
    if (e.count > 1 && (last & 0x80))
        return false;
    if (status >= 0xF8)
        return e.count == 1;
    const unsigned kind = status & 0xF0;
    if (kind == 0xC0 || kind == 0xD0)
        return e.count == 2;
    return kind < 0xF0 && e.count == 3;
}

// The well-formed events as a sequence of their own.
t_jmidifile *well_formed_copy(t_jmidifile *from) {
    t_jmidifile *copy = new_sequence();
    for (qlong i = 0; i < jmidifile_getnumevents(from); i++) {
        t_midifile_event e;
        if (jmidifile_getevent(from, i, &e) != 0 || !well_formed(e))
            continue;
        for (qlong k = 0; k < e.count; k++) {
            t_midifile_byte b{e.time, e.bytes[k]};
            jmidifile_addbyte(copy, &b);
        }
    }
    return copy;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    jmidifile_initclass();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    t_jmidifile *read = new_sequence();
    read_text(std::string(reinterpret_cast<const char *>(data), size), read);
    t_jmidifile *first = well_formed_copy(read);
    object_free(read);
    const std::string written = qor::midi::seq_text_write(first);
    t_jmidifile *again = new_sequence();
    read_text(written, again);
    if (qor::midi::seq_text_write(again) != written)
        std::abort();
    object_free(again);
    object_free(first);
    return 0;
}
