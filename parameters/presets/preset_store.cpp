/*
** parameters/presets/preset_store.cpp
** Storing a slot: the states of the objects on the leftmost outlet, or of
** every taking part box of the patcher, gathered through the calling
** thread's collecting buffer.
*/
#include "parameters/presets/preset_collect.h"
#include "parameters/presets/preset_record.h"

#include "patcher/naming/patcher_naming.h"

#include "qor/atom.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace qor {

void preset_convertbinbuf(binbuf *b, qlong *count, atom **atoms) {
    *count = 0;
    *atoms = nullptr;
    const qlong total = b ? binbuf_countatoms(b) : 0;
    if (total <= 0)
        return;
    // Every message gains one length atom and loses its end: never more
    // atoms than the buffer holds plus one.
    auto *out = static_cast<atom *>(sysmem_newptr((total + 1) * qlong(sizeof(atom))));
    if (!out)
        return;
    qlong n = 0, head = 0, type = 0, offset = 0;
    atom a;
    for (;;) {
        const bool end = binbuf_getatom(b, &type, &offset, &a) != 0;
        if (end || a.a_type == ATOM_SEMI) {
            if (n > head) {
                atom_setlong(out + head, n - head);
                head = n;
            }
            if (end)
                break;
            continue;
        }
        if (n == head)
            n++; // the length atom, filled when the message ends
        out[n++] = a;
    }
    if (n == 0) {
        sysmem_freeptr(out);
        return;
    }
    *count = n;
    *atoms = out;
}

namespace {

// Runs the object's "preset" into the buffer and keeps what it handed
// over. A store begun inside it puts back this one when it ends.
void collect_into(PresetSlot *slot, binbuf *mine, void (*ask)(void *), void *arg) {
    binbuf_clear(mine);
    binbuf *outer = preset_set_collecting(mine);
    ask(arg);
    preset_set_collecting(outer);
    qlong count = 0;
    atom *atoms = nullptr;
    preset_convertbinbuf(mine, &count, &atoms);
    if (count > 0)
        preset_slot_appenddata(slot, count, atoms);
    sysmem_freeptr(atoms);
}

struct PatcherStore {
    PresetBox *x;
    PresetSlot *slot;
    binbuf *buffer; // one for the walk, emptied before each object
    outlet *exclude; // null unless the third outlet is connected
};

qlong store_box(void *arg, object *box) {
    auto *store = static_cast<PatcherStore *>(arg);
    if (!box || object_classname(box) == gensym("newobj"))
        return 0;
    object *o = jbox_get_object(box);
    if (!o || o == &store->x->b.b_ob || jpatcher_is_patcher(o) || !zgetfn(o, gensym("preset")))
        return 0;
    if (store->exclude && outlet_connected(store->exclude, o))
        return 0;
    collect_into(
        store->slot, store->buffer, [](void *target) { object_method(target, gensym("preset")); }, o);
    return 0;
}

void store_from_outlet(PresetBox *x, PresetSlot *slot) {
    binbuf *mine = binbuf_new();
    if (!mine)
        return;
    collect_into(
        slot, mine,
        [](void *out) { outlet_anything_exact(static_cast<outlet *>(out), gensym("preset"), 0, nullptr); },
        outlet_nth(x, 0));
    freeobject(mine);
}

void store_from_patcher(PresetBox *x, PresetSlot *slot) {
    object *p = jbox_get_patcher(&x->b.b_ob);
    if (!p)
        return;
    binbuf *mine = binbuf_new();
    if (!mine)
        return;
    outlet *third = static_cast<outlet *>(outlet_nth(x, 2));
    PatcherStore store{x, slot, mine, third && outlet_get(third) ? third : nullptr};
    jpatcher_iterate(p, store_box, &store, 4, nullptr);
    freeobject(mine);
}

bool outlet_is_connected(PresetBox *x, qlong n) {
    outlet *o = outlet_nth(x, n);
    return o && outlet_get(o);
}

} // namespace

void preset_store(PresetBox *x, qlong n) {
    if (n > preset_slot_max || n < 0 || x->busy)
        return;
    if (n == 0) {
        if (x->current == 0)
            x->current = 1;
        n = x->current;
    }
    preset_expandto(x, n);
    PresetSlot *slot = preset_slot(x, n);
    if (!slot)
        return;
    preset_slot_clear(slot);
    if (preset_storage_ensure(x, x->storagename)) {
        atom a;
        atom_setlong(&a, n);
        object_method_typed(x->storage, gensym("store"), 1, &a, nullptr);
    } else if (outlet_is_connected(x, 0)) {
        store_from_outlet(x, slot);
    } else {
        store_from_patcher(x, slot);
    }
    slot->stored = 1;
    preset_redraw(x);
}

} // namespace qor
