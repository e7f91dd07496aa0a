#pragma once
// Test box classes make their boxes alike: a box from the box dictionary
// with the class's flags, its attributes applied, ready. A class that must
// set a member before the box reads its dictionary passes `prepare`.

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/object.h"

namespace qor::test {

// `Box` begins with its jbox `b`.
template <class Box, class Prepare>
void *box_new_ready(qorclass *c, long flags, qlong argc, atom *argv, Prepare prepare) {
    auto *x = static_cast<Box *>(object_alloc(c));
    if (!x)
        return nullptr;
    prepare(x);
    if (jbox_new(&x->b, flags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.b_object = &x->b.b_ob;
    attr_dictionary_process(x, static_cast<dictionary *>(atom_getobj(argv)));
    jbox_ready(&x->b);
    return x;
}

template <class Box> void *box_new_ready(qorclass *c, long flags, qlong argc, atom *argv) {
    return box_new_ready<Box>(c, flags, argc, argv, [](Box *) {});
}

template <class Box> void *textfield_box_new(qorclass *c, qlong argc, atom *argv) {
    return box_new_ready<Box>(c, JBOX_TEXTFIELD, argc, argv);
}

} // namespace qor::test
