/*
** objects/control/thispatcher.cpp
** The "thispatcher" box in its least form: every message it takes goes to
** its own patcher, and while it does, its outlets are the ones that
** patcher messages answer through ("g_thispatcher_out", "g_thispatcher_out2").
*/
#include "objects/objects_entries.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstddef>

namespace {

struct ThisPatcher {
    object ob;
    void *obex;
    outlet *left;
    outlet *right;
};

qorclass *g_class = nullptr;

void *thispatcher_new(symbol *, qlong, atom *) {
    auto *x = static_cast<ThisPatcher *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->right = c_outlet_new(x, nullptr);
    x->left = c_outlet_new(x, nullptr);
    return x;
}

// A relay inside a relay lends its outlet and takes the former one back.
void thispatcher_anything(ThisPatcher *x, symbol *s, qlong argc, atom *argv) {
    void *patcher = nullptr;
    if (object_obex_lookup(x, gensym("#P"), &patcher) != QERR_NONE || !patcher)
        return;
    symbol *left = gensym("g_thispatcher_out"), *right = gensym("g_thispatcher_out2");
    object *former_left = left->thing, *former_right = right->thing;
    left->thing = reinterpret_cast<object *>(x->left);
    right->thing = reinterpret_cast<object *>(x->right);
    object_method_typed(patcher, s, argc, argv, nullptr);
    left->thing = former_left;
    right->thing = former_right;
}

} // namespace

void thispatcher_initclass() {
    if (g_class)
        return;
    qorclass *c = class_new("thispatcher", qor::as_method(thispatcher_new), nullptr,
                            sizeof(ThisPatcher), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(ThisPatcher, obex));
    class_addmethod(c, qor::as_method(thispatcher_anything), "anything", ATOM_GIMME, 0);
    class_register(gensym("box"), c);
    g_class = c;
}
