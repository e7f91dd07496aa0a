/*
** parameters/presets/preset_record.h
** The preset box's record and its slots, and the slot work the box's
** files share: store, recall, clear, the storage link, the saved form.
*/
#pragma once

#include "parameters/presets/preset_collect.h"

#include "qor/atomarray.h"
#include "qor/binbuf.h"
#include "qor/jbox.h"
#include "qor/types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qor {

constexpr qlong preset_slot_max = 2048;

// One numbered slot: its state messages, and beside each message the
// serial of the object it names, so that a freed object is known without
// reading it and an object made later at its address is not taken for it.
struct PresetSlot {
    char stored = 0;
    char oldformat = 0; // the second number of an old "append"; kept, unread
    atomarray *data = nullptr;
    std::vector<uint64_t> serials;
    // The serials' generation when they were last checked together: while
    // it stands, each serial left nonzero names its live object.
    uint64_t checked = 0;

    PresetSlot();
    ~PresetSlot();
    PresetSlot(const PresetSlot &) = delete;
    PresetSlot &operator=(const PresetSlot &) = delete;
};

using PresetSlots = std::vector<std::unique_ptr<PresetSlot>>;

// The patcher's boxes as a store last walked them, kept while the box
// list's edit count stands: a store over many boxes then reads no list.
struct PresetBoxList {
    std::vector<object *> boxes;
    object *patcher = nullptr;
    qlong edits = -1;
    // Beside each box: the serial of its held object as a store read it,
    // and the serials' generation just before. While the generation
    // stands no object with a serial was freed, so the same pointer is
    // still the same object: the serial is not read from it again.
    struct Known {
        object *held = nullptr;
        uint64_t serial = 0, generation = 0;
    };
    std::vector<Known> known;
};

struct PresetBox {
    jbox b;
    char busy;           // a recall is sending its messages
    char storepending;   // a shift-press waits for its release
    char olddatapending; // the slots hold old documents' records
    char reformatpending; // the slots hold box ids not yet resolved
    char embed;
    qlong current;
    qlong pressed;
    qlong hovered;
    qlong modifiers;
    qlong selected; // the slot a file write keeps, 0 all
    qlong bubblesize;
    int margin;
    int spacing;
    PresetSlots *slots;
    symbol *storagename;
    object *storage;
    object *storagebox; // the box attached to, until it goes
    symbol *filetypename;
    jrgba bgcolor, textcolor, stored1, active1, emptycolor;
    void *outlets[4]; // index 0 leftmost
    PresetBoxList *boxlist; // made by the first store over the patcher
};

// The slot (1-based), null beyond the list or for n < 1.
PresetSlot *preset_slot(PresetBox *x, qlong n);
// Grows the list to n slots (never beyond the highest slot number).
void preset_slots_expandto(PresetSlots *slots, qlong n);
void jpreset_expandto(PresetBox *x, qlong n);
// 0 pressed, 1 current, 2 stored, 3 empty.
qlong jpreset_getstate(PresetBox *x, qlong n);

// Each state message in turn: fn(position, length) answers false to stop.
// The walk stops at a message shorter than 4 atoms or running past the
// end; answers false when it stopped at such damage.
template <class Fn> bool preset_walk(qlong count, const atom *atoms, Fn fn) {
    qlong at = 0;
    while (at < count) {
        if (atoms[at].a_type != ATOM_LONG)
            return false;
        const qlong length = atoms[at].a_w.w_long;
        if (length < 4 || length > count - at)
            return false;
        if (!fn(at, length))
            return true;
        at += length;
    }
    return true;
}

// The slot's data replaced by the atoms, and the serials of the objects
// at position 1 noted beside them.
void preset_slot_setdata(PresetSlot *slot, qlong count, const atom *atoms);
// The same with the serials already taken, one a message in order.
void preset_slot_setdata(PresetSlot *slot, qlong count, const atom *atoms,
                         std::vector<uint64_t> &&serials);
void preset_slot_clear(PresetSlot *slot);
// Checks every serial of the slot under one lock, when anything was freed
// since the last check; a walk over the slot then asks no lock while
// nothing is freed meanwhile.
void preset_slot_check(PresetSlot *slot);
// The object the state message at `index` (its order in the slot) names,
// when it still lives; null else.
object *preset_slot_object(PresetSlot *slot, size_t index, object *held);

// The collected messages added to `out` as state messages.
void jpreset_convertbinbuf(binbuf *b, std::vector<atom> &out);
// The same for the messages from `at` on; `at` is left past the last, so
// that a buffer kept growing is converted a part at a time.
void jpreset_convertbinbuf(binbuf *b, BinbufCursor &at, std::vector<atom> &out);

void jpreset_store(PresetBox *x, qlong n);
void jpreset_execute(PresetBox *x, qlong n);
void jpreset_clear(PresetBox *x, qlong n);
void jpreset_doclear(PresetBox *x, qlong n);

// The storage link.
bool jpreset_pattrstorage_ensure(PresetBox *x, symbol *name);
qlong jpreset_pattrstorage_attach(PresetBox *x, symbol *name);
void jpreset_pattrstorage_detach(PresetBox *x);
// The deferred work of setting "pattrstorage": the link moved to the
// name the atoms give.
void jpreset_pattrstorage_psto(void *box, symbol *s, short argc, atom *argv);
// The box's notices: the link's own, else the box's.
void *jpreset_notify(PresetBox *x, symbol *s, symbol *msg, void *sender, void *data);
symbol *preset_storage_slotname(PresetBox *x, qlong n);

// The saved form.
void jpreset_jsave(PresetBox *x, dictionary *d);
// The setter of "preset_data": each slot dictionary added as a slot.
qerr jpreset_attr_setpresetdata(PresetBox *x, object *attr, qlong argc, atom *argv);
void jpreset_appendfromdictionary(PresetBox *x, dictionary *d);
// Objects to box ids in place, known by the slot's serials; answers how
// many atoms stay whole.
qlong jpreset_tosaveformat(PresetSlot *slot, qlong count, atom *atoms);
// Box ids back to objects of the patcher, and their serials noted.
void jpreset_fromsaveformat(PresetBox *x, PresetSlot *slot);
void jpreset_reformat(PresetBox *x);
void jpreset_loadbang(PresetBox *x);
void jpreset_read(PresetBox *x, symbol *s, qlong argc, atom *argv);
void jpreset_write(PresetBox *x, symbol *s, qlong argc, atom *argv);

// Old documents' slot data: the carrier bound to "#X" while it loads, and
// what a new box takes of it.
PresetSlots *vpreset_takeover();
void preset_convert_old(PresetBox *x);

void preset_redraw(PresetBox *x);

} // namespace qor
