/*
** parameters/presets/preset_store.cpp
** Storing a slot: the states of the objects on the leftmost outlet, or of
** every taking part box of the patcher, gathered through the calling
** thread's collecting buffer.
*/
#include "core/classes/class_record.h"
#include "core/messaging/dispatch.h"
#include "core/objects/object_serial.h"
#include "core/text/binbuf_run.h"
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

void jpreset_convertbinbuf(binbuf *b, BinbufCursor &at, std::vector<atom> &out) {
    if (!b || binbuf_countatoms(b) <= at.type)
        return;
    StateMessageWriter writer(out);
    binbuf_read_run(b, at.type, at.offset, [&](const atom &a) {
        if (a.a_type == ATOM_SEMI)
            writer.end();
        else
            writer.add(a);
    });
    writer.end();
}

void jpreset_convertbinbuf(binbuf *b, std::vector<atom> &out) {
    BinbufCursor from;
    jpreset_convertbinbuf(b, from, out);
}

namespace {

// Runs the object's "preset" with the store's sink taking its answers,
// then takes what reached the sink's buffer instead, and notes the serial
// of each object the new messages name. The buffer is kept over a whole
// walk and read on from where the last answer's messages ended, as one
// message buffer taking every answer would be; a store begun inside puts
// back this one when it ends.
// The serials are taken here, while the objects that just answered are
// sure to live: one asked later in the same store may free them.
template <class SerialOf>
void collect_into(PresetSink &sink, std::vector<uint64_t> &serials, void (*ask)(void *), void *arg,
                  SerialOf serial_of) {
    std::vector<atom> &out = *sink.out;
    const size_t before = out.size();
    ask(arg);
    jpreset_convertbinbuf(sink.buffer, sink.read, out);
    const atom *added = out.data() + before;
    preset_walk(qlong(out.size() - before), added, [&](qlong at, qlong) {
        const atom &held = added[at + 1];
        serials.push_back(held.a_type == ATOM_OBJ ? serial_of(static_cast<object *>(held.a_w.w_obj)) : 0);
        return true;
    });
}

// A store's collecting from its start to its end: its buffer the
// collecting one and its sink the taking one, the outer ones put back.
class Collecting {
public:
    Collecting(binbuf *buffer, std::vector<atom> &out)
        : sink_{buffer, &out, {}}, outer_(preset_set_collecting(buffer)), outer_sink_(preset_set_sink(&sink_)) {}
    ~Collecting() {
        preset_set_sink(outer_sink_);
        preset_set_collecting(outer_);
    }
    Collecting(const Collecting &) = delete;
    Collecting &operator=(const Collecting &) = delete;
    PresetSink &sink() { return sink_; }

private:
    PresetSink sink_;
    binbuf *outer_;
    PresetSink *outer_sink_;
};

uint64_t serial_of_any(object *o) { return object_serial(o); }

// Whether objects answer "preset", looked up once a class in each walk: a
// lookup that misses takes a lock in the class's method table, and most
// boxes of a patcher are of a few classes, many of them not taking part.
// Objects that may carry methods of their own are asked each time.
class PresetAnswers {
public:
    bool of(object *o, symbol *s_preset) {
        if (receiver_kind(o) != Receiver::Class)
            return zgetfn(o, s_preset) != nullptr;
        const qorclass *c = object_classrecord(o);
        if (c->c_flags & CLASS_FLAG_OBJECT_METHODS)
            return zgetfn(o, s_preset) != nullptr;
        const size_t at = (reinterpret_cast<uintptr_t>(c) >> 4) % slots;
        if (classes[at] != c) {
            classes[at] = c;
            answers[at] = zgetfn(o, s_preset) != nullptr;
        }
        return answers[at];
    }

private:
    static constexpr size_t slots = 32;
    const qorclass *classes[slots] = {};
    bool answers[slots] = {};
};

struct PatcherStore {
    PresetBox *x;
    PresetSink &sink; // one for the walk
    std::vector<uint64_t> &serials;
    outlet *exclude; // null unless the third outlet is connected
    PresetAnswers answers;
    PresetBoxList::Known *known; // beside the walked copy's boxes
};

// The serial of a box's held object: the one noted beside the box while
// no serial was forgotten since, else read and noted.
uint64_t known_serial(PresetBoxList::Known &known, object *held) {
    const uint64_t generation = object_serial_generation();
    if (known.held == held && known.serial && known.generation == generation)
        return known.serial;
    known = {held, object_serial(held), generation};
    return known.serial;
}

// The class name, read here from the class record: the walk asks it of
// every box and its object.
symbol *class_name_of(object *o) {
    if (o->o_messlist && object_listmark(o) == CLASS_MESSLIST_MAGIC)
        if (symbol *name = object_classrecord(o)->c_sym)
            return name;
    return object_classname(o);
}

// Called for every box of the patcher: names are looked up once, and the
// held object read from the box record rather than through its attribute.
void store_box(void *arg, object *box, size_t index) {
    static symbol *const s_newobj = gensym("newobj");
    static symbol *const s_patcher = gensym("jpatcher");
    static symbol *const s_preset = gensym("preset");
    auto *store = static_cast<PatcherStore *>(arg);
    if (!box || class_name_of(box) == s_newobj)
        return;
    object *o = reinterpret_cast<jbox *>(box)->b_object;
    if (!o || o == &store->x->b.b_ob || class_name_of(o) == s_patcher || !store->answers.of(o, s_preset))
        return;
    if (store->exclude && outlet_connected(store->exclude, o))
        return;
    PresetBoxList::Known &known = store->known[index];
    collect_into(
        store->sink, store->serials, [](void *target) { object_method(target, s_preset); }, o,
        [&](object *held) { return held == o ? known_serial(known, held) : object_serial(held); });
}

void store_from_outlet(PresetBox *x, std::vector<atom> &out, std::vector<uint64_t> &serials) {
    binbuf *mine = binbuf_new();
    if (!mine)
        return;
    {
        Collecting collecting(mine, out);
        collect_into(
            collecting.sink(), serials,
            [](void *first) { outlet_anything_exact(static_cast<outlet *>(first), gensym("preset"), 0, nullptr); },
            outlet_nth(x, 0), serial_of_any);
    }
    freeobject(mine);
}

// The patcher's boxes in their order: the copy kept from the last store
// while the list has not changed, else a new one with nothing known yet
// beside its boxes.
PresetBoxList *patcher_boxes(PresetBox *x, object *p) {
    if (!x->boxlist && !(x->boxlist = new (std::nothrow) PresetBoxList))
        return nullptr;
    PresetBoxList &list = *x->boxlist;
    const qlong edits = jpatcher_boxlist_edits(p);
    if (list.patcher == p && list.edits == edits && edits >= 0)
        return &list;
    qlong count = 0;
    atom *boxes = nullptr;
    list.boxes.clear();
    list.known.clear();
    list.patcher = nullptr;
    if (jpatcher_getboxes(p, &count, &boxes) != 0)
        return nullptr;
    try {
        list.boxes.reserve(size_t(count));
        for (qlong i = 0; i < count; i++)
            list.boxes.push_back(static_cast<object *>(atom_getobj(boxes + i)));
        list.known.resize(size_t(count));
        list.patcher = p;
        list.edits = edits;
    } catch (const std::bad_alloc &) {
        list.boxes.clear();
        list.known.clear();
    }
    sysmem_freeptr(boxes);
    return &list;
}

// Every box of the copy in the list's order, without entering
// subpatchers: a "preset" method may change the list it walks. The boxes
// a few steps ahead are fetched while this one is asked.
void walk_boxes(PatcherStore &store, object *p, PresetBoxList *list) {
    size_t count = list->boxes.size();
    object *const *boxes = list->boxes.data();
    qlong edits = jpatcher_boxlist_edits(p);
    constexpr size_t ahead = 8;
    size_t i = 0;
    while (i < count) {
        if (i + ahead < count) {
            // The box's head and the line holding its object, which is
            // read next after its class.
            object *next = boxes[i + ahead];
            __builtin_prefetch(next);
            __builtin_prefetch(&reinterpret_cast<jbox *>(next)->b_object);
        }
        object *asked = boxes[i];
        store_box(&store, asked, i);
        i++;
        if (jpatcher_boxlist_edits(p) == edits)
            continue;
        // The object asked added or freed boxes: the rest of the copy may
        // name freed ones. The walk goes on in a fresh copy, after the box
        // just asked (found by address only: it may be gone too, and then
        // the walk goes on where it stood).
        edits = jpatcher_boxlist_edits(p);
        list = patcher_boxes(store.x, p);
        if (!list)
            break;
        const size_t at = i - 1;
        count = list->boxes.size();
        boxes = list->boxes.data();
        store.known = list->known.data();
        i = std::min(at, count);
        for (size_t j = 0; j < count; j++)
            if (boxes[j] == asked) {
                i = j + 1;
                break;
            }
    }
}

void store_from_patcher(PresetBox *x, std::vector<atom> &out, std::vector<uint64_t> &serials) {
    object *p = jbox_get_patcher(&x->b.b_ob);
    if (!p)
        return;
    PresetBoxList *list = patcher_boxes(x, p);
    binbuf *mine = list ? binbuf_new() : nullptr;
    if (!mine)
        return;
    outlet *third = static_cast<outlet *>(outlet_nth(x, 2));
    {
        // The buffer collects for the whole walk: between the objects
        // asked nothing else runs here that could hand over states.
        Collecting collecting(mine, out);
        PatcherStore store{x, collecting.sink(), serials, third && outlet_get(third) ? third : nullptr, {},
                           list->known.data()};
        walk_boxes(store, p, list);
    }
    freeobject(mine);
}

// The atoms a store gathers before its slot keeps them: one vector a
// thread, kept between stores; a store begun inside another on the same
// thread gathers into its own.
struct Gathering {
    std::vector<atom> atoms;
    bool busy = false;
};
thread_local Gathering t_gathering;
// Past this many atoms a thread does not keep the room between stores.
constexpr size_t gathering_kept = 1 << 16;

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
        // The gathering vector and the slot's serials keep their room
        // from the last store, so a store allocates only the slot's atoms.
        Gathering own;
        Gathering &g = t_gathering.busy ? own : t_gathering;
        g.busy = true;
        g.atoms.clear();
        std::vector<uint64_t> serials = std::move(slot->serials);
        serials.clear();
        if (outlet_is_connected(x, 0))
            store_from_outlet(x, g.atoms, serials);
        else
            store_from_patcher(x, g.atoms, serials);
        if (!g.atoms.empty())
            preset_slot_setdata(slot, qlong(g.atoms.size()), g.atoms.data(), std::move(serials));
        g.busy = false;
        if (g.atoms.capacity() > gathering_kept)
            std::vector<atom>().swap(g.atoms);
    }
    slot->stored = 1;
    preset_redraw(x);
}

} // namespace qor
