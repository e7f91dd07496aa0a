/*
** objects/registry/qnew.cpp
** The legacy "qnew" class behind "#N", the receiver of old-style document
** creation messages and the class factory of "box" patchers: a selector
** naming a class makes an object of it through the loader (loaded
** classes, externals and abstractions on the search path), "vpatcher"
** makes a patcher with a window rectangle, "jbogus" the placeholder an
** object box holds when its text makes nothing, and "comlet" keeps the
** comment of the inlet or outlet box line that follows.
*/
#include "objects/objects_entries.h"

#include "boxes/objectbox/inout_box.h"
#include "boxes/objectbox/placeholder_object.h"

#include "core/classes/class_record.h"
#include "core/legacy/legacy_creation.h"
#include "qor/legacy.h"
#include "qor/loader.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

messlist *qnew_holder = nullptr;

// Old documents still name classes of the built-in creation list, which
// the loader reaches only through the object-name table.
void *qnew_anything(object *, symbol *s, qlong argc, atom *argv) {
    if (qor::legacy_creation_entry(s))
        return newinstance(s, argc, argv);
    return newload(s, argc, argv);
}

void *qnew_vpatcher(object *, qlong left, qlong top, qlong right, qlong bottom) {
    return vpatcher_new(left, top, right, bottom);
}

void *qnew_jbogus(object *) { return jbogus_new(); }

// The comment line of an old document's inlet or outlet box, kept for
// the box line after it.
void *qnew_comlet(object *, symbol *s, qlong argc, atom *argv) {
    return comlet_new(s, argc, argv);
}

void c_qnew() {
    c_new(gensym("qnew"), nullptr, sizeof(object), 1, 1);
    addmess(qor::as_method(qnew_anything), "anything", ATOM_GIMME, 0);
    addmess(qor::as_method(qnew_vpatcher), "vpatcher", ATOM_LONG, ATOM_LONG, ATOM_LONG, ATOM_LONG,
            0);
    addmess(qor::as_method(qnew_jbogus), "jbogus", 0);
    addmess(qor::as_method(qnew_comlet), "comlet", ATOM_GIMME, 0);
    addmess(qor::as_method(float_qnew), "f", ATOM_DEFFLOAT, 0);
    addmess(qor::as_method(float_qnew), "float", ATOM_DEFFLOAT, 0);
    addmess(qor::as_method(stripnote_qnew), "stripnote", 0);
}

} // namespace

// The class is never found ready-made: each caller builds its receiver
// from an object made by qnew_make.
qorclass *qnew_getclass() { return nullptr; }

object *qnew_make() { return static_cast<object *>(obj_new(&qnew_holder, qor::as_method(c_qnew))); }
