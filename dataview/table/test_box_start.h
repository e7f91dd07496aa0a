/*
** dataview/table/test_box_start.h
** What every data view test box does first and last: a box made only from
** its box dictionary (none, no box), with one outlet; and its class's
** methods added from a table.
*/
#pragma once

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/legacy.h"
#include "qor/obex.h"
#include "qor/object.h"

#include <cstddef>

namespace qor {

// `Box` begins with its jbox `b` and has an `outlet`. Null without a
// dictionary argument or when the box cannot be made; `d` is the dictionary.
template <class Box> Box *test_box_start(qorclass *c, qlong flags, qlong argc, atom *argv, dictionary *&d) {
    d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d)
        return nullptr;
    auto *x = static_cast<Box *>(object_alloc(c));
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, flags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.b_object = &x->b.b_ob;
    x->outlet = outlet_new(x, nullptr);
    return x;
}

struct TestBoxMethod {
    const char *name;
    method m;
};

// The methods of the table, all of that argument type.
template <size_t N> void test_box_methods(qorclass *c, const TestBoxMethod (&methods)[N], short type) {
    for (const TestBoxMethod &m : methods)
        class_addmethod(c, m.m, m.name, type, 0);
}

} // namespace qor
