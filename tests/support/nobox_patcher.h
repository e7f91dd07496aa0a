#pragma once
// A patcher of no document at a rectangle, made the way the program's own
// windows make theirs, for tests and fuzz targets that need boxes in one.

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace qor::test {

inline object *nobox_patcher(double x, double y, double w, double h) {
    dictionary *d = dictionary_new();
    atom rect[4];
    atom_setfloat(rect, x);
    atom_setfloat(rect + 1, y);
    atom_setfloat(rect + 2, w);
    atom_setfloat(rect + 3, h);
    dictionary_appendatoms(d, gensym("rect"), 4, rect);
    atom a;
    atom_setobj(&a, d);
    auto *p = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    object_free(d);
    return p;
}

} // namespace qor::test
