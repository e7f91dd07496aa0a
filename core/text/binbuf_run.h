/*
** core/text/binbuf_run.h
** Reading a message buffer's atoms a run at a time, for callers that read
** many atoms on from where they stopped: the reads of binbuf_getatom,
** without a call and its checks for each atom. Also what an insert keeps
** of an atom, for callers that take messages as a buffer would give them
** back without writing them into one.
*/
#pragma once

#include "core/text/binbuf_internal.h"

#include "qor/atom.h"

namespace qor {

// Hands fn each atom from the type index and value offset on, and leaves
// both past the last atom handed. Stops where binbuf_getatom would fail:
// at the end, or at a value word beyond the bytes in use. fn must not
// change the buffer.
template <class Fn> void binbuf_read_run(binbuf *b, qlong &type, qlong &offset, Fn &&fn) {
    if (!b || !b->b_storage || type < 0 || offset < 0)
        return;
    const char *p = *b->b_storage;
    for (; type < b->b_count; ++type) {
        const int kind = static_cast<unsigned char>(p[type]);
        if (kind == 0)
            return;
        atom a{};
        a.a_type = static_cast<int16_t>(kind);
        if (binbuf_type_has_value(kind)) {
            const qlong at = b->b_typearea + offset;
            if (at + 8 > b->b_used)
                return;
            a.a_w = binbuf_load_word(p + at);
            offset += 8;
        }
        fn(static_cast<const atom &>(a));
    }
}

// What a buffer keeps of one atom binbuf_insert is given, as a read gives
// it back: "#n" symbols retyped, no value word for a separator. False,
// after the insert's report, for a type a buffer cannot hold: the insert
// leaves it out.
inline bool binbuf_kept_atom(atom given, atom &kept) {
    atom_retype_pound(&given);
    if (!binbuf_type_storable(given.a_type)) {
        binbuf_report_unstorable(given.a_type);
        return false;
    }
    kept = atom{};
    kept.a_type = given.a_type;
    if (binbuf_type_has_value(given.a_type))
        kept.a_w = given.a_w;
    return true;
}

} // namespace qor
