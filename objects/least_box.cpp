/*
** objects/least_box.cpp
** The class and creation steps the least user-interface boxes share.
*/
#include "objects/least_box.h"

#include "core/classes/class_record.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace qor {

// Makes a box class unless the name is taken, and builds a box of such a class from its creation
// dictionary, freeing the half-made box when the common box setup fails.
qorclass *least_box_class(const char *name, method make, method free, size_t size, qlong flags) {
    if (class_findbyname(gensym("box"), gensym(name)))
        return nullptr;
    qorclass *c = class_new(name, make, free, qlong(size), nullptr, ATOM_GIMME, 0);
    if (!c)
        return nullptr;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, flags);
    return c;
}

jbox *least_box_new(qorclass *c, qlong flags, qlong argc, atom *argv, void (*init)(jbox *)) {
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
    // The order matters: init sets the box's own defaults first, then the dictionary's attributes
    // replace those that were saved, and only then is the box declared ready.
    if (init)
        init(b);
    attr_dictionary_process(b, d);
    jbox_ready(b);
    return b;
}

} // namespace qor
