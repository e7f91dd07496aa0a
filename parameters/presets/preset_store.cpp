/*
** parameters/presets/preset_store.cpp
** Storing a slot: the states of the objects on the leftmost outlet, or of
** every taking part box of the patcher, gathered through the calling
** thread's collecting buffer.
*/
#include "core/objects/object_serial.h"
#include "parameters/presets/preset_collect.h"
#include "parameters/presets/preset_record.h"

#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_boxlist.h"

#include "qor/atom.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace qor {

void jpreset_convertbinbuf(binbuf *b, std::vector<atom> &out) {
    if (!b || binbuf_countatoms(b) <= 0)
        return;
    size_t head = out.size();
    qlong type = 0, offset = 0;
    atom a;
    for (;;) {
        const bool end = binbuf_getatom(b, &type, &offset, &a) != 0;
        if (end || a.a_type == ATOM_SEMI) {
            if (out.size() > head) {
                atom_setlong(&out[head], qlong(out.size() - head));
                head = out.size();
            }
            if (end)
                return;
            continue;
        }
        if (out.size() == head)
            out.emplace_back(); // the length atom, filled when the message ends
        out.push_back(a);
    }
}

namespace {

// Runs the object's "preset" into the buffer and adds what it handed over
// to the slot's messages. A store begun inside it puts back this one when
// it ends.
// The serials are taken here, while the objects that just answered are
// sure to live: one asked later in the same store may free them.
void collect_into(std::vector<atom> &out, std::vector<uint64_t> &serials, binbuf *mine,
                  void (*ask)(void *), void *arg) {
    binbuf_clear(mine);
    binbuf *outer = preset_set_collecting(mine);
    ask(arg);
    preset_set_collecting(outer);
    const size_t before = out.size();
    jpreset_convertbinbuf(mine, out);
    const atom *added = out.data() + before;
    preset_walk(qlong(out.size() - before), added, [&](qlong at, qlong) {
        const atom &held = added[at + 1];
        serials.push_back(held.a_type == ATOM_OBJ ? object_serial(held.a_w.w_obj) : 0);
        return true;
    });
}

struct PatcherStore {
    PresetBox *x;
    std::vector<atom> &out;
    std::vector<uint64_t> &serials;
    binbuf *buffer; // one for the walk, emptied before each object
    outlet *exclude; // null unless the third outlet is connected
};

// Called for every box of the patcher: names are looked up once, and the
// held object read from the box record rather than through its attribute.
void store_box(void *arg, object *box) {
    static symbol *const s_newobj = gensym("newobj");
    static symbol *const s_patcher = gensym("jpatcher");
    static symbol *const s_preset = gensym("preset");
    auto *store = static_cast<PatcherStore *>(arg);
    if (!box || object_classname(box) == s_newobj)
        return;
    object *o = reinterpret_cast<jbox *>(box)->b_object;
    if (!o || o == &store->x->b.b_ob || object_classname(o) == s_patcher || !zgetfn(o, s_preset))
        return;
    if (store->exclude && outlet_connected(store->exclude, o))
        return;
    collect_into(
        store->out, store->serials, store->buffer, [](void *target) { object_method(target, s_preset); }, o);
}

void store_from_outlet(PresetBox *x, std::vector<atom> &out, std::vector<uint64_t> &serials) {
    binbuf *mine = binbuf_new();
    if (!mine)
        return;
    collect_into(
        out, serials, mine,
        [](void *out) { outlet_anything_exact(static_cast<outlet *>(out), gensym("preset"), 0, nullptr); },
        outlet_nth(x, 0));
    freeobject(mine);
}

// The patcher's boxes in their order: the copy kept from the last store
// while the list has not changed, else a new one.
const std::vector<object *> *patcher_boxes(PresetBox *x, object *p) {
    if (!x->boxlist && !(x->boxlist = new (std::nothrow) PresetBoxList))
        return nullptr;
    PresetBoxList &list = *x->boxlist;
    const qlong edits = jpatcher_boxlist_edits(p);
    if (list.patcher == p && list.edits == edits && edits >= 0)
        return &list.boxes;
    qlong count = 0;
    atom *boxes = nullptr;
    list.boxes.clear();
    list.patcher = nullptr;
    if (jpatcher_getboxes(p, &count, &boxes) != 0)
        return nullptr;
    try {
        list.boxes.reserve(size_t(count));
        for (qlong i = 0; i < count; i++)
            list.boxes.push_back(static_cast<object *>(atom_getobj(boxes + i)));
        list.patcher = p;
        list.edits = edits;
    } catch (const std::bad_alloc &) {
        list.boxes.clear();
    }
    sysmem_freeptr(boxes);
    return &list.boxes;
}

void store_from_patcher(PresetBox *x, std::vector<atom> &out, std::vector<uint64_t> &serials) {
    object *p = jbox_get_patcher(&x->b.b_ob);
    if (!p)
        return;
    const std::vector<object *> *list = p ? patcher_boxes(x, p) : nullptr;
    binbuf *mine = list ? binbuf_new() : nullptr;
    if (!mine)
        return;
    outlet *third = static_cast<outlet *>(outlet_nth(x, 2));
    PatcherStore store{x, out, serials, mine, third && outlet_get(third) ? third : nullptr};
    // A copy walked in the list's order, without entering subpatchers: a
    // "preset" method may change the list it walks. The boxes a few steps
    // ahead are fetched while this one is asked.
    size_t count = list->size();
    object *const *boxes = list->data();
    qlong edits = jpatcher_boxlist_edits(p);
    constexpr size_t ahead = 8;
    size_t i = 0;
    while (i < count) {
        if (i + ahead < count)
            __builtin_prefetch(boxes[i + ahead]);
        object *asked = boxes[i];
        store_box(&store, asked);
        i++;
        if (jpatcher_boxlist_edits(p) == edits)
            continue;
        // The object asked added or freed boxes: the rest of the copy may
        // name freed ones. The walk goes on in a fresh copy, after the box
        // just asked (found by address only: it may be gone too, and then
        // the walk goes on where it stood).
        edits = jpatcher_boxlist_edits(p);
        list = patcher_boxes(x, p);
        if (!list)
            break;
        const size_t at = i - 1;
        count = list->size();
        boxes = list->data();
        i = std::min(at, count);
        for (size_t j = 0; j < count; j++)
            if (boxes[j] == asked) {
                i = j + 1;
                break;
            }
    }
    freeobject(mine);
}

bool outlet_is_connected(PresetBox *x, qlong n) {
    outlet *o = outlet_nth(x, n);
    return o && outlet_get(o);
}

} // namespace

void jpreset_store(PresetBox *x, qlong n) {
    if (n > preset_slot_max || n < 0 || x->busy)
        return;
    if (n == 0) {
        if (x->current == 0)
            x->current = 1;
        n = x->current;
    }
    jpreset_expandto(x, n);
    PresetSlot *slot = preset_slot(x, n);
    if (!slot)
        return;
    preset_slot_clear(slot);
    if (jpreset_pattrstorage_ensure(x, x->storagename)) {
        atom a;
        atom_setlong(&a, n);
        object_method_typed(x->storage, gensym("store"), 1, &a, nullptr);
    } else {
        // Gathered whole, then kept at once: the slot's atoms grow once.
        std::vector<atom> out;
        std::vector<uint64_t> serials;
        if (outlet_is_connected(x, 0))
            store_from_outlet(x, out, serials);
        else
            store_from_patcher(x, out, serials);
        if (!out.empty())
            preset_slot_setdata(slot, qlong(out.size()), out.data(), std::move(serials));
    }
    slot->stored = 1;
    preset_redraw(x);
}

} // namespace qor
