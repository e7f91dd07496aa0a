/*
** objects/routing/messfilt.cpp
** The "messfilt" object: sends a message on every outlet named by its
** selector, the rightmost such outlet first, and on the rightmost outlet
** when none is. "bang", "int", "float" and "list" go on as they came;
** other messages lose their selector. Numbers among the names never
** match: no message has a number for a selector.
*/
#include "objects/objects_entries.h"
#include "objects/routing/routing_send.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdio>
#include <mutex>

namespace {

constexpr qlong kMessfiltMost = 10;

struct MessfiltEntry {
    atom name;        // as given, for the assistance
    symbol *selector; // null for a number
    outlet *out;
};

struct Messfilt {
    object ob;
    outlet *nomatch;
    qlong count;
    MessfiltEntry entries[kMessfiltMost];
};

qorclass *s_messfilt_class = nullptr;

// Serves every entry of that selector, last to first; false when none.
template <typename Send> bool messfilt_serve(Messfilt *x, symbol *selector, Send send) {
    bool matched = false;
    for (qlong i = x->count - 1; i >= 0; i--) {
        if (x->entries[i].selector != selector)
            continue;
        matched = true;
        send(x->entries[i].out);
    }
    return matched;
}

void messfilt_bang(Messfilt *x) {
    if (!messfilt_serve(x, gensym("bang"), [](outlet *o) { outlet_bang(o); }))
        outlet_bang(x->nomatch);
}

void messfilt_int(Messfilt *x, qlong n) {
    if (!messfilt_serve(x, gensym("int"), [n](outlet *o) { outlet_int(o, n); }))
        outlet_int(x->nomatch, n);
}

void messfilt_float(Messfilt *x, double f) {
    if (!messfilt_serve(x, gensym("float"), [f](outlet *o) { outlet_float(o, f); }))
        outlet_float(x->nomatch, f);
}

void messfilt_list(Messfilt *x, symbol *s, qlong argc, atom *argv) {
    if (!messfilt_serve(x, s, [=](outlet *o) { outlet_list(o, s, argc, argv); }))
        outlet_list(x->nomatch, s, argc, argv);
}

void messfilt_anything(Messfilt *x, symbol *s, qlong argc, atom *argv) {
    auto send = [=](outlet *o) { qor::objects::send_arguments(o, argc, argv); };
    if (!messfilt_serve(x, s, send))
        qor::objects::send_message(x->nomatch, s, argc, argv);
}

void messfilt_assist(Messfilt *x, void *, qlong io, qlong n, char *s) {
    if (!s)
        return;
    if (io == 1 && n == 0)
        std::snprintf(s, 512, "%s", "Message to be Routed");
    else if (io == 2 && n >= 0 && n < x->count)
        qor::objects::assist_with_value(s, "Message Arguments if Message is %s",
                                        x->entries[n].name);
    else if (io == 2 && n == x->count)
        std::snprintf(s, 512, "%s", "Input Message if Message Doesn't Match");
}

void *messfilt_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<Messfilt *>(object_alloc(s_messfilt_class));
    if (!x)
        return nullptr;
    x->count = argc < 0 || !argv ? 0 : argc > kMessfiltMost ? kMessfiltMost : argc;
    for (qlong i = 0; i < x->count; i++) {
        x->entries[i].name = argv[i];
        x->entries[i].selector = argv[i].a_type == ATOM_SYM ? argv[i].a_w.w_sym : nullptr;
    }
    x->nomatch = outlet_new(x, nullptr);
    for (qlong i = x->count - 1; i >= 0; i--)
        x->entries[i].out = outlet_new(x, nullptr);
    return x;
}

void make_messfilt_class() {
    qorclass *c = class_new("messfilt", qor::as_method(messfilt_new), nullptr, sizeof(Messfilt),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(messfilt_bang), "bang", 0);
    class_addmethod(c, qor::as_method(messfilt_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(messfilt_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(messfilt_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(messfilt_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(messfilt_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    s_messfilt_class = c;
}

} // namespace

void messfilt_initclass() {
    static std::once_flag once;
    std::call_once(once, make_messfilt_class);
}
