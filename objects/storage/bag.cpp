/*
** objects/storage/bag.cpp
** The "bag" object: a collection of integers, newest first. The right
** inlet says whether a number at the left adds it (non-zero) or removes
** its newest copy (zero, the state a new bag starts in); "bang" sends
** them all, "cut" takes out the oldest. What is sent goes from a copy of
** the items, so a receiver that changes the bag while it is being
** emptied changes only what comes after.
*/
#include "core/messaging/dispatch.h"
#include "objects/objects_entries.h"
#include "objects/operators/int_math.h"
#include "objects/storage/assist_text.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <new>
#include <vector>

namespace {

struct Bag {
    object ob;
    outlet *out;
    std::deque<qlong> *items; // newest at the front
    bool adding;
    bool duplicates;
};

qorclass *s_bag_class = nullptr;

// Memory running out loses nothing already in the bag and throws nothing
// back into the sender.
bool snapshot(Bag *x, std::vector<qlong> &out) {
    try {
        out.assign(x->items->begin(), x->items->end());
        return true;
    } catch (const std::bad_alloc &) {
        object_error(x, "out of memory");
        return false;
    }
}

void bag_int(Bag *x, qlong n) {
    auto &items = *x->items;
    const auto found = std::find(items.begin(), items.end(), n);
    if (!x->adding) {
        if (found != items.end())
            items.erase(found);
    } else if (x->duplicates || found == items.end()) {
        try {
            items.push_front(n);
        } catch (const std::bad_alloc &) {
            object_error(x, "out of memory");
        }
    }
}

void bag_float(Bag *x, double f) { bag_int(x, qor::truncate_float(f)); }

void bag_in1(Bag *x, qlong n) { x->adding = n != 0; }

void bag_bang(Bag *x) {
    std::vector<qlong> items;
    if (snapshot(x, items))
        for (qlong n : items)
            outlet_int(x->out, n);
}

void bag_cut(Bag *x) {
    if (x->items->empty())
        return;
    const qlong oldest = x->items->back();
    x->items->pop_back();
    outlet_int(x->out, oldest);
}

void bag_length(Bag *x) { outlet_int(x->out, static_cast<qlong>(x->items->size())); }

void bag_clear(Bag *x) { x->items->clear(); }

void bag_send(Bag *x, symbol *, qlong argc, atom *argv) {
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM) {
        object_error(x, "missing or incorrect arguments to send");
        return;
    }
    object *target = atom_getsym(argv)->thing;
    if (!target || !qor::object_isvalid(target))
        return;
    symbol *int_sym = gensym("int");
    if (argc > 1 && atom_gettype(argv + 1) == ATOM_SYM && atom_getsym(argv + 1) == gensym("length")) {
        object_method_long(target, int_sym, static_cast<qlong>(x->items->size()), nullptr);
        return;
    }
    std::vector<qlong> items;
    if (snapshot(x, items))
        for (qlong n : items)
            object_method_long(target, int_sym, n, nullptr);
}

void bag_assist(Bag *, void *, qlong io, qlong n, char *s) {
    qor::objects::assist_from(s, io, n,
                              {" list Adds Items, bang Dumps Items", " Item Value in List"},
                              {" Output for Items When bang is Received"});
}

void *bag_new(symbol *duplicates) {
    auto *x = static_cast<Bag *>(object_alloc(s_bag_class));
    if (!x)
        return nullptr;
    x->items = new (std::nothrow) std::deque<qlong>;
    if (!x->items) {
        object_free(x);
        return nullptr;
    }
    x->duplicates = duplicates && duplicates->name[0];
    x->adding = false;
    intin(x, 1);
    x->out = intout(x);
    return x;
}

void bag_free(Bag *x) {
    delete x->items;
    x->items = nullptr;
}

void make_bag_class() {
    qorclass *c = class_new("bag", qor::as_method(bag_new), qor::as_method(bag_free), sizeof(Bag),
                            nullptr, ATOM_DEFSYM, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(bag_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(bag_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(bag_in1), "in1", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(bag_bang), "bang", 0);
    class_addmethod(c, qor::as_method(bag_cut), "cut", 0);
    class_addmethod(c, qor::as_method(bag_length), "length", 0);
    class_addmethod(c, qor::as_method(bag_clear), "clear", 0);
    class_addmethod(c, qor::as_method(bag_send), "send", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(bag_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    s_bag_class = c;
}

} // namespace

void bag_initclass() {
    static std::once_flag once;
    std::call_once(once, make_bag_class);
}
