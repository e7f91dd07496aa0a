/*
** core/text/atombuf.cpp
** Atom buffers: counted atom arrays in one memory block that hold box
** text and message-box contents; making, editing, walking and saving them,
** and the "table" test of legacy documents.
*/
#include "core/text/binbuf_internal.h"
#include "qor/atom.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cstdio>

namespace qor {
namespace {

// A count of 0 gets the same size as a count of 1, so a_argv[0] lies inside the block even for an
// empty buffer.
qlong block_bytes(qlong count) {
    return qlong(offsetof(atombuf, a_argv)) + (count > 0 ? count : 1) * qlong(sizeof(atom));
}

bool is_symbol(const atom &a, const char *text) {
    return a.a_type == ATOM_SYM && a.a_w.w_sym && a.a_w.w_sym->name &&
           std::strcmp(a.a_w.w_sym->name, text) == 0;
}

atombuf *atombuf_alloc(qlong count) {
    if (count < 0)
        count = 0;
    // The limit is found by division because multiplying first could itself overflow. A count past
    // it gives null, just as a failed allocation does.
    if (count > (INT64_MAX - qlong(sizeof(atombuf))) / qlong(sizeof(atom)))
        return nullptr;
    auto ab = static_cast<atombuf *>(sysmem_newptr(block_bytes(count)));
    if (ab)
        ab->a_argc = count;
    return ab;
}

// A new buffer of `before` atoms, then the old ones, then `after`; the
// given atoms are re-typed, the old ones kept as they are.
void rebuild(atombuf **ab, qlong nbefore, const atom *before, qlong nafter, const atom *after) {
    if (!ab)
        return;
    // A null *ab counts as an empty buffer, so prepending or appending to it creates the first
    // one.
    const qlong old = *ab ? (*ab)->a_argc : 0;
    if (nbefore < 0 || !before)
        nbefore = 0;
    if (nafter < 0 || !after)
        nafter = 0;
    atombuf *made = atombuf_alloc(nbefore + old + nafter);
    if (!made)
        return; // the old buffer stays, unchanged
    atom *p = made->a_argv;
    atom_copy(nbefore, before, p);
    for (qlong i = 0; i < nbefore; ++i)
        atom_retype_edited(&p[i]);
    p += nbefore;
    if (old)
        atom_copy(old, (*ab)->a_argv, p);
    p += old;
    atom_copy(nafter, after, p);
    for (qlong i = 0; i < nafter; ++i)
        atom_retype_edited(&p[i]);
    // The old block goes last. Until here its atoms are still read, and `before` or `after` may
    // even point into it.
    atombuf_free(*ab);
    *ab = made;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

atombuf *atombuf_new(qlong argc, const atom *argv) {
    atombuf *ab = atombuf_alloc(argc);
    // A negative argc has become a_argc 0 by now, so the stored count is tested and not the
    // argument. With a null argv the buffer still reports argc atoms, but none of them is written
    // here.
    if (ab && argv && ab->a_argc > 0)
        atom_copy(ab->a_argc, argv, ab->a_argv);
    return ab;
}

qlong atombuf_count(atombuf *ab) { return ab ? ab->a_argc : 0; }

void atombuf_free(atombuf *ab) {
    if (ab)
        sysmem_freeptr(ab);
}

atombuf *atombuf_frombinbuf(binbuf *b, qlong typeindex, qlong valueoffset, qlong skip) {
    // `skip` only lowers the number of atoms wanted; where reading starts is set by typeindex and
    // valueoffset. With 10 atoms and a skip of 4 there is room for 6. A skip beyond the count goes
    // negative, which atombuf_alloc() turns into 0.
    qlong wanted = binbuf_countatoms(b) - (skip > 0 ? skip : 0);
    atombuf *ab = atombuf_alloc(wanted);
    if (!ab)
        return nullptr;
    qlong n = 0;
    while (n < ab->a_argc && binbuf_getatom(b, &typeindex, &valueoffset, &ab->a_argv[n]) == 0)
        ++n;
    // Reading can stop early, so the count is cut to the atoms really read and the unfilled slots
    // behind them stay out of reach.
    ab->a_argc = n;
    return ab;
}

void atombuf_set(atombuf *ab, qlong first, qlong n) {
    if (!ab)
        return;
    // Zero for both means the whole buffer; atombuf_replace() relies on this.
    if (first == 0 && n == 0)
        n = ab->a_argc;
    if (first < 0 || first >= ab->a_argc)
        return;
    // Comparing with what is left avoids the sum first + n, which could overflow. With 5 atoms,
    // first 3 and n 10, n becomes 2. A negative n passes through and the loop does nothing.
    if (n > ab->a_argc - first)
        n = ab->a_argc - first;
    for (qlong i = first; i < first + n; ++i)
        atom_retype_edited(&ab->a_argv[i]);
}

void atombuf_replace(atombuf **ab, symbol *, qlong argc, const atom *argv) {
    if (!ab)
        return;
    // The new buffer is complete before the old one is freed, so argv may point into the old one,
    // and a failed allocation leaves *ab as it was.
    atombuf *made = atombuf_new(argc, argv);
    if (!made)
        return;
    atombuf_set(made, 0, 0);
    atombuf_free(*ab);
    *ab = made;
}

void atombuf_prepend(atombuf **ab, symbol *, qlong n, const atom *atoms) {
    rebuild(ab, n, atoms, 0, nullptr);
}

void atombuf_append(atombuf **ab, symbol *, qlong n, const atom *atoms) {
    rebuild(ab, 0, nullptr, n, atoms);
}

qlong atombuf_next(atombuf *ab, qlong *index, atom *a) {
    // A result of 1 means there is no atom at this index, and neither *index nor *a is touched. A
    // null `a` just steps the index on.
    if (!ab || !index || *index < 0 || *index >= ab->a_argc)
        return 1;
    if (a)
        *a = ab->a_argv[*index];
    ++*index;
    return 0;
}

qlong atombuf_firstatom(atombuf *ab, atom *a) {
    qlong index = 0;
    return atombuf_next(ab, &index, a);
}

void atombuf_subst(atombuf *ab, const atom *a, qlong index) {
    if (ab && a && index >= 0 && index < ab->a_argc)
        ab->a_argv[index] = *a;
}

qlong atombuf_replacepoundargs(atombuf *ab, qlong argc, atom *argv) {
    return atombuf_replaceargs(ab, argc, argv, '#', 0);
}

qlong atombuf_replaceargs(atombuf *ab, qlong argc, atom *argv, char marker, qlong flags) {
    if (!ab)
        return 0;
    qlong changed = 0;
    // The loop runs on after the first change, as each atom may hold its own marker. Only the
    // lowest bit of flags is passed on.
    for (qlong i = 0; i < ab->a_argc; ++i)
        if (atom_replacearg(&ab->a_argv[i], argc, argv, marker, flags & 1, 0))
            changed = 1;
    return changed;
}

qlong atombuf_misc(atombuf *ab) {
    if (!ab || ab->a_argc <= 0)
        return 0;
    qlong bits = 0;
    const atom &first = ab->a_argv[0];
    if (is_symbol(first, "patcher") || is_symbol(first, "p"))
        bits |= 1;
    // Bit 2 reports a separator anywhere in the buffer, but a lone atom is not looked at. The
    // atoms p, comma, x give 1 | 2 = 3.
    if (ab->a_argc > 1) {
        for (qlong i = 0; i < ab->a_argc; ++i) {
            int t = ab->a_argv[i].a_type;
            if (t == ATOM_SEMI || t == ATOM_COMMA) {
                bits |= 2;
                break;
            }
        }
    }
    return bits;
}

void atombuf_save(atombuf *ab, atom *out, qlong limit) {
    if (!ab || !out)
        return;
    // `out` must have room for the smaller of the count and the limit. A negative limit writes
    // nothing.
    const qlong n = ab->a_argc < limit ? ab->a_argc : limit;
    const size_t size = ATOMTEXT_WRITE_MAX + 2;
    auto text = static_cast<char *>(sysmem_newptr(qlong(size)));
    if (!text)
        return;
    for (qlong i = 0; i < n; ++i) {
        const atom &a = ab->a_argv[i];
        switch (a.a_type) {
        case ATOM_LONG:
        case ATOM_FLOAT:
            out[i] = a;
            break;
        case ATOM_SYM:
            out[i] = a;
            // A nonzero result from slash() means that `text` holds the spelling to save;
            // otherwise the symbol copied above stays.
            if (a.a_w.w_sym && slash(text, a.a_w.w_sym->name))
                out[i].a_w.w_sym = gensym(text);
            break;
        case ATOM_SEMI:
            atom_setsym(&out[i], gensym(";"));
            break;
        case ATOM_COMMA:
            atom_setsym(&out[i], gensym(","));
            break;
        case ATOM_DOLLAR:
            // A w_long of 3 is saved as the symbol "$3".
            std::snprintf(text, size, "$%lld", static_cast<long long>(a.a_w.w_long));
            atom_setsym(&out[i], gensym(text));
            break;
        case ATOM_DOLLSYM: {
            const char *t = a.a_w.w_sym && a.a_w.w_sym->name ? a.a_w.w_sym->name : "";
            text[0] = '$';
            // The dollar sign takes the first byte, so the plain copy has one byte less to fill.
            if (!slash(text + 1, t))
                strncpy_zero(text + 1, t, qlong(size - 1));
            atom_setsym(&out[i], gensym(text));
            break;
        }
        // Atoms of other types leave their slot in `out` as the caller had it.
        default:
            break;
        }
    }
    sysmem_freeptr(text);
}

qerr atombuf_gethandle(qlong count, const atom *atoms, handle *h, qlong *n, symbol *sym) {
    if (count <= 0 || !atoms || atoms[0].a_type != ATOM_SYM || atoms[0].a_w.w_sym != sym)
        return 1;
    qlong longs = 0;
    // Only the unbroken run of longs after the leading symbol counts. For table 5 6 foo, `longs`
    // is 2, and as 1 + 2 is less than 4 the warning below is posted, yet the call still succeeds.
    while (1 + longs < count && atoms[1 + longs].a_type == ATOM_LONG)
        ++longs;
    handle made = sysmem_newhandle(longs * qlong(sizeof(qlong)));
    if (!made)
        return QERR_GENERIC;
    for (qlong i = 0; i < longs; ++i)
        std::memcpy(*made + i * qlong(sizeof(qlong)), &atoms[1 + i].a_w.w_long, sizeof(qlong));
    if (1 + longs < count)
        warn("extra baggage after %s", sym && sym->name ? sym->name : "");
    // The handle passes to the caller, who has to free it. With a null h it is freed here, which
    // leaves a way to ask for the count alone.
    if (h)
        *h = made;
    else
        sysmem_freehandle(made);
    if (n)
        *n = longs;
    return QERR_NONE;
}

} // extern "C"
