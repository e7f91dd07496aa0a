/*
** objects/routing/select.cpp
** The "select" object (also "sel"): bangs the outlet of the first value
** its input equals and passes anything else on at the right. Numbers
** compare by kind unless "exact" is on; "loose" lets a float value match
** the integers it truncates to. Each value has an inlet that replaces it.
** Old documents also reach it through the "#N" receiver's "select" and
** "sel" rows.
*/
#include "core/messaging/dispatch.h"
#include "objects/objects_entries.h"
#include "objects/routing/routing_send.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstddef>
#include <cstdio>
#include <mutex>

namespace {

// values, outs and proxies run in parallel, `count` long: a match of values[i] bangs outs[i], and
// proxies[i] serves inlet i + 1. `loose` is turned on by creation without values or by a number
// set through a value inlet, and nothing here turns it off again; `exact` is the attribute, and
// the number tests look at it first.
struct Select {
    object ob;
    outlet *nomatch;
    qlong count;
    atom *values;
    outlet **outs;
    proxy **proxies;
    qlong inletnum; // the value inlet a message came through, 0 the leftmost
    char loose;
    char exact;
};

qorclass *s_select_class = nullptr;

bool select_is_number(const atom &a) { return a.a_type == ATOM_LONG || a.a_type == ATOM_FLOAT; }

// Into a value's inlet: the value that inlet replaces, or null.
atom *select_target(Select *x) {
    const qlong n = x->inletnum;
    return n > 0 && n <= x->count ? &x->values[n - 1] : nullptr;
}

// Bangs the first value the test accepts; false when none does.
template <typename Test> bool select_first(Select *x, Test test) {
    // The search stops at the first hit, so of two equal values only the left one bangs.
    for (qlong i = 0; i < x->count; i++) {
        if (test(x->values[i])) {
            outlet_bang(x->outs[i]);
            return true;
        }
    }
    return false;
}

// With "exact" on, numbers compare as doubles whatever their kind. A
// symbol value reads as 0 there, so it is left out: it would otherwise
// take every 0.
bool select_exact_equal(const atom &value, double input) {
    return select_is_number(value) && atom_getfloat(&value) == input;
}

void select_set_number(Select *x, atom *value, const atom &number) {
    *value = number;
    // A box made with values starts strict; a number arriving in a value inlet relaxes the
    // comparison for all its values, unless "exact" is on at that moment.
    if (!x->exact)
        x->loose = 1;
}

void select_int(Select *x, qlong n) {
    if (atom *v = select_target(x)) {
        atom a;
        atom_setlong(&a, n);
        select_set_number(x, v, a);
        return;
    }
    const bool found = select_first(x, [x, n](const atom &v) {
        if (x->exact)
            return select_exact_equal(v, static_cast<double>(n));
        // An integer value has to be equal. A float value 3.7 takes the input 3 only under
        // `loose`, where it is cut to 3.
        if (v.a_type == ATOM_LONG)
            return v.a_w.w_long == n;
        return x->loose && v.a_type == ATOM_FLOAT && qor::truncate_float(v.a_w.w_float) == n;
    });
    if (!found)
        outlet_int(x->nomatch, n);
}

void select_float(Select *x, double f) {
    if (atom *v = select_target(x)) {
        atom a;
        atom_setfloat(&a, f);
        select_set_number(x, v, a);
        return;
    }
    const qlong whole = qor::truncate_float(f);
    const bool found = select_first(x, [x, f, whole](const atom &v) {
        if (x->exact)
            return select_exact_equal(v, f);
        // An integer value is compared with the truncated input even when `loose` is off: 3 takes
        // 3.7.
        if (v.a_type == ATOM_LONG)
            return v.a_w.w_long == whole;
        if (v.a_type != ATOM_FLOAT)
            return false;
        // A float value needs equality, 3.2 with 3.2; under `loose` both sides are cut to
        // integers, so 3.2 also takes 3.9.
        return v.a_w.w_float == f || (x->loose && qor::truncate_float(v.a_w.w_float) == whole);
    });
    // What goes on is the float as it came, not its truncated form.
    if (!found)
        outlet_float(x->nomatch, f);
}

// A symbol, or the selector of any other message. `argc`, `argv` are the
// message's own atoms, sent on unchanged when nothing matches.
void select_symbol(Select *x, symbol *s, symbol *selector, qlong argc, atom *argv) {
    if (atom *v = select_target(x)) {
        // Storing a symbol leaves `loose` as it was, unlike storing a number.
        atom_setsym(v, s);
        return;
    }
    if (select_first(x, [s](const atom &v) { return v.a_type == ATOM_SYM && v.a_w.w_sym == s; }))
        return;
    // `selector` can differ from the tested `s`: an unmatched message symbol foo leaves as symbol
    // foo, although only foo was compared.
    outlet_anything(x->nomatch, selector, argc, argv);
}

void select_anything(Select *x, symbol *s, qlong argc, atom *argv) {
    // For the message symbol foo the value tested is foo, and atoms after it are dropped. In
    // symbol 5 no symbol follows, so it is treated like any other message and tested by its
    // selector.
    if (s == gensym("symbol") && argc > 0 && argv[0].a_type == ATOM_SYM)
        select_symbol(x, argv[0].a_w.w_sym, s, 1, argv);
    else
        select_symbol(x, s, s, argc, argv);
}

// Tested as the symbol "bang", and sent on as one.
void select_bang(Select *x) {
    atom a;
    atom_setsym(&a, gensym("bang"));
    select_symbol(x, gensym("bang"), gensym("symbol"), 1, &a);
}

void select_list(Select *x, symbol *, qlong argc, atom *argv) {
    // A list in a value inlet changes nothing, unlike a single number or symbol.
    if (x->inletnum > 0 || argc <= 0 || !argv)
        return;
    // The second atom is stored before the first is tested, so it counts at once: in a box made
    // without values, the list 5 5 replaces the initial 0 with 5 and then bangs.
    if (x->loose && argc >= 2)
        x->values[0] = argv[1];
    // Only the first atom is tested, and the rest of the list is not sent on. An unmatched symbol
    // goes out as a message without arguments; a first atom of another kind is ignored.
    const atom first = argv[0];
    if (first.a_type == ATOM_LONG)
        select_int(x, first.a_w.w_long);
    else if (first.a_type == ATOM_FLOAT)
        select_float(x, first.a_w.w_float);
    else if (first.a_type == ATOM_SYM)
        select_symbol(x, first.a_w.w_sym, first.a_w.w_sym, 0, nullptr);
}

// Sets the first value whichever inlet the message came through, and leaves `loose` alone.
void select_in1(Select *x, qlong n) { atom_setlong(&x->values[0], n); }

void select_assist(Select *x, void *, qlong io, qlong n, char *s) {
    if (!s)
        return;
    if (io == 1) {
        if (n == 0)
            std::snprintf(s, 512, "%s", "Value to be Tested");
        else if (n <= x->count)
            qor::objects::assist_with_value(s, "Set Value (%s) to Match", x->values[n - 1]);
    } else if (io == 2) {
        if (n >= 0 && n < x->count)
            qor::objects::assist_with_value(s, "bang if Input Matches %s", x->values[n]);
        else if (n == x->count)
            std::snprintf(s, 512, "%s", "Input if Input Doesn't Match");
    }
}

void select_free(Select *x) {
    // The proxies are deleted while the array that holds them still exists.
    if (x->proxies)
        for (qlong i = 0; i < x->count; i++)
            proxy_delete(x->proxies[i]);
    sysmem_freeptr(x->proxies);
    sysmem_freeptr(x->outs);
    sysmem_freeptr(x->values);
    x->proxies = nullptr;
    x->outs = nullptr;
    x->values = nullptr;
}

void *select_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<Select *>(object_alloc(s_select_class));
    if (!x)
        return nullptr;
    // Counts the values that stand before the first attribute: for 1 2 @exact 1 that is 2.
    const qlong given = argc > 0 && argv ? attr_args_offset(static_cast<int16_t>(argc), argv) : 0;
    atom zero;
    atom_setlong(&zero, 0);
    const atom *values = given > 0 ? argv : &zero;
    const qlong count = given > 0 ? given : 1;
    // A box without values gets the single value 0 and starts loose.
    x->loose = given > 0 ? 0 : 1;
    x->exact = 0;
    x->values = static_cast<atom *>(sysmem_newptrclear(count * sizeof(atom)));
    x->outs = static_cast<outlet **>(sysmem_newptrclear(count * sizeof(outlet *)));
    x->proxies = static_cast<proxy **>(sysmem_newptrclear(count * sizeof(proxy *)));
    if (!x->values || !x->outs || !x->proxies) {
        object_error(reinterpret_cast<object *>(gensym("#B")->thing), "select: out of memory");
        object_free(x);
        return nullptr;
    }
    x->count = count;
    for (qlong i = 0; i < count; i++)
        x->values[i] = values[i];
    // All proxies report through inletnum, numbered from 1 because 0 is the leftmost inlet.
    for (qlong i = count; i >= 1; i--)
        x->proxies[i - 1] = proxy_new(x, i, &x->inletnum);
    // Made from right to left, so the no-match outlet, made first, is the rightmost.
    x->nomatch = outlet_new(x, nullptr);
    for (qlong i = count - 1; i >= 0; i--)
        x->outs[i] = bangout(x);
    // Attributes come after the defaults above; set any earlier, an "exact" typed in the box would
    // be overwritten with 0.
    if (argc > 0 && argv)
        attr_args_process(x, static_cast<int16_t>(argc), argv);
    return x;
}

// The property is attached to the attribute "exact", which make_select_class adds before it calls
// this.
void select_add_property(qorclass *c, const char *property, const char *type, symbol *value) {
    atom a;
    atom_setsym(&a, value);
    class_attr_addattr_atoms(c, gensym("exact"), gensym(property), gensym(type), 0, 1, &a);
}

void make_select_class() {
    qorclass *c = class_new("select", qor::as_method(select_new), qor::as_method(select_free),
                            sizeof(Select), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(select_bang), "bang", 0);
    class_addmethod(c, qor::as_method(select_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(select_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(select_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(select_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(select_in1), "in1", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(select_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    // The attribute writes straight into the field at this offset, with no accessors of its own,
    // so switching it leaves `loose` as it is.
    class_addattr(c, attr_offset_new(gensym("exact"), gensym("char"), 0, nullptr, nullptr,
                                     qlong(offsetof(Select, exact))));
    select_add_property(c, "style", "symbol", gensym("onoff"));
    select_add_property(c, "label", "symbol", gensym_tr("Match Float Values"));
    select_add_property(c, "introduced", "symbol", gensym("8.1.2"));
    class_register(gensym("box"), c);
    // Stays null when the class could not be made, which select_qnew checks before it builds an
    // object.
    s_select_class = c;
}

} // namespace

void select_initclass() {
    static std::once_flag once;
    std::call_once(once, make_select_class);
}

void *select_qnew(symbol *s, qlong argc, atom *argv) {
    // An old document may come this way before the class exists; when it does exist, the call
    // changes nothing.
    select_initclass();
    return s_select_class ? select_new(s, argc, argv) : nullptr;
}
