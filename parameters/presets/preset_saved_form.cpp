/*
** parameters/presets/preset_saved_form.cpp
** Slots as the patcher keeps them: "preset_data" (one dictionary a slot,
** objects named by their box ids) or "pattrstorage", and the conversion
** back to objects once the patcher's boxes exist.
*/
#include "parameters/presets/preset_record.h"

#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace qor {

namespace {

symbol *invalid() { return gensym("<invalid>"); }

// The id of the box that shows the object: its object box, or itself.
symbol *box_id(object *o) {
    void *box = nullptr;
    object_obex_lookup(o, gensym("#B"), &box);
    symbol *id = jbox_get_id(box ? static_cast<object *>(box) : o);
    return id && id != gensym("") ? id : invalid();
}

dictionary *slot_dictionary(PresetSlot *slot, qlong n) {
    qlong count = 0;
    atom *atoms = nullptr;
    if (atomarray_copyatoms(slot->data, &count, &atoms) != QERR_NONE || count <= 0) {
        sysmem_freeptr(atoms);
        return nullptr;
    }
    const qlong kept = jpreset_tosaveformat(slot, count, atoms);
    dictionary *d = kept > 0 ? dictionary_new() : nullptr;
    if (d) {
        dictionary_appendlong(d, gensym("number"), n);
        dictionary_appendatoms(d, gensym("data"), kept, atoms);
    }
    sysmem_freeptr(atoms);
    return d;
}

bool holds_state(const PresetSlot *slot) { return slot->stored && slot->data; }

// Box ids back to objects: an object box gives its object.
object *object_of_id(object *patcher, const atom &held) {
    if (!patcher || held.a_type != ATOM_SYM || held.a_w.w_sym == invalid())
        return nullptr;
    object *box = jpatcher_getboxfromid(patcher, held.a_w.w_sym);
    if (!box)
        return nullptr;
    return object_classname(box) == gensym("newobj") ? jbox_get_object(box) : box;
}

} // namespace

// Objects to box ids in place; answers the atoms that stay whole. A
// message running past the end (one starting at the last atom is one) is
// dropped with a note for whoever reads the log.
qlong jpreset_tosaveformat(PresetSlot *slot, qlong count, atom *atoms) {
    size_t index = 0;
    qlong kept = 0;
    preset_slot_check(slot);
    const bool whole = preset_walk(count, atoms, [&](qlong at, qlong length) {
        atom &held = atoms[at + 1];
        if (held.a_type == ATOM_OBJ) {
            object *o = preset_slot_object(slot, index, held.a_w.w_obj);
            atom_setsym(&held, o ? box_id(o) : invalid());
        } else if (held.a_type != ATOM_SYM) {
            atom_setsym(&held, invalid());
        }
        index++;
        kept = at + length;
        return true;
    });
    if (!whole)
        cpost("overwrite detected\n");
    return kept;
}

void jpreset_fromsaveformat(PresetBox *x, PresetSlot *slot) {
    qlong count = 0;
    atom *atoms = nullptr;
    if (atomarray_copyatoms(slot->data, &count, &atoms) != QERR_NONE || count <= 0) {
        sysmem_freeptr(atoms);
        return;
    }
    object *patcher = jbox_get_patcher(&x->b.b_ob);
    preset_walk(count, atoms, [&](qlong at, qlong) {
        atom &held = atoms[at + 1];
        if (held.a_type != ATOM_OBJ)
            atom_setobj(&held, object_of_id(patcher, held));
        return true;
    });
    preset_slot_setdata(slot, count, atoms);
    sysmem_freeptr(atoms);
}

void jpreset_reformat(PresetBox *x) {
    if (!x->slots)
        return;
    for (auto &slot : *x->slots)
        if (holds_state(slot.get()))
            jpreset_fromsaveformat(x, slot.get());
}

void jpreset_appendfromdictionary(PresetBox *x, dictionary *d) {
    qlong n = 0, count = 0;
    atom *atoms = nullptr;
    // Numbers from outside are trusted no further than a store would go.
    if (!d || dictionary_getlong(d, gensym("number"), &n) != QERR_NONE || n < 1 || n > preset_slot_max)
        return;
    if (dictionary_getatoms(d, gensym("data"), &count, &atoms) != QERR_NONE || count <= 0 || !atoms)
        return;
    jpreset_expandto(x, n);
    PresetSlot *slot = preset_slot(x, n);
    if (!slot)
        return;
    preset_slot_setdata(slot, count, atoms);
    slot->stored = 1;
    x->reformatpending = 1;
}

void jpreset_jsave(PresetBox *x, dictionary *d) {
    if (x->olddatapending || x->reformatpending)
        jpreset_loadbang(x);
    if (x->storagename && x->storagename != gensym("")) {
        dictionary_appendsym(d, gensym("pattrstorage"), x->storagename);
        return;
    }
    if (!x->slots)
        return;
    atomarray *list = nullptr;
    for (size_t i = 0; i < x->slots->size(); i++) {
        PresetSlot *slot = (*x->slots)[i].get();
        const qlong n = qlong(i) + 1;
        if (!holds_state(slot) || (x->selected && x->selected != n))
            continue;
        if (!list && !(list = atomarray_new(0, nullptr)))
            return;
        if (dictionary *entry = slot_dictionary(slot, n)) {
            atom a;
            atom_setobj(&a, entry);
            atomarray_appendatom(list, &a);
        }
    }
    if (!list)
        return;
    atomarray_flags(list, ATOMARRAY_OWNS_OBJECTS);
    dictionary_appendatomarray(d, gensym("preset_data"), &list->a_ob);
}

qerr jpreset_attr_setpresetdata(PresetBox *x, object *, qlong argc, atom *argv) {
    for (qlong i = 0; i < argc; i++)
        if (argv[i].a_type == ATOM_OBJ && object_classname(argv[i].a_w.w_obj) == gensym("dictionary"))
            jpreset_appendfromdictionary(x, static_cast<dictionary *>(static_cast<void *>(argv[i].a_w.w_obj)));
    if (argc > 0)
        preset_redraw(x);
    return QERR_NONE;
}

void jpreset_loadbang(PresetBox *x) {
    if (x->olddatapending) {
        x->olddatapending = 0;
        preset_convert_old(x);
    } else if (x->reformatpending) {
        x->reformatpending = 0;
        jpreset_reformat(x);
    }
}

} // namespace qor
