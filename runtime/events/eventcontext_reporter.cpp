/*
** runtime/events/eventcontext_reporter.cpp
** The "eventreporter" box: any message makes it output what caused the
** work in progress — the current event context's kind and variant, its
** data, and the class, document and project of the object it is for.
*/
#include "runtime/events/eventcontext_internal.h"
#include "core/objects/patcher_hooks.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include "core/classes/class_record.h"

#include <mutex>

namespace {

// Answers any message with one "event" list of six atoms: kind, variant, data, class, document and
// project. The first three come from the calling thread's current event context, and
// describe_object fills the last three from the context's object, going through the patcher hooks
// to find its document. Without a context the list keeps its length, with placeholders. The class
// is built once by eventreporter_init, and g_class then serves each new box.
struct eventreporter {
    object ob;
    outlet *out;
};

struct ReporterSymbols {
    symbol *event, *none, *jpatcher, *project, *filename, *name, *patcher_untitled,
        *project_untitled;
};

// Built on the first call, not at program load, so gensym isn't called during static
// initialisation.
const ReporterSymbols &syms() {
    static const ReporterSymbols s = {gensym("event"),
                                      gensym("<none>"),
                                      gensym("jpatcher"),
                                      gensym("project"),
                                      gensym("filename"),
                                      gensym("name"),
                                      gensym("patcher_untitled"),
                                      gensym("project_untitled")};
    return s;
}

bool is_named(symbol *s) { return s && s->name[0]; }

// The outermost patcher of the document the object belongs to, or null.
object *toppatcher_of(object *x) {
    // Both hooks are needed for the walk; with either one unset, no document is reported.
    const qor::PatcherHooks &h = qor::patcher_hooks();
    if (!h.box_patcher || !h.top_patcher)
        return nullptr;
    // A patcher is its own starting point; anything else is asked for the patcher that holds it.
    object *p = object_classname(x) == syms().jpatcher ? x : h.box_patcher(x);
    return p ? h.top_patcher(p) : nullptr;
}

// Class, document and project of the context's object; "<none>" for what
// is missing.
void describe_object(void *o, atom *out) {
    const ReporterSymbols &s = syms();
    // The placeholders go in first, so each early exit below still leaves three valid atoms.
    for (int i = 0; i < 3; i++)
        atom_setsym(out + i, s.none);
    auto *x = static_cast<object *>(o);
    if (!x || object_isnogood(x))
        return;
    atom_setsym(out, object_classname(x));
    if (object *top = toppatcher_of(x)) {
        symbol *file = object_attr_getsym(top, s.filename);
        atom_setsym(out + 1, is_named(file) ? file : s.patcher_untitled);
        if (void *project = object_attr_getobj(top, s.project);
            project && !object_isnogood(project)) {
            symbol *name = object_attr_getsym(project, s.name);
            atom_setsym(out + 2, is_named(name) ? name : s.project_untitled);
        }
    } else if (object_classname(x) == s.project) {
        symbol *name = object_attr_getsym(x, s.name);
        atom_setsym(out + 2, is_named(name) ? name : s.project_untitled);
    }
}

void eventreporter_anything(eventreporter *x, symbol *, qlong, atom *) {
    atom out[6];
    const eventcontext *c = eventcontext_get();
    if (!c) {
        object_post(x, "no event context");
        atom_setsym(out, syms().none);
        atom_setsym(out + 1, syms().none);
        atom_setlong(out + 2, 0);
        describe_object(nullptr, out + 3);
    } else {
        atom_setsym(out, qor::eventcontext_kindname(c->kind));
        atom_setsym(out + 1, qor::eventcontext_variantname(c->variant));
        // The data pointer goes out as a plain integer, for identification only; nothing here
        // reads what it points to.
        atom_setlong(out + 2, static_cast<qlong>(reinterpret_cast<intptr_t>(c->data)));
        describe_object(c->object, out + 3);
    }
    outlet_anything(x->out, syms().event, 6, out);
}

// Declared ahead because make_class passes it to class_new, while its body needs g_class.
void *eventreporter_new(symbol *, qlong, atom *);

qorclass *g_class = nullptr;

void make_class() {
    qorclass *c = class_new("eventreporter", qor::as_method(eventreporter_new), nullptr,
                            sizeof(eventreporter), nullptr, ATOM_GIMME, 0);
    if (!c) {
        error("eventreporter: class could not be made");
        return;
    }
    class_addmethod(c, qor::as_method(eventreporter_anything), "anything", ATOM_GIMME, 0);
    class_register(gensym("box"), c);
    // Set last, once the class has its method and has been handed to class_register.
    g_class = c;
}

void *eventreporter_new(symbol *, qlong, atom *) {
    auto *x = static_cast<eventreporter *>(object_alloc(g_class));
    if (x)
        x->out = outlet_new(x, nullptr);
    return x;
}

} // namespace

extern "C" {

void eventreporter_init(void) {
    static std::once_flag once;
    std::call_once(once, make_class);
}

} // extern "C"
