/*
** objects/lists/unpack.cpp
** The "unpack" object: takes a list apart, one outlet per element, the
** last element first. Each outlet sends what reaches its element as the
** element's type; a symbol element sends what it gets as it came.
*/
#include "objects/lists/list_elements.h"
#include "objects/objects_entries.h"
#include "objects/storage/assist_text.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <new>

namespace {

// Spreads a list over typed outlets and remembers the last value of each. All input ends in
// deliver, which stores a value into its element, converted according to the type fixed at
// creation, and then sends what was stored. A number goes to element 0, while lists, messages and
// bangs are walked from the right so that the leftmost outlet fires last. The three arrays run in
// parallel, each count entries long, and belong to the object.
struct Unpack {
    object ob;
    qlong count;
    short *types;   // the type each element was made with
    atom *last;     // what each element last received
    outlet **outs;  // from the left
};

qorclass *s_unpack_class = nullptr;

// The type comes from types and not from the stored atom, because a symbol element can hold a
// number for a while: after receiving 5 it stores and sends the int 5, yet still accepts a symbol
// next.
void deliver(Unpack *x, qlong i, const atom &in) {
    atom &e = x->last[i];
    if (x->types[i] != ATOM_SYM)
        qor::objects::element_store(e, in);
    else if (in.a_type == ATOM_LONG || in.a_type == ATOM_FLOAT)
        e = in;
    else
        atom_setsym(&e, in.a_type == ATOM_SYM && in.a_w.w_sym ? in.a_w.w_sym : gensym(""));
    const atom sent = e;
    if (sent.a_type == ATOM_LONG)
        outlet_int(x->outs[i], sent.a_w.w_long);
    else if (sent.a_type == ATOM_FLOAT)
        outlet_float(x->outs[i], sent.a_w.w_float);
    else if (sent.a_type == ATOM_SYM)
        outlet_anything(x->outs[i], sent.a_w.w_sym, 0, nullptr);
}

void unpack_int(Unpack *x, qlong n) {
    atom a;
    atom_setlong(&a, n);
    deliver(x, 0, a);
}

void unpack_float(Unpack *x, double f) {
    atom a;
    atom_setfloat(&a, f);
    deliver(x, 0, a);
}

void unpack_list(Unpack *x, symbol *, qlong argc, atom *argv) {
    // The shorter of list and outlets decides: two items into three outlets set elements 1 and 0,
    // and element 2 neither sends nor changes. Surplus items are ignored.
    for (qlong i = std::min(argc, x->count) - 1; i >= 0; i--)
        deliver(x, i, argv[i]);
}

// The arguments go to the elements after the first, the selector last,
// to the first.
void unpack_anything(Unpack *x, symbol *s, qlong argc, atom *argv) {
    // With three outlets, "foo 1 2" delivers 2 to element 2, then 1 to element 1, and lastly foo
    // to element 0. The shift by one makes room for the selector.
    for (qlong i = std::min(argc, x->count - 1); i >= 1; i--)
        deliver(x, i, argv[i - 1]);
    atom selector;
    atom_setsym(&selector, s);
    deliver(x, 0, selector);
}

void unpack_bang(Unpack *x) {
    for (qlong i = x->count - 1; i >= 0; i--) {
        // A copy is needed because deliver takes its input by reference and writes to this same
        // slot, so passing the slot itself would make source and destination one atom.
        const atom stored = x->last[i];
        deliver(x, i, stored);
    }
}

void unpack_assist(Unpack *x, void *, qlong io, qlong n, char *s) {
    if (!s)
        return;
    if (io == qor::objects::kAssistInlet && n == 0)
        std::snprintf(s, 512, "List to be Unpacked");
    else if (io == qor::objects::kAssistOutlet && n >= 0 && n < x->count)
        std::snprintf(s, 512, "Element %lld of List", static_cast<long long>(n + 1));
}

void unpack_free(Unpack *x) {
    delete[] x->types;
    delete[] x->last;
    delete[] x->outs;
    x->types = nullptr;
    x->last = nullptr;
    x->outs = nullptr;
}

// A symbol element gets an untyped outlet, since it may send ints, floats or symbols.
const char *outlet_type(short type) {
    return type == ATOM_LONG ? "int" : type == ATOM_FLOAT ? "float" : nullptr;
}

void *unpack_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<Unpack *>(object_alloc(s_unpack_class));
    if (!x)
        return nullptr;
    // The call also supplies x->count, which the allocations and loops below depend on. The
    // release hands the array to the object, and unpack_free deletes it.
    x->last = qor::objects::elements_from_arguments(argc, argv, x->count).release();
    if (x->last) {
        x->types = new (std::nothrow) short[size_t(x->count)];
        x->outs = new (std::nothrow) outlet *[size_t(x->count)]();
    }
    if (!x->last || !x->types || !x->outs) {
        object_error(gensym("#B")->thing, "out of memory");
        object_free(x);
        return nullptr;
    }
    // The types are taken before any input can arrive, while the stored atoms still have the form
    // the arguments gave them.
    for (qlong i = 0; i < x->count; i++)
        x->types[i] = x->last[i].a_type;
    // Each outlet goes first: the rightmost is made first.
    for (qlong i = x->count - 1; i >= 0; i--)
        x->outs[i] = outlet_new(x, outlet_type(x->types[i]));
    return x;
}

void make_unpack_class() {
    qorclass *c = class_new("unpack", qor::as_method(unpack_new), qor::as_method(unpack_free),
                            sizeof(Unpack), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(unpack_bang), "bang", 0);
    class_addmethod(c, qor::as_method(unpack_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(unpack_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(unpack_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(unpack_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(unpack_assist), "assist", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    // Left null when the class could not be made, which unpack_qnew checks before it allocates.
    s_unpack_class = c;
}

} // namespace

void unpack_initclass() {
    static std::once_flag once;
    std::call_once(once, make_unpack_class);
}

// Registers the class on demand, so an object can be made this way even if unpack_initclass has
// not run yet.
void *unpack_qnew(symbol *s, qlong argc, atom *argv) {
    unpack_initclass();
    return s_unpack_class ? unpack_new(s, argc, argv) : nullptr;
}
