/*
** parameters/api/param_api_object.cpp
** The "param.api" object: what the query interface knows of one
** parameter of its patcher's device, sent out as a named dictionary that
** lives only while the message travels. Whoever wants to keep it copies
** it before "dictionary" returns.
*/
#include "parameters/api/param_api_object.h"
#include "parameters/api/parameter_api.h"

#include "runtime/startup/startup_internal.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/dictobj.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

namespace {

struct param_api {
    object ob;
    object *patcher; // the patcher it was made in, not owned
    symbol *name;    // the default parameter name, or null
    outlet *out;
};

qorclass *g_class = nullptr;
bool (*g_started)() = [] { return qor::startup_ran(); };
bool g_warned = false;

// Only objects made once the application runs are warned about: those
// of the start-up folders are the application's own.
void warn_once() {
    if (g_warned || !g_started())
        return;
    g_warned = true;
    warn("the param.api object is unsupported and subject to change.");
}

void *param_api_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<param_api *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->patcher = gensym("#P")->thing;
    x->name = nullptr;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM && atom_getsym(argv)->name[0])
        x->name = atom_getsym(argv);
    else if (argc > 0 && atom_gettype(argv) != ATOM_SYM)
        object_error(&x->ob, "the parameter name must be a symbol: argument ignored");
    x->out = outlet_new(x, nullptr);
    warn_once();
    return x;
}

dictionary *info_dictionary(const param_api_info &info) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendstring(d, gensym("longname"), info.longname ? info.longname->name : "");
    dictionary_appendstring(d, gensym("shortname"), info.shortname ? info.shortname->name : "");
    dictionary_appendlong(d, gensym("type"), info.type);
    dictionary_appendfloat(d, gensym("min"), info.min);
    dictionary_appendfloat(d, gensym("zod"), info.max);
    return d;
}

void param_api_getinfo(param_api *x, symbol *, qlong argc, atom *argv) {
    symbol *name = x->name;
    if (argc > 0) {
        if (atom_gettype(argv) != ATOM_SYM) {
            object_error(&x->ob, "getinfo: the parameter name must be a symbol");
            return;
        }
        if (atom_getsym(argv)->name[0])
            name = atom_getsym(argv);
    }
    param_api_info info{};
    if (!name || parameter_api_getinfo(x->patcher, name, &info) != QERR_NONE)
        return;
    dictionary *d = info_dictionary(info);
    symbol *registered = nullptr;
    d = d ? dictobj_register(d, &registered) : nullptr;
    if (!d) {
        object_error(&x->ob, "getinfo: no dictionary could be made for %s", name->name);
        return;
    }
    atom a;
    atom_setsym(&a, registered);
    outlet_anything(x->out, gensym("dictionary"), 1, &a);
    // Receivers that keep it hold a reference of their own.
    dictobj_unregister(d);
    object_free(d);
}

} // namespace

extern "C" {

void param_api_initclass(void) {
    if (g_class)
        return;
    using qor::as_method;
    qorclass *c = class_new("param.api", as_method(param_api_new), nullptr, sizeof(param_api),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(param_api_getinfo), "getinfo", ATOM_GIMME, 0);
    class_register(gensym("box"), c);
    g_class = c;
}

void param_api_set_started_probe(bool (*started)()) {
    g_started = started ? started : [] { return qor::startup_ran(); };
    g_warned = false;
}

} // extern "C"
