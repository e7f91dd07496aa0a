/*
** parameters/mapping/parameter_mapobj.cpp
** The "mappings" object: a patch's hold on its top-level patcher's
** mapping table. It switches mapping mode ("midi", "key"), opens the
** mappings window ("open"), and reads and writes mapping files ("read",
** "write", and setting "file", which loads and keeps nothing).
*/
#include "parameters/mapping/parameter_map_record.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <cstddef>

namespace qor::mapping {

namespace {

// Turns messages to a "mappings" box into work on the mapping table of its top-level patcher. The
// mode messages act at once on that patcher, while "open", "read" and "write" are deferred and
// look the table up only when the deferred call runs. Setting "file" joins the same path as
// "read". The object keeps the top-level patcher but not the table, which table() fetches anew for
// each use.
struct _parameter_mapobj {
    object ob;
    object *obex;
    object *toppatcher; // found on first need, then kept
    symbol *file;
};
typedef struct _parameter_mapobj parameter_mapobj;

// Set once registration is complete; it also tells mapobj_initclass that the work is done.
qorclass *g_class = nullptr;

// Only a successful lookup is kept. A call made before the box has its "#P" entry returns null,
// and the next call tries again.
object *toppatcher(parameter_mapobj *x) {
    if (!x->toppatcher) {
        void *patcher = nullptr;
        if (object_obex_lookup(x, gensym("#P"), &patcher) == QERR_NONE && patcher)
            x->toppatcher = jpatcher_get_toppatcher(static_cast<object *>(patcher));
    }
    return x->toppatcher;
}

// Null when there is no top-level patcher; double-click, read and write then do nothing.
parameter_map *table(parameter_mapobj *x) {
    object *top = toppatcher(x);
    return top ? parameter_map_frompatcher(top, 1) : nullptr;
}

// An empty message or a symbol argument changes nothing. Any nonzero number switches the mode on:
// "midi 5" passes 1, "key 0" passes 0.
void switch_mode(parameter_mapobj *x, symbol *srctype, qlong argc, atom *argv) {
    if (argc < 1 || atom_gettype(argv) == ATOM_SYM)
        return;
    object *top = toppatcher(x);
    if (!top) {
        object_error(&x->ob, "mappings: not in a patcher");
        return;
    }
    // Any nonzero result is reported as a missing source, under the name of the mode asked for.
    if (parameter_map_mappingenabled(top, srctype, atom_getlong(argv) ? 1 : 0) != 0)
        object_error(&x->ob, "mappings: no mapping source %s", srctype->name);
}

void mapobj_midi(parameter_mapobj *x, symbol *, qlong argc, atom *argv) {
    switch_mode(x, syms().midi, argc, argv);
}

void mapobj_key(parameter_mapobj *x, symbol *, qlong argc, atom *argv) {
    switch_mode(x, syms().key, argc, argv);
}

void mapobj_dblclick(parameter_mapobj *x) {
    if (parameter_map *t = table(x))
        open_window(t);
}

// Adapts mapobj_dblclick to the signature defer calls, so "open" and a double-click end in the
// same code.
void deferred_dblclick(void *x, symbol *, short, atom *) {
    mapobj_dblclick(static_cast<parameter_mapobj *>(x));
}

void mapobj_open(parameter_mapobj *x) { defer(x, deferred_dblclick, nullptr, 0, nullptr); }

// A missing or non-symbol argument gives the empty symbol, not null, so loading and saving are
// handed a symbol in either case.
symbol *file_argument(short argc, atom *argv) {
    return argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : syms().empty;
}

void deferred_read(void *o, symbol *, short argc, atom *argv) {
    auto *x = static_cast<parameter_mapobj *>(o);
    if (parameter_map *t = table(x))
        load_mappings(&x->ob, t, file_argument(argc, argv));
}

void deferred_write(void *o, symbol *, short argc, atom *argv) {
    auto *x = static_cast<parameter_mapobj *>(o);
    if (parameter_map *t = table(x))
        save_mappings(&x->ob, t, file_argument(argc, argv));
}

// Only the first atom is passed on: "read a b" defers with a count of 1. Reducing the count to 0
// or 1 also keeps it within a short, however long the message.
void mapobj_read(parameter_mapobj *x, symbol *s, qlong argc, atom *argv) {
    defer(x, deferred_read, s, short(argc > 0 ? 1 : 0), argv);
}

void mapobj_write(parameter_mapobj *x, symbol *s, qlong argc, atom *argv) {
    defer(x, deferred_write, s, short(argc > 0 ? 1 : 0), argv);
}

// A named file is loaded, not kept: the attribute reads back empty. The
// load waits for the main queue, so that a box being made is in its
// patcher by then.
qerr mapobj_file_set(parameter_mapobj *x, void *, qlong argc, atom *argv) {
    symbol *name = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    // Anything but a non-empty symbol falls through and just resets the field; no load is queued.
    if (name && name->name[0]) {
        atom a;
        atom_setsym(&a, name);
        // Queued in the form deferred_read expects from a "read" message: one symbol atom.
        defer_low(x, deferred_read, gensym("read"), 1, &a);
        return QERR_NONE;
    }
    x->file = syms().empty;
    return QERR_NONE;
}

void *mapobj_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<parameter_mapobj *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // Both fields are set before the attribute arguments are processed, since a typed "file"
    // attribute runs mapobj_file_set on this object. toppatcher() also relies on null meaning not
    // yet found.
    x->toppatcher = nullptr;
    x->file = syms().empty;
    attr_args_process(x, short(argc), argv);
    return x;
}

void add_property(qorclass *c, const char *property, const char *type, atom value) {
    class_attr_addattr_atoms(c, gensym("file"), gensym(property), gensym(type), 0, 1, &value);
}

} // namespace

// Repeated calls return early. If class_new fails, g_class stays null and a later call tries
// again.
void mapobj_initclass() {
    if (g_class)
        return;
    using qor::as_method;
    qorclass *c = class_new("mappings", as_method(mapobj_new), nullptr, sizeof(parameter_mapobj),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // The obex field holds what toppatcher() looks up under "#P", so the class must know its
    // offset.
    class_obexoffset_set(c, offsetof(parameter_mapobj, obex));
    class_addmethod(c, as_method(mapobj_midi), "midi", ATOM_GIMME, 0);
    class_addmethod(c, as_method(mapobj_key), "key", ATOM_GIMME, 0);
    class_addmethod(c, as_method(mapobj_open), "open", 0);
    // ATOM_CANT keeps this from being sent as an ordinary message; patches use "open".
    class_addmethod(c, as_method(mapobj_dblclick), "dblclick", ATOM_CANT, 0);
    class_addmethod(c, as_method(mapobj_read), "read", ATOM_GIMME, 0);
    class_addmethod(c, as_method(mapobj_write), "write", ATOM_GIMME, 0);
    // With no getter given, reading uses the field at this offset, while setting goes through
    // mapobj_file_set. The attribute must exist before the properties below are attached to it.
    class_addattr(c, attr_offset_new(gensym("file"), gensym("symbol"), 0, nullptr,
                                     as_method(mapobj_file_set),
                                     qlong(offsetof(parameter_mapobj, file))));
    atom a;
    atom_setsym(&a, gensym("file"));
    add_property(c, "style", "symbol", a);
    atom_setsym(&a, gensym_tr("Mappings File"));
    add_property(c, "label", "symbol", a);
    atom_setlong(&a, 1);
    add_property(c, "save", "long", a);
    // Registered under "box" so that the object can be made in a patcher.
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace qor::mapping
