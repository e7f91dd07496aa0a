/*
** boxes/base/box_from_dictionary.cpp
** Making a box from its creation dictionary.
*/
#include "boxes/base/box_from_dictionary.h"

#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/object.h"

namespace qor {

// Builds a box from the dictionary among its creation arguments, returning null before allocating
// when class or dictionary is missing, and freeing the box if jbox_new fails.
jbox *box_from_dictionary(qorclass *c, qlong flags, qlong argc, atom *argv, void (*init)(jbox *)) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d || !c)
        return nullptr;
    auto *b = static_cast<jbox *>(object_alloc(c));
    if (!b)
        return nullptr;
    if (jbox_new(b, flags, argc, argv) != QERR_NONE) {
        object_free(b);
        return nullptr;
    }
    b->b_object = &b->b_ob;
    if (init)
        init(b);
    // Runs after init, so dictionary values replace the defaults set there.
    attr_dictionary_process(b, d);
    jbox_ready(b);
    return b;
}

} // namespace qor
