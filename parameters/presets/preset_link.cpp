/*
** parameters/presets/preset_link.cpp
** The link to a parameter storage box named by "pattrstorage": while it
** lives, the preset box hands every slot operation to its object and shows
** the slots the object reports as used.
*/
#include "parameters/presets/preset_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/defer.h"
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
            preset_expandto(x, k);
            if (PresetSlot *slot = preset_slot(x, k))
                slot->stored = 1;
        }
    }
    sysmem_freeptr(used);
}

void storage_deferred(void *owner, symbol *, short argc, atom *argv) {
    auto *x = static_cast<PresetBox *>(owner);
    symbol *name = argc > 0 && argv[0].a_type == ATOM_SYM ? argv[0].a_w.w_sym : empty();
    if (name == empty()) {
        preset_storage_detach(x);
    } else if (own_patcher(x)) {
        preset_storage_detach(x);
        preset_storage_attach(x, name);
    }
    object_notify(x, gensym("attr_modified"), object_attr_get(x, gensym("pattrstorage")));
    preset_redraw(x);
}

} // namespace

qlong preset_storage_attach(PresetBox *x, symbol *name) {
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

void preset_storage_detach(PresetBox *x) {
    // The attached box itself, never one looked up again: while the
    // patcher frees its boxes a name may still lead to a freed one.
    if (x->storagebox)
        object_detach_byptr(x, x->storagebox);
    x->storagebox = nullptr;
    x->storagename = empty();
    x->storage = nullptr;
    preset_clear(x, -1);
}

bool preset_storage_ensure(PresetBox *x, symbol *name) {
    if (!name || name == empty()) {
        // Nothing was linked: the local slots stay as they are.
        if (x->storage)
            preset_storage_detach(x);
        return false;
    }
    if (name == x->storagename && x->storage)
        return true;
    if (name != x->storagename)
        preset_storage_detach(x);
    return preset_storage_attach(x, name) == 0;
}

void preset_storage_defer(PresetBox *x, qlong argc, atom *argv) {
    defer_low(x, storage_deferred, gensym("pattrstorage"), short(argc > 0 ? 1 : 0), argv);
}

bool preset_storage_notify(PresetBox *x, symbol *msg, void *sender) {
    const bool from_storage = sender && (sender == x->storagebox || (x->storage && sender == x->storage));
    if (!from_storage)
        return false;
    if (msg == gensym("slot_modified")) {
        symbol *name = x->storagename;
        preset_storage_detach(x);
        preset_storage_attach(x, name);
        return true;
    }
    if (msg == gensym("free")) {
        object_detach_byptr(x, sender);
        x->storage = nullptr;
        x->storagebox = nullptr;
        return true;
    }
    return false;
}

symbol *preset_storage_slotname(PresetBox *x, qlong n) {
    if (!preset_storage_ensure(x, x->storagename))
        return nullptr;
    auto *name = static_cast<symbol *>(
        object_method(x->storage, gensym("slotname_get"), reinterpret_cast<void *>(n)));
    return name && name != empty() ? name : nullptr;
}

} // namespace qor
