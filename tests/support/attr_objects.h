/*
** tests/support/attr_objects.h
** The objects an object-valued attribute (or any call handing out atoms of
** objects) holds, and the numbers a numeric
** one holds, read as a caller would.
*/
#pragma once

#include "qor/atom.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <vector>

namespace qor::test {

// The objects of n atoms handed out by a call, the atoms freed.
inline std::vector<object *> taken_objects(qlong n, atom *a) {
    std::vector<object *> out;
    for (qlong i = 0; i < n; i++)
        out.push_back(static_cast<object *>(atom_getobj(a + i)));
    if (a)
        sysmem_freeptr(a);
    return out;
}

inline std::vector<object *> attr_objects(object *x, const char *name) {
    qlong n = 0;
    atom *a = nullptr;
    object_attr_getvalueof(x, gensym(name), &n, &a);
    return taken_objects(n, a);
}

inline std::vector<double> attr_floats(object *x, const char *name) {
    qlong n = 0;
    atom *a = nullptr;
    object_attr_getvalueof(x, gensym(name), &n, &a);
    std::vector<double> out;
    for (qlong i = 0; i < n; i++)
        out.push_back(atom_getfloat(a + i));
    if (a)
        sysmem_freeptr(a);
    return out;
}

} // namespace qor::test
