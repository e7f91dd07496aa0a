/*
** objects/control/pcontrol.cpp
** The "pcontrol" object: controls the subpatchers its outlet feeds
** (enabling their objects, opening and closing their windows) and opens
** documents by name. Every action waits for a later main-thread pass, so
** a patcher it closes or a document it loads never frees or rebuilds the
** patch while this object's message is still running.
*/
#include "objects/objects_entries.h"
#include "objects/storage/assist_text.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/help.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/loader.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstddef>
#include <mutex>

namespace {

struct PControl {
    object ob;
    void *obex;
    outlet *out;
    object *patcher;
};

qorclass *s_class = nullptr;

symbol *sym(const char *name) { return gensym(name); }

// Only subpatchers answer: the objects fed whose class is this patcher's.
void to_subpatchers(PControl *x, const char *selector, qlong argc, atom *argv) {
    if (x->patcher)
        outlet_msg(x->out, object_classname(x->patcher), sym(selector), argc, argv);
}

void enable_now(PControl *x, symbol *, short argc, atom *argv) {
    atom rock[2];
    atom_setlong(rock, argc > 0 ? atom_getlong(argv) : 0);
    atom_setlong(rock + 1, argc > 1 ? atom_getlong(argv + 1) : 0);
    to_subpatchers(x, "setrock", 2, rock);
}

void open_now(PControl *x, symbol *, short, atom *) { to_subpatchers(x, "dblclick", 0, nullptr); }
void close_now(PControl *x, symbol *, short, atom *) { to_subpatchers(x, "wclose", 0, nullptr); }

// "load" and "loadunique" show what they open; "shroud" keeps it hidden;
// "loadunique" brings an open top-level window of the document forward.
void load_now(PControl *, symbol *s, short argc, atom *argv) {
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    const bool show = s != sym("shroud");
    const bool reuse = s == sym("loadunique");
    nameload_unique(atom_getsym(argv)->name, argc - 1, argv + 1, show, reuse);
}

void help_now(PControl *, symbol *, short argc, atom *argv) {
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM)
        classname_openhelp(atom_getsym(argv)->name);
}

void later(PControl *x, void (*fn)(PControl *, symbol *, short, atom *), symbol *s, qlong argc,
           atom *argv) {
    defer_low(x, reinterpret_cast<deferfn>(fn), s, short(argc > 0x7fff ? 0x7fff : argc), argv);
}

void pcontrol_enable(PControl *x, qlong n, qlong m) {
    atom rock[2];
    atom_setlong(rock, n);
    atom_setlong(rock + 1, m);
    later(x, enable_now, sym("enable"), 2, rock);
}
void pcontrol_open(PControl *x) { later(x, open_now, sym("open"), 0, nullptr); }
void pcontrol_close(PControl *x) { later(x, close_now, sym("close"), 0, nullptr); }
void pcontrol_load(PControl *x, symbol *s, qlong argc, atom *argv) {
    later(x, load_now, s, argc, argv);
}
void pcontrol_help(PControl *x, symbol *s, qlong argc, atom *argv) {
    later(x, help_now, s, argc, argv);
}

void pcontrol_assist(PControl *, void *, qlong io, qlong n, char *s) {
    qor::objects::assist_from(s, io, n, {" Control Message to Send to Patcher Window"},
                              {" Connect to Inlet of Patcher to be Controlled"});
}

void *pcontrol_new(symbol *, qlong, atom *) {
    auto *x = static_cast<PControl *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    void *patcher = nullptr;
    if (object_obex_lookup(x, sym("#P"), &patcher) == QERR_NONE)
        x->patcher = static_cast<object *>(patcher);
    x->out = outlet_new(x, nullptr);
    return x;
}

void make_class() {
    qorclass *c = class_new("pcontrol", qor::as_method(pcontrol_new), nullptr, sizeof(PControl),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(PControl, obex));
    class_addmethod(c, qor::as_method(pcontrol_enable), "enable", ATOM_LONG, ATOM_DEFLONG, 0);
    class_addmethod(c, qor::as_method(pcontrol_open), "open", 0);
    class_addmethod(c, qor::as_method(pcontrol_close), "close", 0);
    for (const char *load : {"load", "loadunique", "shroud"})
        class_addmethod(c, qor::as_method(pcontrol_load), load, ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(pcontrol_help), "help", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(pcontrol_assist), "assist", ATOM_CANT, 0);
    class_register(sym("box"), c);
    s_class = c;
}

} // namespace

void pcontrol_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
}
