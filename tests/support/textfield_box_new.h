#pragma once
// The test box classes that carry a text field make their boxes alike: a
// text-field box from the box dictionary, its attributes applied, ready.

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/object.h"

namespace qor::test {

// `Box` begins with its jbox `b`.
template <class Box> void *textfield_box_new(qorclass *c, qlong argc, atom *argv) {
    auto *x = static_cast<Box *>(object_alloc(c));
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, JBOX_TEXTFIELD, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.b_object = &x->b.b_ob;
    attr_dictionary_process(x, static_cast<dictionary *>(atom_getobj(argv)));
    jbox_ready(&x->b);
    return x;
}

} // namespace qor::test
