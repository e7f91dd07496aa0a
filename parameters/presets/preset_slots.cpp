/*
** parameters/presets/preset_slots.cpp
** The slot list of a preset box: its slots, their states and their data
** with the serials of the objects it names.
*/
#include "parameters/presets/preset_record.h"

#include "core/objects/object_serial.h"

#include "qor/atom.h"
#include "qor/jbox.h"
#include "qor/object.h"

#include <utility>

namespace qor {

PresetSlot::PresetSlot() : data(atomarray_new(0, nullptr)) {}

PresetSlot::~PresetSlot() {
    if (data)
        object_free(data);
}

PresetSlot *preset_slot(PresetBox *x, qlong n) {
    if (!x->slots || n < 1 || n > qlong(x->slots->size()))
        return nullptr;
    return (*x->slots)[size_t(n - 1)].get();
}

void preset_slots_expandto(PresetSlots *slots, qlong n) {
    if (!slots || n > preset_slot_max)
        return;
    while (qlong(slots->size()) < n)
        slots->push_back(std::make_unique<PresetSlot>());
}

void jpreset_expandto(PresetBox *x, qlong n) { preset_slots_expandto(x->slots, n); }

qlong jpreset_getstate(PresetBox *x, qlong n) {
    const PresetSlot *slot = preset_slot(x, n);
    const bool holds = slot && slot->stored;
    if (n == x->pressed && (holds || x->storepending))
        return 0;
    if (holds && n == x->current)
        return 1;
    return holds ? 2 : 3;
}

namespace {

// Adds the serials of the objects the messages name, in message order; 0
// where a message names no object (a box id, null) or one without one.
void note_serials(PresetSlot *slot, qlong count, const atom *atoms) {
    preset_walk(count, atoms, [&](qlong at, qlong) {
        const atom &held = atoms[at + 1];
        slot->serials.push_back(held.a_type == ATOM_OBJ ? object_serial(held.a_w.w_obj) : 0);
        return true;
    });
}

} // namespace

void preset_slot_setdata(PresetSlot *slot, qlong count, const atom *atoms) {
    if (!slot->data)
        return;
    atomarray_setatoms(slot->data, count, atoms);
    slot->serials.clear();
    slot->checked = 0;
    note_serials(slot, count, atoms);
}

void preset_slot_setdata(PresetSlot *slot, qlong count, const atom *atoms,
                         std::vector<uint64_t> &&serials) {
    if (!slot->data)
        return;
    atomarray_setatoms(slot->data, count, atoms);
    slot->serials = std::move(serials);
    slot->checked = 0;
}

void preset_slot_clear(PresetSlot *slot) {
    if (slot->data)
        atomarray_clear(slot->data);
    slot->serials.clear();
    slot->checked = 0;
    slot->stored = 0;
}

void preset_slot_check(PresetSlot *slot) {
    if (slot->checked != object_serial_generation())
        slot->checked = object_serials_prune(slot->serials.data(), slot->serials.size());
}

object *preset_slot_object(PresetSlot *slot, size_t index, object *held) {
    if (!held || index >= slot->serials.size())
        return nullptr;
    const uint64_t serial = slot->serials[index];
    if (!serial)
        return nullptr;
    // Something was freed since the check (perhaps by a message this walk
    // sent): this one is asked about alone.
    if (slot->checked != object_serial_generation())
        return object_byserial(serial) == held ? held : nullptr;
    return held;
}

void preset_redraw(PresetBox *x) { jbox_redraw(&x->b); }

} // namespace qor
