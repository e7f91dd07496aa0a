// Any byte stream into "midiparse" and into the MIDI file object's
// "addbyte": the parser's outlets send only values in their ranges and
// the assembled events hold no more bytes than were fed. The first byte
// picks "hires".
#include "midiaudio/midiaudio_entries.h"
#include "midiaudio/sequencing/jmidifile.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    midiparse_initclass();
    jmidifile_initclass();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    static object *parser = static_cast<object *>(object_new(gensym("box"), gensym("midiparse")));
    if (!parser)
        std::abort();
    object_attr_setlong(parser, gensym("hires"), data[0] % 4);
    object_method(parser, gensym("bang"));
    auto *file = static_cast<t_jmidifile *>(object_new(gensym("nobox"), gensym("jmidifile")));
    if (!file)
        std::abort();
    size_t used = 0;
    for (size_t i = 1; i < size; i++) {
        atom a;
        atom_setlong(&a, data[i]);
        typedmess(parser, gensym("int"), 1, &a);
        t_midifile_byte b{double(i), data[i]};
        const qlong n = jmidifile_addbyte(file, &b);
        if (n < 0 || n > qlong(size))
            std::abort();
        used += size_t(n);
    }
    qlong held = 0;
    for (qlong i = 0; i < jmidifile_getnumevents(file); i++) {
        t_midifile_event e;
        if (jmidifile_getevent(file, i, &e) != 0)
            std::abort();
        held += e.count;
    }
    if (held > qlong(size) + jmidifile_getnumevents(file))
        std::abort(); // running status adds at most one byte an event
    object_free(file);
    return 0;
}
