/*
** boxes/watchpoints/wiretap_readers.cpp
** What the window and the line's bubble read of a watchpoint, and the
** edits the window makes to it: each copies out or writes under the
** watchpoint's lock, beside a monitor on another thread.
*/
#include "boxes/watchpoints/wiretap.h"
#include "boxes/watchpoints/wiretap_internal.h"

#include "qor/atom.h"
#include "qor/object.h"
#include "qor/sysmem.h"

#include <cstring>
#include <mutex>
#include <iterator>

namespace {

// Lets the window and the line's bubble read and edit a watchpoint while its monitor may be
// writing to it. The functions turn the object into its record with rec, give up quietly when the
// record or its lock is null, and then hold the lock around the shared fields. Message text is
// formatted and the history window opened from copies after the lock is let go; only the
// recent-history text is built while it is held.
t_wiretap *rec(object *x) { return reinterpret_cast<t_wiretap *>(x); }

} // namespace

extern "C" {

void wiretap_lastmessage_text(object *wiretap, char *buffer, qlong size) {
    if (!buffer || size <= 0)
        return;
    buffer[0] = 0;
    t_wiretap *x = rec(wiretap);
    if (!x || !x->lock)
        return;
    // The atoms are copied under the lock and written out after it.
    atom local[64];
    atom *atoms = local;
    qlong n = 0;
    {
        std::lock_guard<std::mutex> hold(*x->lock);
        n = x->lastcount;
        // Up to 64 atoms fit on the stack; 65 need a block, sized under the lock so that the count
        // still matches the copy. If that fails, atoms is null and the buffer stays empty.
        if (n > qlong(std::size(local)))
            atoms = static_cast<atom *>(sysmem_newptr(n * qlong(sizeof(atom))));
        if (atoms && n)
            std::memcpy(atoms, x->lastatoms, size_t(n) * sizeof(atom));
    }
    if (atoms && n) {
        char *text = buffer;
        qlong room = size;
        atom_gettext(n, atoms, &room, &text, GETTEXT_NO_QUOTES);
    }
    if (atoms && atoms != local)
        sysmem_freeptr(atoms);
}

qlong wiretap_getcount(object *wiretap) {
    t_wiretap *x = rec(wiretap);
    if (!x || !x->lock)
        return 0;
    std::lock_guard<std::mutex> hold(*x->lock);
    return x->count;
}

void wiretap_resetcount(object *wiretap) {
    t_wiretap *x = rec(wiretap);
    if (!x || !x->lock)
        return;
    std::lock_guard<std::mutex> hold(*x->lock);
    x->count = 0;
}

qlong wiretap_getrecording(object *wiretap) {
    t_wiretap *x = rec(wiretap);
    if (!x || !x->lock)
        return 0;
    std::lock_guard<std::mutex> hold(*x->lock);
    return x->recording;
}

void wiretap_setrecording(object *wiretap, qlong on) {
    t_wiretap *x = rec(wiretap);
    if (!x || !x->lock)
        return;
    std::lock_guard<std::mutex> hold(*x->lock);
    x->recording = on ? 1 : 0;
}

qlong wiretap_historylength(object *wiretap) {
    t_wiretap *x = rec(wiretap);
    if (!x || !x->lock || !x->history)
        return 0;
    std::lock_guard<std::mutex> hold(*x->lock);
    return x->history->length;
}

void wiretap_clearhistory(object *wiretap) {
    t_wiretap *x = rec(wiretap);
    if (!x || !x->lock || !x->history)
        return;
    std::lock_guard<std::mutex> hold(*x->lock);
    // Emptying only resets the two indexes: the atoms stay in the block, and the next append
    // starts from slot 0.
    x->history->length = 0;
    x->history->start = 0;
}

void wiretap_historyrecent(object *wiretap, qlong n, qlong size, char *buffer) {
    t_wiretap *x = rec(wiretap);
    if (buffer && size > 0)
        buffer[0] = 0;
    if (!x || !x->lock)
        return;
    std::lock_guard<std::mutex> hold(*x->lock);
    history_textrecent(x->history, n, size, buffer);
}

void wiretap_openhistory(object *wiretap) {
    t_wiretap *x = rec(wiretap);
    if (!x || !x->lock || !x->history)
        return;
    // The window is made outside the lock, from a copy of the ring.
    t_history *copy = history_new(x->history->capacity);
    if (!copy)
        return;
    {
        std::lock_guard<std::mutex> hold(*x->lock);
        // All slots are copied, not just length of them, because the ring may wrap: with capacity
        // 2048 and start 2000, a full ring has its newest atom in slot 1999. Equal capacities keep
        // start valid in the copy.
        std::memcpy(copy->atoms, x->history->atoms, size_t(x->history->capacity) * sizeof(atom));
        copy->start = x->history->start;
        copy->length = x->history->length;
    }
    symbol *name = x->classname;
    history_open(copy, &name);
    object_free(copy);
}

} // extern "C"
