/*
** core/text/binbuf.cpp
** The message-buffer class and its storage: appending with the growth rule
** of the type area, deleting, reading atoms back by position, and the
** process-wide buffer error flag.
*/
#include "core/text/binbuf_internal.h"
#include "core/classes/class_record.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <atomic>
#include <mutex>

namespace qor {
namespace {

// A failed growth sets this flag, and a later insert that succeeds does not clear it. Code that
// polls it has to reset it through binbuf_set_error(false).
std::atomic<bool> g_binbuf_error{false};
std::atomic<int> g_last_format{kFormatText};
qorclass *g_binbuf_class = nullptr;
std::once_flag g_binbuf_class_once;

// Inserted atoms are taken in batches this size when they come from
// somewhere other than an atom array.
constexpr qlong kInsertBatch = 128;

// The storage has two areas: one type byte per atom from offset 0, ended by a zero byte, and from
// b_typearea on an 8-byte word for each atom whose type carries a value. Resizing may move the
// block, so this pointer has to be fetched again after each resize.
char *storage_of(binbuf *b) { return *b->b_storage; }

qlong value_bytes(const atom *atoms, qlong n) {
    qlong v = 0;
    for (qlong i = 0; i < n; ++i)
        if (binbuf_type_has_value(atoms[i].a_type))
            v += 8;
    return v;
}

// The smallest multiple of 8 strictly above the atoms, leaving room for
// the terminating zero byte.
qlong type_area_for(qlong atoms) { return (atoms / 8 + 1) * 8; }

// The error code is dropped, so the sender of the message gets null whether or not the atoms went
// in.
void *binbuf_set_method(binbuf *b, symbol *s, qlong argc, atom *argv) {
    binbuf_set(b, s, argc, argv);
    return nullptr;
}

void *binbuf_append_method(binbuf *b, symbol *s, qlong argc, atom *argv) {
    binbuf_append(b, s, argc, argv);
    return nullptr;
}

void make_binbuf_class() {
    qorclass *c =
        class_new("binbuf", nullptr, as_method(binbuf_free), sizeof(binbuf), nullptr, ATOM_CANT, 0);
    // call_once() does not run this again after a normal return, so a failure here leaves
    // g_binbuf_class null and each later binbuf_new() returns null.
    if (!c)
        return;
    c->c_headerkind = 1;
    class_addmethod(c, as_method(binbuf_set_method), "set", ATOM_GIMME, 0);
    class_addmethod(c, as_method(binbuf_append_method), "append", ATOM_GIMME, 0);
    class_register(gensym("nobox"), c);
    g_binbuf_class = c;
}

// Atoms of types a buffer cannot hold would break the type area (a zero
// type byte ends it); they are left out of the copy that goes in.
qlong storable_prefix(const atom *atoms, qlong n) {
    for (qlong i = 0; i < n; ++i)
        if (!binbuf_type_storable(atoms[i].a_type))
            return i;
    return n;
}

qerr insert_storable(binbuf *b, qlong n, const atom *atoms, bool grow, bool checksize);

// Splits the atoms into runs that can be stored and inserts each run separately. For long,
// unstorable, long it inserts one atom, reports and steps over the second, then inserts the third.
// If a later run fails, the earlier ones stay in the buffer.
qerr insert_filtered(binbuf *b, qlong n, const atom *atoms, bool grow, bool checksize) {
    qerr result = QERR_NONE;
    while (n > 0 && result == QERR_NONE) {
        qlong good = storable_prefix(atoms, n);
        if (good > 0)
            result = insert_storable(b, good, atoms, grow, checksize);
        if (good < n) {
            binbuf_report_unstorable(atoms[good].a_type);
            ++good;
        }
        atoms += good;
        n -= good;
    }
    return result;
}

qerr insert_storable(binbuf *b, qlong n, const atom *atoms, bool grow, bool checksize) {
    const qlong v = value_bytes(atoms, n);
    const qlong oldarea = b->b_typearea;
    // Seven atoms need 8 bytes and eight need 16, because the terminator must fit as well.
    qlong t = type_area_for(b->b_count + n);
    qlong shift = 0;
    if (t > oldarea) {
        // A growing buffer takes a further quarter, rounded down to a multiple of 8, so that
        // appends move the value words less often: 32 becomes 40, while 16 stays 16.
        if (grow)
            t += (t / 4) & ~qlong(7);
        shift = t - oldarea;
    } else {
        t = oldarea;
    }
    const qlong oldused = b->b_used;
    // Take seven longs in a type area of 8, so 64 bytes used. One more long makes the area 16, the
    // shift 8 and v 8, which gives 64 + 8 + 8 = 80.
    const qlong u = oldused + v + shift;
    // With checksize the resize is left out while the handle is still larger than needed. No field
    // of the buffer has changed yet, so a failed resize leaves its counts and contents as they
    // were.
    if (!checksize || u >= sysmem_handlesize(b->b_storage)) {
        if (sysmem_resizehandle(b->b_storage, u) != QERR_NONE) {
            warn("couldn't grow binbuf to %lld", static_cast<long long>(u));
            binbuf_set_error(true);
            return QERR_GENERIC;
        }
    }
    char *p = storage_of(b);
    // The value words move up before any type byte is written, since the enlarged type area covers
    // the place where they began. Old and new places can overlap, hence memmove.
    if (shift > 0 && oldused > oldarea)
        std::memmove(p + t, p + oldarea, size_t(oldused - oldarea));
    b->b_typearea = t;
    // The shifted old bytes end at u - v, and the new words follow in atom order. Readers pair
    // types with values by that order alone.
    char *value = p + (u - v);
    for (qlong i = 0; i < n; ++i) {
        p[b->b_count + i] = static_cast<char>(atoms[i].a_type & 0xFF);
        if (binbuf_type_has_value(atoms[i].a_type)) {
            binbuf_store_word(value, atoms[i].a_w);
            value += 8;
        }
    }
    b->b_count += n;
    b->b_used = u;
    p[b->b_count] = 0;
    return QERR_NONE;
}

} // namespace

void binbuf_report_unstorable(int type) { bug("binbuf: an atom of type %d can't be stored", type); }

bool binbuf_error() { return g_binbuf_error.load(std::memory_order_relaxed); }
void binbuf_set_error(bool on) { g_binbuf_error.store(on, std::memory_order_relaxed); }

int binbuf_last_format() { return g_last_format.load(std::memory_order_relaxed); }
void binbuf_set_last_format(int format) { g_last_format.store(format, std::memory_order_relaxed); }

} // namespace qor

using namespace qor;

extern "C" {

void c_binbuf(void) { std::call_once(g_binbuf_class_once, make_binbuf_class); }

binbuf *binbuf_new(void) {
    c_binbuf();
    // Null here means that the class could not be made.
    if (!g_binbuf_class)
        return nullptr;
    auto b = static_cast<binbuf *>(object_alloc(g_binbuf_class));
    if (!b)
        return nullptr;
    b->b_storage = sysmem_newhandle(kBinbufTypeAreaInitial);
    if (!b->b_storage) {
        freeobject(b);
        return nullptr;
    }
    (*b->b_storage)[0] = 0;
    b->b_typearea = kBinbufTypeAreaInitial;
    b->b_count = 0;
    b->b_used = kBinbufTypeAreaInitial;
    return b;
}

void binbuf_free(binbuf *b) {
    // Null storage is accepted because binbuf_new() also disposes of an object whose storage could
    // not be allocated. Only the storage is freed here, not the object.
    if (b && b->b_storage) {
        sysmem_freehandle(b->b_storage);
        b->b_storage = nullptr;
    }
}

void binbuf_clear(binbuf *b) {
    if (!b || !b->b_storage)
        return;
    b->b_typearea = kBinbufTypeAreaInitial;
    b->b_count = 0;
    b->b_used = kBinbufTypeAreaInitial;
    // Shrinking never fails to leave at least the old bytes in place.
    sysmem_resizehandle(b->b_storage, kBinbufTypeAreaInitial);
    (*b->b_storage)[0] = 0;
}

qlong binbuf_countatoms(binbuf *b) { return b ? b->b_count : 0; }

qerr binbuf_insq(binbuf *b, qlong n, const atom *atoms, qlong grow, qlong checksize) {
    // Having nothing to insert counts as success, but only for a buffer that has storage.
    if (!b || !b->b_storage || n <= 0 || !atoms)
        return b && b->b_storage ? QERR_NONE : QERR_GENERIC;
    return insert_filtered(b, n, atoms, grow != 0, checksize != 0);
}

void binbuf_insert(binbuf *b, symbol *, qlong argc, atom *argv) {
    if (!b || argc <= 0 || !argv)
        return;
    if (argc > BINBUF_MESSAGE_MAX) {
        warn("message too long");
        argc = BINBUF_MESSAGE_MAX;
    }
    // The atoms are retyped in place, so the caller's array is changed too.
    for (qlong i = 0; i < argc; ++i)
        atom_retype_pound(&argv[i]);
    if (binbuf_insq(b, argc, argv, 1, 0) != QERR_NONE)
        return;
    // Each message is closed by its own semicolon, which is left out if the message itself could
    // not be stored.
    atom semi{};
    semi.a_type = ATOM_SEMI;
    binbuf_insq(b, 1, &semi, 1, 0);
}

qerr binbuf_set(binbuf *b, symbol *, qlong argc, atom *argv) {
    if (!b)
        return QERR_GENERIC;
    if (argc < 0 || !argv)
        argc = 0;
    for (qlong i = 0; i < argc; ++i)
        atom_retype_edited(&argv[i]);
    // The buffer is emptied even when there are no atoms to put in, so setting with argc 0 clears
    // it and reports success.
    binbuf_clear(b);
    // Unlike binbuf_append(), this passes grow as 0, so the type area gets no extra quarter.
    return binbuf_insq(b, argc, argv, 0, 0);
}

qerr binbuf_append(binbuf *b, symbol *, qlong argc, atom *argv) {
    if (!b)
        return QERR_GENERIC;
    if (argc < 0 || !argv)
        argc = 0;
    for (qlong i = 0; i < argc; ++i)
        atom_retype_edited(&argv[i]);
    return binbuf_insq(b, argc, argv, 1, 0);
}

void binbuf_inshandle(binbuf *b, handle h, qlong n) {
    if (!b || !h || n <= 0)
        return;
    // Never read past the words the handle really holds.
    const qlong words = sysmem_handlesize(h) / qlong(sizeof(qlong));
    if (n > words)
        n = words;
    atom batch[kInsertBatch];
    // 300 words go in as batches of 128, 128 and 44. If a batch fails, those before it stay in the
    // buffer.
    for (qlong done = 0; done < n;) {
        qlong k = n - done < kInsertBatch ? n - done : kInsertBatch;
        for (qlong i = 0; i < k; ++i) {
            qlong value;
            // The handle is dereferenced for each word, so no pointer into it is kept across the
            // inserts.
            std::memcpy(&value, *h + (done + i) * qlong(sizeof(qlong)), sizeof value);
            batch[i].a_type = ATOM_LONG;
            batch[i].a_w.w_long = value;
        }
        if (binbuf_insq(b, k, batch, 1, 0) != QERR_NONE)
            return;
        done += k;
    }
}

// The type range counts atoms while the value range counts bytes from b_typearea. The caller must
// make both describe the same atoms; only their bounds are checked here.
void binbuf_delete(binbuf *b, qlong typefrom, qlong typeto, qlong valuefrom, qlong valueto) {
    if (!b || !b->b_storage)
        return;
    // Positions outside the buffer, or a range running backwards, delimit
    // nothing that can be removed.
    if (typefrom < 0 || typeto <= typefrom || typeto > b->b_count || valuefrom < 0 ||
        valueto < valuefrom || b->b_typearea + valueto > b->b_used)
        return;
    char *p = storage_of(b);
    const qlong removed = typeto - typefrom;
    // Rounded down to an even number: removing 3 atoms takes 2 bytes off the type area and leaves
    // one more spare byte in it.
    const qlong shrink = removed & ~qlong(1);
    const qlong valuebytes = valueto - valuefrom;
    // Type bytes after the range, terminator included, move down.
    std::memmove(p + typefrom, p + typeto, size_t(b->b_count + 1 - typeto));
    const qlong oldarea = b->b_typearea;
    const qlong newarea = oldarea - shrink;
    // Value words before the range move down by the shrink, those after it
    // by the shrink and the removed bytes.
    std::memmove(p + newarea, p + oldarea, size_t(valuefrom));
    // The three moves must run in this order, as each may overwrite the source of the one before.
    // With an area of 16, 2 atoms removed and the value range 8 to 24, the first 8 value bytes go
    // from 16 to 14 and the rest from 40 to 22.
    std::memmove(p + newarea + valuefrom, p + oldarea + valueto,
                 size_t(b->b_used - oldarea - valueto));
    b->b_typearea = newarea;
    b->b_count -= removed;
    qlong used = b->b_used - valuebytes - shrink;
    if (used < kBinbufTypeAreaInitial)
        used = kBinbufTypeAreaInitial;
    b->b_used = used;
    sysmem_resizehandle(b->b_storage, used);
    if (b->b_count == 0)
        (*b->b_storage)[0] = 0;
}

// The caller keeps two cursors, an atom index and a byte offset into the value words, and must
// pass them on together. From 0 and 0, an atom with a value leads to 1 and 8, and one without a
// value then leads to 2 and 8. On failure neither cursor moves, and `a` is zeroed.
qlong binbuf_getatom(binbuf *b, qlong *typeindex, qlong *valueoffset, atom *a) {
    if (a)
        *a = atom{};
    if (!b || !b->b_storage || !typeindex || !valueoffset)
        return 1;
    const qlong ti = *typeindex;
    if (ti < 0 || ti >= b->b_count)
        return 1;
    const char *p = *b->b_storage;
    const int type = static_cast<unsigned char>(p[ti]);
    if (type == 0)
        return 1;
    atom got{};
    got.a_type = static_cast<int16_t>(type);
    if (binbuf_type_has_value(type)) {
        const qlong at = b->b_typearea + *valueoffset;
        if (*valueoffset < 0 || at + 8 > b->b_used)
            return 1;
        got.a_w = binbuf_load_word(p + at);
        *valueoffset += 8;
    }
    *typeindex = ti + 1;
    if (a)
        *a = got;
    return 0;
}

qlong binbuf_getint32(binbuf *b, qlong *typeindex, qlong *valueoffset, int32_t *value) {
    atom a;
    // An atom of another type also gives 1, but the cursors have then moved past it, unlike at the
    // end of the buffer. The same holds for binbuf_getsemi().
    if (binbuf_getatom(b, typeindex, valueoffset, &a) != 0 || a.a_type != ATOM_LONG)
        return 1;
    if (value)
        *value = static_cast<int32_t>(a.a_w.w_long);
    return 0;
}

qlong binbuf_getsemi(binbuf *b, qlong *typeindex, qlong *valueoffset) {
    atom a;
    if (binbuf_getatom(b, typeindex, valueoffset, &a) != 0)
        return 1;
    return a.a_type == ATOM_SEMI ? 0 : 1;
}

} // extern "C"
