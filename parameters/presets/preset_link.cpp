/*
** parameters/presets/preset_link.cpp
** The link to a parameter storage box named by "pattrstorage": while it
** lives, the preset box hands every slot operation to its object and shows
** the slots the object reports as used.
*/
#include "parameters/presets/preset_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/scripting.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdint>

namespace qor {

namespace {

// Ties the preset box to a named storage box and keeps three fields in step: the attached box, its
// object and the name. jpreset_pattrstorage_ensure is the gate other slot code calls before each
// operation; it reuses the link, makes it anew or reports that the local slots apply. Attaching
// marks the slots the storage object lists as used, and detaching empties them. Notices from the
// storage rebuild the link when its slots change and drop the pointers when it is freed.
symbol *empty() { return gensym(""); }

object *own_patcher(PresetBox *x) {
    void *p = nullptr;
    object_obex_lookup(x, gensym("#P"), &p);
    return static_cast<object *>(p);
}

object *storage_box(PresetBox *x, symbol *name) {
    object *p = own_patcher(x);
    return p && name && name != empty() ? jpatcher_resolvebox(p, name, nullptr) : nullptr;
}

// Grows the local list as far as the highest used slot and sets only the stored flag: an answer of
// 2 and 7 gives at least seven slots, with 2 and 7 marked. Numbers outside 1 to preset_slot_max
// are skipped before they can grow the list. The array is freed here whatever the answer was.
void mark_used_slots(PresetBox *x) {
    qlong count = 0;
    atom *used = nullptr;
    const auto answer = reinterpret_cast<intptr_t>(
        object_method(x->storage, gensym("usedslotlist"), &count, &used));
    if (answer == 0 && used) {
        for (qlong i = 0; i < count; i++) {
            const qlong k = atom_getlong(used + i);
            if (k <= 0 || k > preset_slot_max)
                continue;
            jpreset_expandto(x, k);
            if (PresetSlot *slot = preset_slot(x, k))
                slot->stored = 1;
        }
    }
    sysmem_freeptr(used);
}

} // namespace

void jpreset_pattrstorage_psto(void *owner, symbol *, short argc, atom *argv) {
    auto *x = static_cast<PresetBox *>(owner);
    symbol *name = argc > 0 && argv[0].a_type == ATOM_SYM ? argv[0].a_w.w_sym : empty();
    if (name == empty()) {
        jpreset_pattrstorage_detach(x);
    } else if (own_patcher(x)) {
        // Attaching does not release an earlier link, so that goes first. If the new name then
        // finds no box, the preset box stays unlinked with an empty name.
        jpreset_pattrstorage_detach(x);
        jpreset_pattrstorage_attach(x, name);
    }
    object_notify(x, gensym("attr_modified"), object_attr_get(x, gensym("pattrstorage")));
    preset_redraw(x);
}

// Answers -1 and changes no field when the name finds no box. The object has to be in x->storage
// before the used slots are asked for.
qlong jpreset_pattrstorage_attach(PresetBox *x, symbol *name) {
    object *box = storage_box(x, name);
    if (!box)
        return -1;
    object_attach_byptr_register(x, box, gensym("box"));
    x->storagebox = box;
    x->storagename = name;
    x->storage = jbox_get_object(box);
    if (x->storage)
        mark_used_slots(x);
    return 0;
}

void jpreset_pattrstorage_detach(PresetBox *x) {
    // The attached box itself, never one looked up again: while the
    // patcher frees its boxes a name may still lead to a freed one.
    if (x->storagebox)
        object_detach_byptr(x, x->storagebox);
    // These fields are emptied before the clear because jpreset_doclear asks for the link again:
    // with the old name still set, it would send "delete" to the storage and wipe its slots
    // instead of the local marks.
    x->storagebox = nullptr;
    x->storagename = empty();
    x->storage = nullptr;
    jpreset_clear(x, -1);
}

bool jpreset_pattrstorage_ensure(PresetBox *x, symbol *name) {
    if (!name || name == empty()) {
        // Nothing was linked: the local slots stay as they are.
        if (x->storage)
            jpreset_pattrstorage_detach(x);
        return false;
    }
    // The same name without an object, as after a "free" notice, falls through to a new attach and
    // keeps the local marks; a different name detaches first.
    if (name == x->storagename && x->storage)
        return true;
    if (name != x->storagename)
        jpreset_pattrstorage_detach(x);
    return jpreset_pattrstorage_attach(x, name) == 0;
}

void *jpreset_notify(PresetBox *x, symbol *s, symbol *msg, void *sender, void *data) {
    const bool from_storage =
        sender && sender != x && (sender == x->storagebox || (x->storage && sender == x->storage));
    if (from_storage && msg == gensym("slot_modified")) {
        // The name is saved first because detaching resets it. Clearing and marking anew also
        // drops the marks of slots the storage no longer uses.
        symbol *name = x->storagename;
        jpreset_pattrstorage_detach(x);
        jpreset_pattrstorage_attach(x, name);
        return nullptr;
    }
    if (from_storage && msg == gensym("free")) {
        object_detach_byptr(x, sender);
        // The name stays, so a later jpreset_pattrstorage_ensure can link again once a box answers
        // to it.
        x->storage = nullptr;
        x->storagebox = nullptr;
        return nullptr;
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

symbol *preset_storage_slotname(PresetBox *x, qlong n) {
    if (!jpreset_pattrstorage_ensure(x, x->storagename))
        return nullptr;
    auto *name = static_cast<symbol *>(
        object_method(x->storage, gensym("slotname_get"), reinterpret_cast<void *>(n)));
    return name && name != empty() ? name : nullptr;
}

} // namespace qor
