/*
** parameters/presets/preset_recall.cpp
** Recalling and clearing slots. A recall sends each stored message back to
** its object when the object still lives and is still of the stored class.
*/
#include "parameters/presets/preset_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace qor {

namespace {

// Plays a slot's messages back to their objects and empties slots, either locally or through the
// linked storage. jpreset_execute chooses the route; for local data recall_local walks the
// messages and send_state delivers each one. The busy flag is up during that walk, and
// jpreset_execute and jpreset_clear return at once while it is.
bool class_matches(object *o, symbol *stored) {
    static symbol *const s_realclass = gensym("realclass");
    if (object_classname(o) == stored)
        return true;
    symbol *real = object_attr_getsym(o, s_realclass);
    return real && real == stored;
}

// A message is its length, object, class name, selector, then arguments, so "set 64" has length 5
// and passes 5 - 4 = 1 argument from position 4. preset_walk has already refused lengths under 4,
// which makes positions 1 to 3 readable.
void send_state(PresetSlot *slot, size_t index, atom *message, qlong length) {
    if (message[1].a_type != ATOM_OBJ || message[2].a_type != ATOM_SYM || message[3].a_type != ATOM_SYM)
        return;
    object *o = preset_slot_object(slot, index, message[1].a_w.w_obj);
    if (!o || !class_matches(o, message[2].a_w.w_sym))
        return;
    object_method_typed(o, message[3].a_w.w_sym, length - 4, message + 4, nullptr);
}

void recall_local(PresetBox *x, PresetSlot *slot) {
    qlong count = 0;
    atom *atoms = nullptr;
    if (atomarray_getatoms(slot->data, &count, &atoms) != QERR_NONE || count <= 1)
        return;
    // A receiving object may send a message back to this box; the flag stops a nested recall, or a
    // clear that would empty the slot being walked.
    x->busy = 1;
    preset_slot_check(slot);
    size_t index = 0;
    preset_walk(count, atoms, [&](qlong at, qlong length) {
        // The index advances for skipped messages too, since the serials are matched to messages
        // by order.
        send_state(slot, index++, atoms + at, length);
        return true;
    });
    x->busy = 0;
}

} // namespace

void jpreset_execute(PresetBox *x, qlong n) {
    // Pending slots still hold box ids or old records, so they are converted before anything is
    // sent.
    if (x->olddatapending || x->reformatpending)
        jpreset_loadbang(x);
    if (n <= 0 || x->busy)
        return;
    PresetSlot *slot = preset_slot(x, n);
    if (!slot || !slot->data)
        return;
    if (jpreset_pattrstorage_ensure(x, x->storagename)) {
        atom a;
        atom_setlong(&a, n);
        object_method_typed(x->storage, gensym("int"), 1, &a, nullptr);
    } else {
        recall_local(x, slot);
    }
    x->current = n;
    preset_redraw(x);
}

void jpreset_doclear(PresetBox *x, qlong n) {
    if (jpreset_pattrstorage_ensure(x, x->storagename)) {
        atom a;
        atom_setlong(&a, n);
        // A number above 0 deletes that slot; -1 goes out as "delete" without arguments.
        object_method_typed(x->storage, gensym("delete"), n > 0 ? 1 : 0, n > 0 ? &a : nullptr, nullptr);
    } else if (n == -1 && x->slots) {
        for (auto &slot : *x->slots)
            preset_slot_clear(slot.get());
    } else if (PresetSlot *slot = preset_slot(x, n)) {
        preset_slot_clear(slot);
    }
    preset_redraw(x);
}

void jpreset_clear(PresetBox *x, qlong n) {
    if (n < -1 || n > preset_slot_max || x->busy)
        return;
    // Zero means the current slot, or slot 1 when there is none.
    if (n == 0) {
        if (x->current == 0)
            x->current = 1;
        n = x->current;
    }
    jpreset_doclear(x, n);
    if (n == -1 || n == x->current)
        x->current = 0;
    preset_redraw(x);
}

} // namespace qor
