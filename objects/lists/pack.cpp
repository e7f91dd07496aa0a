/*
** objects/lists/pack.cpp
** The "pack" object (also "list"): gathers one element per inlet into a
** list. Every inlet stores into its element, converted to the element's
** type; the left inlet then sends them all, as a message when the first
** element is a symbol.
*/
#include "objects/lists/list_elements.h"
#include "objects/objects_entries.h"
#include "objects/storage/assist_text.h"
#include "parameters/presets/preset_collect.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstdio>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>

namespace {

// Keeps an array of typed elements, one per inlet, and sends them together when the left inlet
// gets input. The handlers find the inlet the message came by, store from that element on, and
// output only for inlet 0; "set" stores without output. Each list delivery, whether by the outlet,
// by "send" or to a preset, works on a copy of the elements. The element types come from the
// creation arguments and stay fixed, as storing converts.
struct Pack {
    object ob;
    outlet *out;
    qlong count;
    atom *elements;
    proxy **proxies; // inlets 1 .. count - 1
    // Handed to each proxy at creation for its inlet number; handlers ask through inlet_of().
    qlong inletnum;
};

qorclass *s_pack_class = nullptr;

qlong inlet_of(Pack *x) { return proxy_getinlet(&x->ob); }

// Stores the atoms into the elements from `first` on, as many as fit.
void store_from(Pack *x, qlong first, qlong argc, const atom *argv) {
    // What runs past the last element is dropped: a list of 5 6 7 in inlet 1 of a three-element
    // pack stores 5 and 6.
    for (qlong i = 0; i < argc && first + i < x->count; i++)
        qor::objects::element_store(x->elements[first + i], argv[i]);
}

// A copy of the elements, so a receiver that stores into this pack while
// the list is being delivered changes only what is sent next time.
class ElementCopy {
public:
    explicit ElementCopy(const Pack *x) : count(x->count) {
        atom *to = local;
        // Up to 16 elements are copied without allocating; a longer list goes on the heap.
        if (count > qlong(std::size(local))) {
            heap.reset(new (std::nothrow) atom[size_t(count)]);
            to = heap.get();
        }
        // When the allocation failed, data() returns null, and callers must test it before use.
        if (to)
            for (qlong i = 0; i < count; i++)
                to[i] = x->elements[i];
        atoms = to;
    }
    atom *data() const { return atoms; }
    qlong size() const { return count; }

private:
    atom local[16];
    std::unique_ptr<atom[]> heap;
    // May point into local, so the copy must not be moved, and the pointer is good only while the
    // copy lives.
    atom *atoms = nullptr;
    qlong count;
};

// The elements as one message: the first element's selector and the
// others, or "list" and all of them.
template <typename Deliver> void packed_message(Pack *x, Deliver deliver) {
    // Lives until deliver returns, so the atoms stay valid during the whole delivery.
    ElementCopy copy(x);
    atom *atoms = copy.data();
    if (!atoms) {
        object_error(x, "out of memory");
        return;
    }
    // Elements foo 1 2 go out as the message foo with two arguments; 3 1 2 go out as a list of
    // three.
    if (atoms[0].a_type == ATOM_SYM)
        deliver(atoms[0].a_w.w_sym, copy.size() - 1, atoms + 1);
    else
        deliver(gensym("list"), copy.size(), atoms);
}

void pack_output(Pack *x) {
    packed_message(x, [x](symbol *s, qlong argc, atom *argv) {
        // A first element that is the symbol "list" also comes this way, with only the elements
        // after it.
        if (s == gensym("list"))
            outlet_list(x->out, s, argc, argv);
        else
            outlet_anything(x->out, s, argc, argv);
    });
}

// Stores before it sends, so the output already holds the new value.
void pack_store_one(Pack *x, const atom &a) {
    const qlong i = inlet_of(x);
    store_from(x, i, 1, &a);
    if (i == 0)
        pack_output(x);
}

// A bang in another inlet does nothing.
void pack_bang(Pack *x) {
    if (inlet_of(x) == 0)
        pack_output(x);
}

void pack_int(Pack *x, qlong n) {
    atom a;
    atom_setlong(&a, n);
    pack_store_one(x, a);
}

void pack_float(Pack *x, double f) {
    atom a;
    atom_setfloat(&a, f);
    pack_store_one(x, a);
}

void pack_symbol(Pack *x, symbol *s) {
    atom a;
    atom_setsym(&a, s);
    pack_store_one(x, a);
}

// The atoms spread from the inlet's element to the right, but only a list in the left inlet causes
// output.
void pack_list(Pack *x, symbol *, qlong argc, atom *argv) {
    const qlong i = inlet_of(x);
    store_from(x, i, argc, argv);
    if (i == 0)
        pack_output(x);
}

void pack_set(Pack *x, symbol *, qlong argc, atom *argv) { store_from(x, inlet_of(x), argc, argv); }

// The selector belongs to the inlet's element, its arguments to the
// elements after it.
void pack_anything(Pack *x, symbol *s, qlong argc, atom *argv) {
    const qlong i = inlet_of(x);
    // With three elements, "foo 1 2" in the left inlet stores 1 and 2 in the second and third,
    // then foo in the first, and sends once at the end. An int first element turns foo into 0.
    store_from(x, i + 1, argc, argv);
    atom selector;
    atom_setsym(&selector, s);
    store_from(x, i, 1, &selector);
    if (i == 0)
        pack_output(x);
}

// Counts from 1; a number out of range is ignored. The element goes out alone, a symbol as a
// message without arguments.
void pack_nth(Pack *x, qlong n) {
    if (n < 1 || n > x->count)
        return;
    const atom e = x->elements[n - 1];
    if (e.a_type == ATOM_LONG)
        outlet_int(x->out, e.a_w.w_long);
    else if (e.a_type == ATOM_FLOAT)
        outlet_float(x->out, e.a_w.w_float);
    else if (e.a_type == ATOM_SYM)
        outlet_anything(x->out, e.a_w.w_sym, 0, nullptr);
}

void pack_send(Pack *x, symbol *, qlong argc, atom *argv) {
    if (inlet_of(x) != 0)
        return;
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM) {
        object_error(x, "missing or incorrect arguments to send");
        return;
    }
    // Looked up at each send, so the name may be bound to another object between two sends. A name
    // with no valid object is passed over without an error.
    object *target = atom_getsym(argv)->thing;
    if (!target || !qor::object_isvalid(target))
        return;
    // Goes straight to the object, not through the outlet.
    packed_message(x, [target](symbol *s, qlong n, atom *atoms) {
        object_method_typed(target, s, n, atoms, nullptr);
    });
}

void pack_preset(Pack *x) {
    if (!qor::preset_collecting())
        return;
    ElementCopy copy(x);
    if (!copy.data()) {
        object_error(x, "out of memory");
        return;
    }
    // Stored under "list" even when the first element is a symbol, so that all elements stay
    // arguments and none becomes the selector.
    qor::preset_append(&x->ob, gensym("list"), copy.size(), copy.data());
}

void pack_assist(Pack *x, void *, qlong io, qlong n, char *s) {
    if (!s)
        return;
    if (io == qor::objects::kAssistOutlet && n == 0) {
        std::snprintf(s, 512, "Combined list from Inputs");
        return;
    }
    // The range check has to come before the element is read for its type.
    if (io != qor::objects::kAssistInlet || n < 0 || n >= x->count)
        return;
    const char *type = qor::objects::element_type_name(x->elements[n]);
    if (n == 0)
        std::snprintf(s, 512, "%s to be Element 1 In List, Causes Output", type);
    else
        std::snprintf(s, 512, "%s to be Element %lld In List", type, static_cast<long long>(n + 1));
}

void pack_free(Pack *x) {
    // The proxies are missing when pack_new() ran out of memory, although count is already set.
    // Inlet i has its proxy at i - 1, as the left inlet needs none.
    if (x->proxies)
        for (qlong i = 1; i < x->count; i++)
            proxy_delete(x->proxies[i - 1]);
    delete[] x->proxies;
    delete[] x->elements;
    x->proxies = nullptr;
    x->elements = nullptr;
}

void *pack_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<Pack *>(object_alloc(s_pack_class));
    if (!x)
        return nullptr;
    // Sets x->count as well. The array now belongs to the object and is deleted in pack_free().
    x->elements = qor::objects::elements_from_arguments(argc, argv, x->count).release();
    x->proxies = x->elements ? new (std::nothrow) proxy *[size_t(x->count)]() : nullptr;
    // Covers both allocations, as no proxy array is made without elements. Both fields are set by
    // now, so freeing the object finds either an array or null.
    if (!x->proxies) {
        object_error(gensym("#B")->thing, "out of memory");
        object_free(x);
        return nullptr;
    }
    // Each proxy goes first in the chain: the rightmost is made first.
    for (qlong i = x->count - 1; i >= 1; i--)
        x->proxies[i - 1] = proxy_new(x, i, &x->inletnum);
    x->out = outlet_new(x, nullptr);
    return x;
}

void make_pack_class() {
    qorclass *c = class_new("pack", qor::as_method(pack_new), qor::as_method(pack_free),
                            sizeof(Pack), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(pack_bang), "bang", 0);
    class_addmethod(c, qor::as_method(pack_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(pack_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(pack_symbol), "symbol", ATOM_DEFSYM, 0);
    class_addmethod(c, qor::as_method(pack_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(pack_set), "set", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(pack_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(pack_nth), "nth", ATOM_DEFLONG, 0);
    class_addmethod(c, qor::as_method(pack_send), "send", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(pack_preset), "preset", 0);
    class_addmethod(c, qor::as_method(pack_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    class_alias(c, gensym("list"));
    s_pack_class = c;
}

} // namespace

// Later calls return without making the class again.
void pack_initclass() {
    static std::once_flag once;
    std::call_once(once, make_pack_class);
}
