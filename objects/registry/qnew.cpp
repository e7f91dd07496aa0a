/*
** objects/registry/qnew.cpp
** The legacy "qnew" class behind "#N", the receiver of old-style document
** creation messages and the class factory of "box" patchers: a name of
** the creation table (creation_table.cpp) makes what its row makes, any
** other name an object of that class through the loader (loaded classes,
** externals and abstractions on the search path), and "jbogus" the
** placeholder an object box holds when its text makes nothing.
*/
#include "objects/objects_entries.h"

#include "boxes/objectbox/placeholder_object.h"

#include "core/classes/class_record.h"
#include "core/legacy/legacy_creation.h"
#include "qor/legacy.h"
#include "qor/loader.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

messlist *qnew_holder = nullptr;

// The table's names go to their rows: the loader would look for them on
// disk and find nothing.
void *qnew_anything(object *, symbol *s, qlong argc, atom *argv) {
    if (qor::legacy_creation_entry(s))
        return newinstance(s, argc, argv);
    return newload(s, argc, argv);
}

void *qnew_jbogus(object *) { return jbogus_new(); }

void c_qnew() {
    c_new(gensym("qnew"), nullptr, sizeof(object), 1, 1);
    addmess(qor::as_method(qnew_anything), "anything", ATOM_GIMME, 0);
    addmess(qor::as_method(qnew_jbogus), "jbogus", 0);
}

} // namespace

// The class is never found ready-made: each caller builds its receiver
// from an object made by qnew_make.
qorclass *qnew_getclass() { return nullptr; }

object *qnew_make() { return static_cast<object *>(obj_new(&qnew_holder, qor::as_method(c_qnew))); }
