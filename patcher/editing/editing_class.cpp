/*
** patcher/editing/editing_class.cpp
** The patcher's box messages, added to the patcher class: "newobject",
** "remove", and the creation messages with legacy arguments.
*/
#include "patcher/editing/patcher_editing.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/class.h"

#include <cstdint>
#include <initializer_list>

namespace {

void *newobject_msg(object *p, symbol *s, qlong argc, atom *argv, atom *result) {
    return reinterpret_cast<void *>(jpatcher_newobject(p, s, argc, argv, result));
}

void *remove_msg(object *p, symbol *s, qlong argc, atom *argv) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(jpatcher_remove(p, s, argc, argv)));
}

// Called from "newobject" the atoms still start with the message's name.
void *creation_msg(object *p, symbol *s, qlong argc, atom *argv) {
    if (argc > 0 && argv[0].a_type == ATOM_SYM && argv[0].a_w.w_sym == s) {
        argc--;
        argv++;
    }
    return jpatcher_newinstance(p, s, argc, argv);
}

} // namespace

extern "C" void jpatcher_editing_initclass(qorclass *c) {
    class_addmethod(c, qor::as_method(newobject_msg), "newobject", ATOM_GIMMEBACK, 0);
    class_addmethod(c, qor::as_method(remove_msg), "remove", ATOM_GIMME, 0);
    for (const char *name : {"button", "toggle", "slider", "message", "newobj", "newex", "comment",
                             "number", "flonum", "inlet", "outlet", "user", "bpatcher", "vpicture",
                             "preset"})
        class_addmethod(c, qor::as_method(creation_msg), name, ATOM_GIMME, 0);
}
