// An object with a plain float value, read and written through
// "getvalueof"/"setvalueof" and its "valueof" attribute: the owner the
// parameter benchmarks give their records, one class for all of them.
#pragma once

#include "core/classes/class_record.h"
#include "parameters/record/param_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstddef>

namespace qor::bench {

struct ParameterOwner {
    object ob;
    void *obex;
    double value;
};

inline qerr parameter_owner_get(ParameterOwner *x, qlong *argc, atom **argv) {
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setfloat(*argv, x->value);
    *argc = 1;
    return QERR_NONE;
}

inline qerr parameter_owner_set(ParameterOwner *x, qlong argc, atom *argv) {
    if (argc > 0)
        x->value = atom_getfloat(argv);
    return QERR_NONE;
}

inline qorclass *parameter_owner_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("param_bench_owner", nullptr, nullptr, sizeof(ParameterOwner),
                                nullptr, 0);
        class_obexoffset_set(k, offsetof(ParameterOwner, obex));
        class_addmethod(k, as_method(parameter_owner_get), "getvalueof", ATOM_CANT, 0);
        class_addmethod(k, as_method(parameter_owner_set), "setvalueof", ATOM_CANT, 0);
        class_addattr(k, attr_offset_new(gensym("valueof"), gensym("atom"), 0,
                                         as_method(object_valueof_get),
                                         as_method(object_valueof_set), 0));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

} // namespace qor::bench
