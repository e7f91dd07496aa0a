/*
** midiaudio/sequencing/seq_text.cpp
** Reading and writing "seq"'s text sequence format. Reading takes any
** number of byte atoms a message and requires the closing semicolon.
*/
#include "midiaudio/sequencing/seq_text.h"

#include "core/messaging/dispatch.h"

#include "qor/atom.h"

namespace qor::midi {

bool seq_text_read(binbuf *b, t_jmidifile *into) {
    qlong ti = 0, vo = 0;
    atom a;
    while (binbuf_getatom(b, &ti, &vo, &a) == 0) {
        if (a.a_type == ATOM_SEMI)
            continue;
        if (a.a_type != ATOM_LONG)
            return false;
        t_midifile_byte byte{double(a.a_w.w_long), 0};
        bool closed = false;
        while (binbuf_getatom(b, &ti, &vo, &a) == 0) {
            if (a.a_type == ATOM_SEMI) {
                closed = true;
                break;
            }
            if (a.a_type != ATOM_LONG)
                break;
            byte.byte = static_cast<unsigned char>(a.a_w.w_long);
            jmidifile_addbyte(into, &byte);
        }
        if (!closed)
            return false;
    }
    return true;
}

std::string seq_text_write(t_jmidifile *from) {
    std::string text;
    const qlong count = jmidifile_getnumevents(from);
    for (qlong i = 0; i < count; i++) {
        t_midifile_event e;
        if (jmidifile_getevent(from, i, &e) != 0 || e.count <= 0 || e.bytes[0] == 0xFF)
            continue;
        // Times edited past a long's range saturate rather than wrap.
        text += std::to_string(static_cast<long long>(truncate_float(e.time)));
        for (qlong k = 0; k < e.count; k++)
            text += " " + std::to_string(int(e.bytes[k]));
        text += ";\n";
    }
    return text;
}

} // namespace qor::midi
