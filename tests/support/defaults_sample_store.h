#pragma once
// A defaults store whose class `cls` defines two defaults: "size", the
// number 1, and "color", four times 0.5. Restoring saved files into it
// shows what a plain value and an array value become.

#include "styles/defaults/defaults_store.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/object.h"

namespace qor::test {

inline object *defaults_sample_store(symbol *cls) {
    object *store = defaults_new();
    if (!store)
        return nullptr;
    atom one, rgba[4];
    atom_setlong(&one, 1);
    for (atom &a : rgba)
        atom_setfloat(&a, 0.5);
    atom array;
    atom_setobj(&array, atomarray_new(4, rgba));
    defaults_class_addattr(store, cls, defaults_define(cls, gensym("size"), nullptr, nullptr,
                                                       nullptr, 0, nullptr, &one));
    defaults_class_addattr(store, cls, defaults_define(cls, gensym("color"), nullptr, nullptr,
                                                       nullptr, 0, nullptr, &array));
    return store;
}

} // namespace qor::test
