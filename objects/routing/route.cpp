/*
** objects/routing/route.cpp
** The "route" object (also "routepass"): sends a message on every outlet
** whose entry matches its first element, from the first entry to the
** last, and on the rightmost outlet when none does. What goes out is what
** follows the matched element; a "routepass" sends the whole message.
** Each entry has an inlet of its own that replaces it.
*/
#include "objects/objects_entries.h"
#include "objects/routing/route_match.h"
#include "objects/routing/routing_send.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

using qor::objects::send_arguments;
using qor::objects::send_message;

struct RouteEntry {
    atom match;
    outlet *out;
};

// The three arrays run in parallel, `count` long: an entry, its symbol in selectors, and the proxy
// of its inlet. They are allocated once in route_new; replacing an entry changes a value in place
// and leaves the length alone.
struct Route {
    object ob;
    outlet *nomatch;
    bool passing;
    qlong inletnum; // the entry inlet a message came through, 0 the leftmost
    qlong count;
    RouteEntry *entries;
    symbol **selectors; // each entry's symbol, null for a number: the messages' walk
    proxy **proxies;
};

qorclass *s_route_class = nullptr;

struct RouteSymbols {
    symbol *int_ = gensym("int");
    symbol *float_ = gensym("float");
    symbol *list = gensym("list");
    symbol *bang = gensym("bang");
    symbol *routepass = gensym("routepass");
};

const RouteSymbols &route_syms() {
    static const RouteSymbols syms;
    return syms;
}

// Every change of an entry goes through here, so that its match and its selectors slot stay in
// step; route_anything reads only the second. `e` must point into x->entries, since its index is
// found by subtraction.
void route_setentry(Route *x, RouteEntry *e, const atom &value) {
    e->match = value;
    x->selectors[e - x->entries] = value.a_type == ATOM_SYM ? value.a_w.w_sym : nullptr;
}

// Into an entry's inlet: the entry that inlet replaces, or null.
RouteEntry *route_target(Route *x) {
    const qlong n = x->inletnum;
    return n > 0 && n <= x->count ? &x->entries[n - 1] : nullptr;
}

void route_int(Route *x, qlong n) {
    if (RouteEntry *e = route_target(x)) {
        atom a;
        atom_setlong(&a, n);
        route_setentry(x, e, a);
        return;
    }
    bool matched = false;
    for (qlong i = 0; i < x->count; i++) {
        const atom &m = x->entries[i].match;
        // Only an integer entry can equal the number here: 3 passes by an entry 3.0, although a
        // list starting with 3 matches it through route_matchatom.
        if (m.a_type == ATOM_LONG && m.a_w.w_long == n) {
            // Nothing follows a matched number, so a plain route sends a bang. An entry "int"
            // below matches the kind and not the value, so there the number itself goes out in
            // both modes.
            if (x->passing)
                outlet_int(x->entries[i].out, n);
            else
                outlet_bang(x->entries[i].out);
            // The walk goes on after a match: with the entries 3, int and 3, the input 3 leaves
            // through three outlets.
            matched = true;
        } else if (m.a_type == ATOM_SYM && m.a_w.w_sym == route_syms().int_) {
            outlet_int(x->entries[i].out, n);
            matched = true;
        }
    }
    if (!matched)
        outlet_int(x->nomatch, n);
}

void route_float(Route *x, double f) {
    if (RouteEntry *e = route_target(x)) {
        // A float replaces the entry together with its kind: an entry 3 that receives 3.5 is
        // compared as a float from then on.
        atom a;
        atom_setfloat(&a, f);
        route_setentry(x, e, a);
        return;
    }
    bool matched = false;
    for (qlong i = 0; i < x->count; i++) {
        const atom &m = x->entries[i].match;
        // Compared within the kind and without the rounding of route_matchatom: a lone 2.0 does
        // not match an integer entry 2.
        if (m.a_type == ATOM_FLOAT && m.a_w.w_float == f) {
            if (x->passing)
                outlet_float(x->entries[i].out, f);
            else
                outlet_bang(x->entries[i].out);
            matched = true;
        } else if (m.a_type == ATOM_SYM && m.a_w.w_sym == route_syms().float_) {
            outlet_float(x->entries[i].out, f);
            matched = true;
        }
    }
    if (!matched)
        outlet_float(x->nomatch, f);
}

void route_list(Route *x, symbol *, qlong argc, atom *argv) {
    // An empty list sends nothing, not even on the rightmost outlet; past this point argv[0] can
    // be read.
    if (argc <= 0 || !argv)
        return;
    if (RouteEntry *e = route_target(x)) {
        route_setentry(x, e, argv[0]);
        return;
    }
    bool matched = false;
    for (qlong i = 0; i < x->count; i++) {
        const atom &m = x->entries[i].match;
        // Starts false for each entry, because route_matchatom only ever sets it to true.
        bool whole = false;
        if (!route_matchatom(m.a_type, &m.a_w, argv[0].a_type, &argv[0].a_w, &whole))
            continue;
        matched = true;
        outlet *out = x->entries[i].out;
        // With the entries 3 and "list", the list 3 4 5 leaves the first outlet as 4 5 and the
        // second whole. A list holding only 3 leaves the first as a bang.
        if (x->passing || whole)
            outlet_list(out, route_syms().list, argc, argv);
        else
            send_arguments(out, argc - 1, argv + 1);
    }
    if (!matched)
        outlet_list(x->nomatch, route_syms().list, argc, argv);
}

void route_anything(Route *x, symbol *s, qlong argc, atom *argv) {
    if (RouteEntry *e = route_target(x)) {
        atom a;
        atom_setsym(&a, s);
        route_setentry(x, e, a);
        return;
    }
    bool matched = false;
    for (qlong i = 0; i < x->count; i++) {
        if (x->selectors[i] != s)
            continue;
        matched = true;
        // An entry foo turns foo 1 2 into 1 2, and foo alone into a bang; a routepass sends either
        // unchanged.
        if (x->passing)
            send_message(x->entries[i].out, s, argc, argv);
        else
            send_arguments(x->entries[i].out, argc, argv);
    }
    if (!matched)
        send_message(x->nomatch, s, argc, argv);
}

// Going through route_anything lets an entry "bang" match, and in an entry inlet stores the symbol
// bang. A match sends a bang in both modes, as there are no arguments.
void route_bang(Route *x) { route_anything(x, route_syms().bang, 0, nullptr); }

// Both names share one class, so the answer depends on `passing`. The buffer needs at least 10
// bytes, for routepass and its terminator.
void route_helpname(Route *x, char *s) {
    if (s)
        std::strcpy(s, x->passing ? "routepass" : "route");
}

void route_assist(Route *x, void *, qlong io, qlong n, char *s) {
    if (!s)
        return;
    if (io == 1) {
        if (n == 0)
            std::snprintf(s, 512, "%s", "Number or list to be Routed");
        else if (n <= x->count)
            qor::objects::assist_with_value(s, "Change Selector for Match %s",
                                            x->entries[n - 1].match);
    } else if (io == 2) {
        if (n >= 0 && n < x->count)
            qor::objects::assist_with_value(s, "Outputs if Input Matches %s", x->entries[n].match);
        else if (n == x->count)
            std::snprintf(s, 512, "%s", "Input if Input Doesn't Match");
    }
}

void route_free(Route *x) {
    if (x->proxies)
        for (qlong i = 0; i < x->count; i++)
            proxy_delete(x->proxies[i]);
    sysmem_freeptr(x->proxies);
    sysmem_freeptr(x->selectors);
    sysmem_freeptr(x->entries);
    x->proxies = nullptr;
    x->selectors = nullptr;
    x->entries = nullptr;
}

void *route_new(symbol *s, qlong argc, atom *argv) {
    auto *x = static_cast<Route *>(object_alloc(s_route_class));
    if (!x)
        return nullptr;
    x->passing = s == route_syms().routepass;
    atom zero;
    atom_setlong(&zero, 0);
    // Without arguments the box gets a single entry 0. Pointing argv at the local atom is enough,
    // because route_setentry copies the value.
    if (argc <= 0 || !argv) {
        argc = 1;
        argv = &zero;
    }
    x->entries = static_cast<RouteEntry *>(sysmem_newptrclear(argc * sizeof(RouteEntry)));
    x->selectors = static_cast<symbol **>(sysmem_newptrclear(argc * sizeof(symbol *)));
    x->proxies = static_cast<proxy **>(sysmem_newptrclear(argc * sizeof(proxy *)));
    if (!x->entries || !x->selectors || !x->proxies) {
        object_error(reinterpret_cast<object *>(gensym("#B")->thing), "route: out of memory");
        object_free(x);
        return nullptr;
    }
    x->count = argc;
    for (qlong i = 0; i < argc; i++)
        route_setentry(x, &x->entries[i], argv[i]);
    // The proxies share inletnum, which route_target reads. Each is numbered one above its entry's
    // index, since 0 means the leftmost inlet.
    for (qlong i = argc; i >= 1; i--)
        x->proxies[i - 1] = proxy_new(x, i, &x->inletnum);
    // Outlets are made from right to left: the no-match outlet comes first and is the rightmost,
    // then the entries' follow from last to first.
    x->nomatch = outlet_new(x, nullptr);
    for (qlong i = argc - 1; i >= 0; i--)
        x->entries[i].out = outlet_new(x, nullptr);
    return x;
}

void make_route_class() {
    qorclass *c = class_new("route", qor::as_method(route_new), qor::as_method(route_free),
                            sizeof(Route), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(route_bang), "bang", 0);
    class_addmethod(c, qor::as_method(route_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(route_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(route_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(route_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(route_helpname), "helpname", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(route_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    // A routepass is an object of this same class; route_new tells the two apart by the symbol it
    // is called with.
    class_alias(c, route_syms().routepass);
    s_route_class = c;
}

} // namespace

void route_initclass() {
    static std::once_flag once;
    // However often this is called, the class is made once; messfilt, set up along with it, guards
    // itself the same way.
    std::call_once(once, make_route_class);
    messfilt_initclass();
}
