/*
** parameters/presets/vpreset.cpp
** Old documents' slot data: the carrier that gathers "append" lines, and
** their conversion into state messages once the patcher's boxes exist.
*/
#include "parameters/presets/vpreset.h"
#include "parameters/presets/preset_record.h"

#include "core/classes/class_record.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <mutex>
#include <new>
#include <vector>

namespace {

using qor::PresetSlot;
using qor::PresetSlots;

struct VPreset {
    object ob;
    PresetSlots *slots;
};

qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *carrier_symbol() { return gensym("#X"); }

// "append" slot byte atoms…: the slot's records so far, added to.
void vpreset_append(VPreset *x, symbol *, qlong argc, atom *argv) {
    if (argc < 2 || argv[0].a_type != ATOM_LONG)
        return;
    const qlong n = argv[0].a_w.w_long;
    if (n < 1 || n > qor::preset_slot_max) {
        object_error(&x->ob, "preset: slot %lld out of range", static_cast<long long>(n));
        return;
    }
    qor::preset_slots_expandto(x->slots, n);
    PresetSlot *slot = (*x->slots)[size_t(n - 1)].get();
    slot->stored = 1;
    slot->oldformat = char(atom_getlong(argv + 1));
    if (atomarray_getsize(slot->data) < 2)
        atomarray_setatoms(slot->data, argc - 2, argv + 2);
    else
        atomarray_appendatoms(slot->data, argc - 2, argv + 2);
}

void vpreset_free(VPreset *x) {
    if (carrier_symbol()->thing == &x->ob)
        carrier_symbol()->thing = nullptr;
    delete x->slots;
}

void make_class() {
    qorclass *c = class_new("vpreset", nullptr, qor::as_method(vpreset_free), sizeof(VPreset),
                            nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(vpreset_append), "append", ATOM_GIMME, 0);
    g_class = c;
}

bool ends_record(const atom &a) {
    return a.a_type == ATOM_SEMI || (a.a_type == ATOM_SYM && a.a_w.w_sym == gensym(";"));
}

object *object_at(object *patcher, const atom &position) {
    object *box = patcher ? jpatcher_getnthobject(patcher, position.a_w.w_long) : nullptr;
    if (box && object_classname(box) == gensym("newobj"))
        return jbox_get_object(box);
    return box;
}

// One record (position, three dropped atoms, the message) as a state
// message; false for a record too short to hold a message.
bool convert_record(object *patcher, const atom *record, qlong count, std::vector<atom> &out) {
    if (count < 5 || record[0].a_type != ATOM_LONG)
        return false;
    object *o = object_at(patcher, record[0]);
    atom head[3];
    atom_setlong(head, count - 1);
    atom_setobj(head + 1, o);
    atom_setsym(head + 2, o ? object_classname(o) : gensym("<invalid>"));
    out.insert(out.end(), head, head + 3);
    out.insert(out.end(), record + 4, record + count);
    return true;
}

void convert_slot(object *patcher, PresetSlot *slot) {
    qlong count = 0;
    atom *atoms = nullptr;
    if (atomarray_getatoms(slot->data, &count, &atoms) != QERR_NONE || count <= 0)
        return;
    std::vector<atom> out;
    qlong start = 0;
    for (qlong i = 0; i < count; i++) {
        if (!ends_record(atoms[i]))
            continue;
        // Damaged records end the slot: what follows cannot be trusted
        // to be where the positions say.
        if (!convert_record(patcher, atoms + start, i - start, out))
            break;
        start = i + 1;
    }
    if (!out.empty())
        qor::preset_slot_setdata(slot, qlong(out.size()), out.data());
}

} // namespace

extern "C" void *vpreset_new(symbol *, qlong, atom *) {
    std::call_once(g_once, make_class);
    if (!g_class)
        return nullptr;
    auto *x = static_cast<VPreset *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->slots = new (std::nothrow) PresetSlots;
    if (!x->slots) {
        object_free(x);
        return nullptr;
    }
    carrier_symbol()->thing = &x->ob;
    return x;
}

namespace qor {

PresetSlots *vpreset_takeover() {
    object *carrier = carrier_symbol()->thing;
    if (!carrier || !g_class || !qor::object_isvalid(carrier) || object_classname(carrier) != gensym("vpreset"))
        return nullptr;
    auto *x = reinterpret_cast<VPreset *>(carrier);
    PresetSlots *slots = x->slots;
    x->slots = nullptr;
    object_free(carrier);
    carrier_symbol()->thing = nullptr;
    return slots;
}

void preset_convert_old(PresetBox *x) {
    if (!x->slots)
        return;
    object *patcher = jbox_get_patcher(&x->b.b_ob);
    for (auto &slot : *x->slots)
        if (slot->stored)
            convert_slot(patcher, slot.get());
}

} // namespace qor
