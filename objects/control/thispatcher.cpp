/*
** objects/control/thispatcher.cpp
** The "thispatcher" object: the messages it takes go to its own patcher
** (scripting, window control, saving). While a message runs, its outlets
** are the ones that patcher answers through ("g_thispatcher_out",
** "g_thispatcher_out2"). It is bound to "#Q" so that the window messages
** a document saved for it reach it again when the document loads.
**
** A message that may free the patcher ("wclose", "replace", "patcher")
** waits for a later main-thread pass, so this object is not freed inside
** its own forwarding; so does "window" addressed to an object no longer
** bound to "#Q" (the document's own are done loading by then).
*/
#include "objects/objects_entries.h"
#include "objects/storage/assist_text.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/systhread.h"

#include <cstddef>
#include <initializer_list>
#include <mutex>

namespace {

struct ThisPatcher {
    object ob;
    void *obex;
    outlet *left;
    outlet *right;
    object *patcher;
    char savewindow;
};

qorclass *s_class = nullptr;

symbol *sym(const char *name) { return gensym(name); }
symbol *bound_name() { return sym("#Q"); }
bool is_bound(ThisPatcher *x) { return bound_name()->thing == &x->ob; }

void unbind(ThisPatcher *x) {
    if (is_bound(x))
        bound_name()->thing = nullptr;
}

// A relay inside a relay lends its outlets and takes the former ones back.
void forward(ThisPatcher *x, symbol *s, short argc, atom *argv) {
    if (!x->patcher)
        return;
    if (s == sym("bgcolor"))
        s = sym("locked_bgcolor");
    symbol *left = sym("g_thispatcher_out"), *right = sym("g_thispatcher_out2");
    object *former_left = left->thing, *former_right = right->thing;
    left->thing = reinterpret_cast<object *>(x->left);
    right->thing = reinterpret_cast<object *>(x->right);
    object_method_typed(x->patcher, s, argc, argv, nullptr);
    left->thing = former_left;
    right->thing = former_right;
}

bool always_later(ThisPatcher *x, symbol *s) {
    return s == sym("wclose") || s == sym("replace") || s == sym("patcher") ||
           (s == sym("window") && !is_bound(x));
}

void thispatcher_anything(ThisPatcher *x, symbol *s, qlong argc, atom *argv) {
    const auto n = short(argc > 0x7fff ? 0x7fff : argc);
    const auto fn = reinterpret_cast<deferfn>(forward);
    if (always_later(x, s))
        defer_low(x, fn, s, n, argv);
    else if (systhread_ismainthread())
        forward(x, s, n, argv);
    else
        defer_medium(x, fn, s, n, argv);
}

void thispatcher_end(ThisPatcher *x) { unbind(x); }

void thispatcher_savewindow(ThisPatcher *x, qlong on) { x->savewindow = on ? 1 : 0; }

// A tab of the top patcher, by index or by name, shown in its view.
void show_tab(ThisPatcher *x, symbol *, short argc, atom *argv) {
    object *top = x->patcher ? jpatcher_get_toppatcher(x->patcher) : nullptr;
    if (!top || argc < 1)
        return;
    void *tab = nullptr;
    if (atom_gettype(argv) == ATOM_LONG)
        tab = object_method(top, sym("gettabpatcherbyindex"),
                            reinterpret_cast<void *>(atom_getlong(argv)));
    else if (atom_gettype(argv) == ATOM_SYM)
        tab = object_method(top, sym("gettabpatcherbyname"), atom_getsym(argv));
    else
        return;
    object *view = tab ? jpatcher_get_firstview(static_cast<object *>(tab)) : nullptr;
    if (view)
        object_method(view, sym("showtab"));
}

void thispatcher_setactivetab(ThisPatcher *x, symbol *s, qlong argc, atom *argv) {
    const auto n = short(argc > 0 ? 1 : 0);
    if (systhread_ismainthread())
        show_tab(x, s, n, argv);
    else
        defer_medium(x, reinterpret_cast<deferfn>(show_tab), s, n, argv);
}

void append(binbuf *b, std::initializer_list<atom> atoms) {
    binbuf_insert(b, nullptr, qlong(atoms.size()), const_cast<atom *>(atoms.begin()));
}

atom sym_atom(const char *name) {
    atom a;
    atom_setsym(&a, sym(name));
    return a;
}

atom long_atom(qlong n) {
    atom a;
    atom_setlong(&a, n);
    return a;
}

// The document recreates this object, then hands its window messages to
// it through "#Q", and lets it go with "end".
void thispatcher_save(ThisPatcher *x, binbuf *b) {
    if (!b)
        return;
    append(b, {sym_atom("#N"), sym_atom("thispatcher")});
    if (x->savewindow && x->patcher) {
        object_method(x->patcher, sym("savewindow"), b, bound_name());
        append(b, {sym_atom("#Q"), sym_atom("savewindow"), long_atom(1)});
    }
    append(b, {sym_atom("#Q"), sym_atom("end")});
}

void thispatcher_assist(ThisPatcher *, void *, qlong io, qlong n, char *s) {
    qor::objects::assist_from(s, io, n, {" Messages (write,dispose,etc.) to Send to Patcher"},
                              {" Output From window info Messages",
                               " Pathname If patcher Is a File"});
}

void *thispatcher_new(symbol *, qlong, atom *) {
    auto *x = static_cast<ThisPatcher *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    void *patcher = nullptr;
    if (object_obex_lookup(x, sym("#P"), &patcher) == QERR_NONE)
        x->patcher = static_cast<object *>(patcher);
    x->right = outlet_new(x, nullptr);
    x->left = outlet_new(x, nullptr);
    bound_name()->thing = &x->ob;
    return x;
}

// A document read without its "#Q end", or an object deleted before the
// document let it go, would leave "#Q" naming freed memory.
void thispatcher_free(ThisPatcher *x) { unbind(x); }

void make_class() {
    qorclass *c = class_new("thispatcher", qor::as_method(thispatcher_new),
                            qor::as_method(thispatcher_free), sizeof(ThisPatcher), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(ThisPatcher, obex));
    class_addmethod(c, qor::as_method(thispatcher_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(thispatcher_end), "end", 0);
    class_addmethod(c, qor::as_method(thispatcher_savewindow), "savewindow", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(thispatcher_setactivetab), "setactivetab", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(thispatcher_save), "save", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(thispatcher_assist), "assist", ATOM_CANT, 0);
    class_register(sym("box"), c);
    s_class = c;
}

} // namespace

void thispatcher_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
}
