#pragma once

// What the targets that drive a device's parameter hub share: a patcher
// made outside any load, light boxes in it, and records of a chosen name,
// type, visibility and order registered with the patcher's hub.
#include "tests/patcher/document/light_box.h"

#include "fuzz/fuzz_registry.h"
#include "support/boot.h"

#include "parameters/record/param_object.h"

#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdlib>

namespace qor::fuzz {

inline void check(bool ok) {
    if (!ok)
        std::abort();
}

// The one-time set-up of a target that makes patchers and light boxes.
inline void boot_with_patchers() {
    qor::test::boot();
    jpatcher_initclass();
    qor::test::light_box_class();
    warm_registry();
}

inline object *make_patcher() {
    symbol *pound_p = gensym("#P");
    object *loading = pound_p->thing;
    pound_p->thing = nullptr;
    auto *p = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    pound_p->thing = loading;
    check(p != nullptr);
    return p;
}

inline object *light_box(object *p) {
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("qorclass"), gensym("qortest_lightbox"));
    dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, gensym("box"), &d->d_ob);
    atom a, rv;
    atom_setobj(&a, outer);
    atom_setobj(&rv, nullptr);
    object_method_typed(p, gensym("newobject"), 1, &a, &rv);
    object_free(outer);
    return static_cast<object *>(atom_getobj(&rv));
}

inline param_object *parameter(object *p, const char *name, int32_t type, char invisible,
                               qlong order) {
    object *box = light_box(p);
    check(box != nullptr);
    param_object *x = param_object_new(box);
    check(x != nullptr);
    object_obex_store(box, gensym("_parameter"), x);
    x->longname = gensym(name);
    x->type = type;
    x->invisible = invisible;
    x->order = order;
    x->mmin = -1;
    x->mmax = 1;
    param_object_loadfn(x);
    return x;
}

} // namespace qor::fuzz
