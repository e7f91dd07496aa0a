/*
** dataview/inspector/fifo.cpp
** The recent-items list over a linked list that holds its items by
** reference, so that pushing one out or clearing never frees it.
*/
#include "dataview/inspector/fifo.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

// Keeps a bounded list of pointers by inserting at index 0 and chucking from the end, so index
// order is age order. fifo_add enforces the capacity, and fifo_add_unique falls back on it for
// items not yet listed. Clearing replaces the inner list instead of emptying it in place.
// g_fifo_class stays null until the class is registered, and so tells fifo_initclass that its work
// is done.
qorclass *g_fifo_class = nullptr;

linklist *new_items() {
    linklist *items = linklist_new();
    if (items)
        linklist_flags(items, LINKLIST_REFERENCE);
    return items;
}

qlong size_of(fifo *x) { return x && x->items ? linklist_getsize(x->items) : 0; }

} // namespace

void fifo_initclass() {
    if (g_fifo_class)
        return;
    qorclass *c = class_new("fifo", qor::as_method(fifo_new),
                            qor::as_method(fifo_free), sizeof(fifo), nullptr, ATOM_LONG,
                            0);
    class_register(gensym("nobox"), c);
    g_fifo_class = c;
}

fifo *fifo_new(qlong capacity) {
    fifo_initclass();
    auto *x = static_cast<fifo *>(object_alloc(g_fifo_class));
    if (!x)
        return nullptr;
    x->items = new_items();
    x->capacity = capacity;
    x->holdsreferences = 1;
    return x;
}

void fifo_free(fifo *x) {
    if (!x)
        return;
    fifo_clear(x);
    if (x->items)
        object_free(x->items);
    x->items = nullptr;
}

qlong fifo_getitemcount(fifo *x) { return size_of(x); }

void *fifo_add(fifo *x, void *item) {
    if (!x || !x->items)
        return nullptr;
    // With capacity 3 and the list C B A, adding D gives D C B A: n is 4, so A at index 3 is
    // chucked and returned. With capacity 0 the new item itself comes straight back.
    linklist_insertindex(x->items, item, 0);
    const qlong n = linklist_getsize(x->items);
    if (n <= x->capacity)
        return nullptr;
    void *oldest = linklist_getindex(x->items, n - 1);
    linklist_chuckindex(x->items, n - 1);
    return oldest;
}

void *fifo_add_unique(fifo *x, void *item) {
    if (!x || !x->items)
        return nullptr;
    // The index is negative for an item not in the list. Only that case reaches fifo_add, so only
    // a new item can push another out.
    const qlong at = linklist_objptr2index(x->items, item);
    if (at == 0)
        return nullptr;
    if (at > 0) {
        // Taking the item out before putting it back keeps it from being listed twice, and the
        // size ends unchanged, so the capacity needs no check.
        linklist_chuckindex(x->items, at);
        linklist_insertindex(x->items, item, 0);
        return nullptr;
    }
    return fifo_add(x, item);
}

void fifo_deleteindex(fifo *x, qlong index) {
    if (x && x->items && index >= 0 && index < size_of(x))
        linklist_chuckindex(x->items, index);
}

void fifo_clear(fifo *x) {
    if (!x || !x->items)
        return;
    // The old list goes without its items: they are chucked, not freed.
    while (linklist_getsize(x->items) > 0)
        linklist_chuckindex(x->items, 0);
    object_free(x->items);
    // This may be null when no list can be made; the other functions test x->items for that
    // reason. fifo_free runs through here too and then frees the fresh list.
    x->items = new_items();
}

qlong fifo_contains(fifo *x, void *item) {
    return x && x->items && linklist_objptr2index(x->items, item) >= 0;
}

void fifo_getall_newestfirst(fifo *x, qlong *count, void ***items) {
    if (!count || !items)
        return;
    const qlong n = size_of(x);
    *count = n;
    *items = n ? static_cast<void **>(sysmem_newptr(qlong(n * sizeof(void *)))) : nullptr;
    // An empty list and a failed allocation look the same to the caller: count 0 and a null block.
    if (!*items) {
        *count = 0;
        return;
    }
    for (qlong i = 0; i < n; i++)
        (*items)[i] = linklist_getindex(x->items, i);
}

void fifo_symbols_toatoms_newestfirst(fifo *x, qlong *count, atom **atoms) {
    const qlong n = size_of(x);
    if (!count || !atoms || n == 0)
        return;
    auto *out = static_cast<atom *>(sysmem_newptr(qlong(n * sizeof(atom))));
    if (!out)
        return;
    for (qlong i = 0; i < n; i++)
        atom_setsym(out + i, static_cast<symbol *>(linklist_getindex(x->items, i)));
    *count = n;
    *atoms = out;
}

void fifo_symbols_fromatoms(fifo *x, qlong count, atom *atoms, qlong flags) {
    if (!x || !atoms || count <= 0)
        return;
    const bool reversed = flags & FIFO_FROMATOMS_REVERSED;
    for (qlong k = 0; k < count; k++) {
        // Each add goes to the front, so the atoms are walked from last to first: A B C is added
        // as C, B, A and reads A B C. With capacity 2, adding A pushes C out, so the first atoms
        // survive.
        atom *a = atoms + (reversed ? k : count - 1 - k);
        if (atom_gettype(a) != ATOM_SYM)
            continue;
        if (flags & FIFO_FROMATOMS_UNIQUE)
            fifo_add_unique(x, atom_getsym(a));
        else
            fifo_add(x, atom_getsym(a));
    }
}
