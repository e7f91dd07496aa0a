/*
** boxes/pvar/pvar.cpp
** The named-box forwarder: its class, creation and end, the messages it
** passes to the named box's object, and joining its outlets to that
** object's as boxes take and drop the name.
**
** The forwarder listens to the object it is joined to: when that object
** ends, the forwarder leaves its outlets while they still exist and forgets
** it, so it never touches an object that is gone.
*/
#include "boxes/pvar/pvar.h"

#include "core/classes/class_record.h"
#include "patcher/naming/patcher_naming.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdio>
#include <mutex>

namespace {

// Routes each incoming message to the object in whichever box holds the name at that moment, and
// adds its own outlets to that object's outlets so that output arrives here too. Messages look the
// name up afresh through pvar_lookup, while the outlet joins last between calls and are recorded
// in target and connected. pvar_connect makes those joins and pvar_disconnect undoes them;
// creation, loadbang, a changed name, the target's end and the patcher's listener calls go through
// this pair. pvar_initclass must run before pvar_new, which allocates from g_class.
qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

using qor::as_method;

bool named(const t_pvar *x) { return x->name && x->name->name[0]; }

// Read while the forwarder is being created, when "#P" is bound to the patcher under construction.
// A null answer leaves the forwarder without a patcher, and pvar_lookup then finds nothing.
object *loading_patcher() {
    symbol *loading = sym("#P");
    return loading->thing;
}

void *pvar_int(t_pvar *x, qlong n) {
    if (object *o = pvar_lookup(x))
        object_method(o, sym("int"), reinterpret_cast<void *>(n));
    return nullptr;
}

void *pvar_float(t_pvar *x, double f) {
    if (object *o = pvar_lookup(x)) {
        // A double cannot travel as a pointer-sized argument the way pvar_int sends its number, so
        // it goes in an atom through the typed call.
        atom a;
        atom_setfloat(&a, f);
        object_method_typed(o, sym("float"), 1, &a, nullptr);
    }
    return nullptr;
}

void *pvar_bang(t_pvar *x) {
    if (object *o = pvar_lookup(x))
        object_method(o, sym("bang"));
    return nullptr;
}

// "list", "preset" and every other selector pass on as they came.
void *pvar_anything(t_pvar *x, symbol *s, qlong argc, atom *argv) {
    if (object *o = pvar_lookup(x))
        object_method_typed(o, s, argc, argv, nullptr);
    return nullptr;
}

// Second chance for a name that had no box at creation, as when the named box comes later in the
// document. If there is still none, pending stays set and pvar_connectsym can join later.
void *pvar_loadbang(t_pvar *x) {
    if (!x->pending)
        return nullptr;
    if (g_qor_debug)
        post("pvar_loadbang %s", x->name->name);
    if (object *o = pvar_lookup(x))
        pvar_connect(x, o);
    return nullptr;
}

void *pvar_setname(t_pvar *x, symbol *s) {
    // Symbols are unique per text, so comparing pointers compares names; setting the same name
    // again keeps the present joins.
    if (!s || s == x->name)
        return nullptr;
    // Must come before the lookup: when no box has the new name, pvar_connect is not called and
    // the outlets would stay joined to the old object.
    if (x->target)
        pvar_disconnect(x);
    x->name = s;
    if (object *o = pvar_lookup(x))
        pvar_connect(x, o);
    return nullptr;
}

// Cut to the caller's buffer, the size every assistance text has.
constexpr size_t kAssistBuffer = 512;

void *pvar_assist(t_pvar *x, void *, qlong kind, qlong index, char *text) {
    if (!text)
        return nullptr;
    const char *status = pvar_lookup(x) ? "Connected" : "Disconnected";
    if (kind == 1) {
        std::snprintf(text, kAssistBuffer, "Messages for Object %s (%s)", x->name->name, status);
        return nullptr;
    }
    // The range test comes first because connected has count entries and is not allocated when
    // count is 0. Indexes start at 0 but are shown from 1, so index 0 reads "output 1".
    const bool in_use = index >= 0 && index < x->count && x->connected[index];
    std::snprintf(text, kAssistBuffer, "Object %s (%s) output %ld (%s)", x->name->name, status,
                  long(index + 1), in_use ? "In Use" : "Not In Use");
    return nullptr;
}

// The joined object is ending: its outlets still exist, so the forwarder
// leaves them now rather than after they are freed.
void *pvar_notify(t_pvar *x, symbol *, symbol *msg, void *sender, void *) {
    // The sender is compared with target so that the end of some other object leaves the joins
    // alone.
    if (msg == sym("free") && sender && sender == x->target)
        pvar_disconnect(x);
    return nullptr;
}

void make_class() {
    qorclass *c = class_new("pvar", as_method(pvar_new), as_method(pvar_free), sizeof(t_pvar),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(pvar_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(pvar_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(pvar_bang), "bang", 0);
    class_addmethod(c, as_method(pvar_anything), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(pvar_anything), "preset", ATOM_GIMME, 0);
    class_addmethod(c, as_method(pvar_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(pvar_loadbang), "loadbang", ATOM_CANT, 0);
    class_addmethod(c, as_method(pvar_setname), "setname", ATOM_SYM, 0);
    class_addmethod(c, as_method(pvar_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, as_method(pvar_notify), "notify", ATOM_CANT, 0);
    class_register(sym("box"), c);
    // Set last, so is_forwarder answers false until the class is complete and registered.
    g_class = c;
}

bool is_forwarder(object *o) { return g_class && o && object_class(o) == g_class; }

// object_getmethod answers method_false, not null, for a message the
// object does not take.
bool answers(object *o, symbol *s) {
    method m = object_getmethod(o, s);
    return m && m != method_false;
}

} // namespace

extern "C" {

void pvar_initclass(void) { std::call_once(g_once, make_class); }

void *pvar_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<t_pvar *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // Defaults for missing arguments. "pvar foo 3" gives the name foo and three outlets, "pvar 3"
    // no name and three outlets, "pvar foo" one outlet. The name is a symbol rather than null
    // because the debug posts and the assistance text read it unchecked.
    x->name = sym("");
    x->count = 1;
    x->patcher = loading_patcher();
    // Puts the forwarder on the patcher's list of listeners; pvar_free takes it off again with
    // "deletepvar".
    if (x->patcher)
        object_method(x->patcher, sym("addpvar"), x);
    qlong count_at = 0;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM) {
        x->name = atom_getsym(argv);
        count_at = 1;
    }
    if (argc > count_at && atom_gettype(argv + count_at) == ATOM_LONG) {
        x->count = atom_getlong(argv + count_at);
        if (x->count < 0) {
            object_error(&x->ob, "pvar: bad outlet count argument");
            // A negative count is reported but the object is still made, with no outlets and no
            // arrays.
            x->count = 0;
        }
    }
    if (x->count > 0) {
        // Both arrays start cleared, since a null entry in connected means that outlet is not
        // joined.
        const auto bytes = qlong(sizeof(outlet *)) * x->count;
        x->outlets = static_cast<outlet **>(sysmem_newptrclear(bytes));
        x->connected = static_cast<outlet **>(sysmem_newptrclear(bytes));
        if (!x->outlets || !x->connected) {
            // Ends in pvar_free, which releases the array that was obtained and withdraws the
            // forwarder from the patcher.
            object_free(x);
            return nullptr;
        }
        // c_outlet_new puts each new outlet first: make them right to left.
        for (qlong i = x->count - 1; i >= 0; i--)
            x->outlets[i] = c_outlet_new(x, nullptr);
    }
    if (named(x)) {
        if (object *o = pvar_lookup(x))
            pvar_connect(x, o);
        else
            x->pending = 1;
    }
    return x;
}

void pvar_free(t_pvar *x) {
    // Needs both arrays, so it runs before they are freed.
    if (x->target)
        pvar_disconnect(x);
    sysmem_freeptr(x->connected);
    sysmem_freeptr(x->outlets);
    x->connected = x->outlets = nullptr;
    if (x->patcher)
        object_method(x->patcher, sym("deletepvar"), x);
}

object *pvar_lookup(t_pvar *x) {
    if (!named(x) || !x->patcher)
        return nullptr;
    // The name belongs to the box, but messages and outlets concern the object inside it, hence
    // the second step.
    object *box = jpatcher_getnamedbox(x->patcher, x->name);
    return box ? jbox_get_object(box) : nullptr;
}

void pvar_connect(t_pvar *x, object *target) {
    if (g_qor_debug)
        post("pvar_connect %s", x->name->name);
    // Done even when the target is the same object, so joining again rebuilds the joins instead of
    // adding each outlet twice.
    if (x->target)
        pvar_disconnect(x);
    if (!target)
        return;
    x->target = target;
    // Attaching is what brings the target's "free" message to pvar_notify.
    object_attach_byptr_register(x, target, sym("nobox"));
    const qlong theirs = outlet_count(target);
    // Joins only positions both sides have: with count 4 and a target of two outlets, outlets 0
    // and 1 are joined and entries 2 and 3 stay null.
    for (qlong i = 0; i < x->count && i < theirs; i++) {
        outlet *o = outlet_nth(target, i);
        // Recorded only when the join succeeded, so pvar_disconnect removes exactly what was
        // added.
        if (o && outlet_add(o, x->outlets[i]) == QERR_NONE)
            x->connected[i] = o;
    }
    x->pending = 0;
}

qlong pvar_disconnect(t_pvar *x) {
    if (g_qor_debug)
        post("disconnect %s", x->name->name);
    object *target = x->target;
    // Forgotten before the joins are undone, so a "free" message arriving meanwhile no longer
    // matches in pvar_notify.
    x->target = nullptr;
    for (qlong i = 0; i < x->count; i++)
        if (x->connected[i]) {
            outlet_rm(x->connected[i], x->outlets[i]);
            x->connected[i] = nullptr;
        }
    if (target)
        object_detach_byptr(x, target);
    return x->count;
}

qlong pvar_connectsym(t_pvar *x, symbol *name) {
    if (x && name && name == x->name)
        if (object *o = pvar_lookup(x))
            pvar_connect(x, o);
    return 0;
}

qlong pvar_disconnectsym(t_pvar *x, symbol *name) {
    // The name itself is kept, so another box taking it later is joined through pvar_connectsym.
    if (x && name && name == x->name && x->target)
        pvar_disconnect(x);
    return 0;
}

} // extern "C"

namespace qor {

void pvar_listener_connect(object *listener, symbol *name) {
    // Forwarders are called directly because their class has no "connectsym" or "disconnectsym"
    // method to find.
    if (is_forwarder(listener))
        pvar_connectsym(reinterpret_cast<t_pvar *>(listener), name);
    else if (listener && name && answers(listener, sym("connectsym")))
        object_method(listener, sym("connectsym"), name);
}

void pvar_listener_disconnect(object *listener, symbol *name) {
    if (is_forwarder(listener))
        pvar_disconnectsym(reinterpret_cast<t_pvar *>(listener), name);
    else if (listener && name && answers(listener, sym("disconnectsym")))
        object_method(listener, sym("disconnectsym"), name);
}

} // namespace qor
