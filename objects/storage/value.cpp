/*
** objects/storage/value.cpp
** The "value" object (also "v"): every object of one name shares one
** value, kept in that name's channel. Any message but "bang" replaces it
** without output; "bang" sends it. Objects of a name may live on the
** scheduler thread and the main thread at once: the channel hands the
** atoms over whole under its value lock, and this object sends its own
** copy after the lock is let go, so a receiver may write the value back.
*/
#include "objects/objects_entries.h"
#include "objects/storage/assist_text.h"

#include "core/classes/class_record.h"
#include "core/messaging/through_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdio>
#include <mutex>

namespace {

struct ValueBox {
    object ob;
    outlet *out;
    through *channel;
    symbol *name;
};

qorclass *s_value_class = nullptr;

// A value is read into room on the stack; only a longer one is copied to
// the heap.
constexpr qlong kValueOnStack = 32;

void value_store(ValueBox *x, const atom *prefix, qlong argc, const atom *argv) {
    if (!qor::through_setvalue(x->channel, prefix, argc, argv))
        object_error(x, "%s: cannot hold %lld atoms (at most %d); the value is unchanged",
                     x->name->name, static_cast<long long>(argc + (prefix ? 1 : 0)), INT16_MAX);
}

void value_send(ValueBox *x, qlong argc, atom *argv) {
    if (argc <= 0)
        return;
    const atom &first = argv[0];
    if (argc == 1 && first.a_type == ATOM_LONG)
        outlet_int(x->out, first.a_w.w_long);
    else if (argc == 1 && first.a_type == ATOM_FLOAT)
        outlet_float(x->out, first.a_w.w_float);
    else if (first.a_type == ATOM_SYM)
        outlet_anything(x->out, first.a_w.w_sym, argc - 1, argv + 1);
    else
        outlet_list(x->out, gensym("list"), argc, argv);
}

void value_bang(ValueBox *x) {
    atom local[kValueOnStack];
    qlong n = qor::through_getvalue(x->channel, local, kValueOnStack);
    if (n <= kValueOnStack) {
        value_send(x, n, local);
        return;
    }
    // Another thread may lengthen the value between the asking and the
    // copying: ask again with room for what it has become.
    atom *heap = nullptr;
    for (qlong room = 0; n > room;) {
        sysmem_freeptr(heap);
        room = n;
        heap = static_cast<atom *>(sysmem_newptr(room * qlong(sizeof(atom))));
        if (!heap) {
            object_error(x, "out of memory");
            return;
        }
        n = qor::through_getvalue(x->channel, heap, room);
    }
    value_send(x, n, heap);
    sysmem_freeptr(heap);
}

void value_int(ValueBox *x, qlong n) {
    atom a;
    atom_setlong(&a, n);
    value_store(x, &a, 0, nullptr);
}

void value_float(ValueBox *x, double f) {
    atom a;
    atom_setfloat(&a, f);
    value_store(x, &a, 0, nullptr);
}

void value_list(ValueBox *x, symbol *, qlong argc, atom *argv) { value_store(x, nullptr, argc, argv); }

// "symbol" keeps its selector too: the value sends "symbol s" back out.
void value_anything(ValueBox *x, symbol *s, qlong argc, atom *argv) {
    atom selector;
    atom_setsym(&selector, s);
    value_store(x, &selector, argc, argv);
}

void value_assist(ValueBox *x, void *, qlong io, qlong n, char *s) {
    if (io == qor::objects::kAssistOutlet && n == 0 && s) {
        std::snprintf(s, 512, "Value Shared by All value %s Objects", x->name->name);
        return;
    }
    qor::objects::assist_from(s, io, n, {"int or float Sets Value, bang Causes Output"}, {});
}

object *box_being_made() { return gensym("#B")->thing; }

// Arguments after the name replace the value for every object of the name.
void *value_new(symbol *, qlong argc, atom *argv) {
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM) {
        object_error(box_being_made(), "value: new: missing or bad arguments");
        return nullptr;
    }
    symbol *name = atom_getsym(argv);
    // The channel's own refusal names no box: say it for this one.
    object *bound = name->thing;
    if (bound && qor::object_isvalid(bound) && object_classname(bound) != gensym("through")) {
        object_error(box_being_made(), "%s: already exists", name->name);
        return nullptr;
    }
    auto *x = static_cast<ValueBox *>(object_alloc(s_value_class));
    if (!x)
        return nullptr;
    x->name = name;
    x->channel = through_new(name);
    if (!x->channel) {
        object_free(x);
        return nullptr;
    }
    x->out = outlet_new(x, nullptr);
    if (argc > 1)
        value_store(x, nullptr, argc - 1, argv + 1);
    return x;
}

void value_free(ValueBox *x) {
    if (x->channel)
        through_detach(x->channel);
    x->channel = nullptr;
}

void make_value_class() {
    qorclass *c = class_new("value", qor::as_method(value_new), qor::as_method(value_free),
                            sizeof(ValueBox), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(value_bang), "bang", 0);
    class_addmethod(c, qor::as_method(value_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(value_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(value_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(value_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(value_assist), "assist", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    class_alias(c, gensym("v"));
    s_value_class = c;
}

} // namespace

void value_initclass() {
    static std::once_flag once;
    std::call_once(once, make_value_class);
}
