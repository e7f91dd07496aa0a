/*
** dataview/inspector/jinspector_edit.cpp
** Edits made in an inspector box: a value edit from its begin to its end
** as one transaction of the inspectees' patcher, renaming an instance
** attribute, adding and removing one, and a row dropped on a patcher.
*/
#include "dataview/inspector/jinspector.h"

#include "core/classes/class_record.h"
#include "dataview/table/jdataview_internal.h"
#include "patcher/controller/controller_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/hashtab.h"
#include "qor/jbox.h"
#include "qor/jdataview.h"
#include "qor/jpatchercontroller.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdio>
#include <string>

namespace {

// Carries out the edits made in inspector rows. A value edit runs as begin, any number of sets,
// then end: begin raises the inspector's changing flag and opens a transaction on the controller
// found by edit_controller, and end closes it and redraws the boxes if something changed.
// Renaming, adding and removing an instance attribute keep three things in step: the attribute on
// the inspectees, the row listening to it, and the editors table that owns the row. A row dropped
// on a patcher or box becomes a message box made through the patcher's controller.
symbol *sym(const char *text) { return gensym(text); }

object *first_inspectee(jinspector *x) { return objectlist_getfirst(x->inspectees); }

bool is_patcher(object *o) { return o && object_classname(o) == sym("jpatcher"); }

// The controller the box's edits go to, and the name of its transaction.
object *edit_controller(jinspector *x, symbol **name) {
    // The first inspectee decides for all of them. Boxes use their patcher's controller, an
    // inspected patcher uses its own, and anything else gives null, in which case the edit runs
    // without a transaction.
    object *first = first_inspectee(x);
    if (!first)
        return nullptr;
    if (x->boxtarget) {
        object *p = jbox_get_patcher(first);
        *name = sym("attrchange");
        return p ? jpatcher_get_controller(p) : nullptr;
    }
    if (is_patcher(first)) {
        *name = sym("patcherattrchange");
        return jpatcher_get_controller(first);
    }
    return nullptr;
}

void take_revert_values(attreditor *row) {
    object *first = objectlist_getfirst(row->list);
    // Taken once and only for a single object: a value already held is kept, so later edits still
    // compare with the earliest one, and with several objects there is no one value to go back to.
    if (row->revert || !first || objectlist_count(row->list) != 1)
        return;
    object_attr_getvalueof(first, row->name, &row->revertcount, &row->revert);
}

} // namespace

void jinspector_value_beginchange(jinspector *x, symbol *, attreditor *row) {
    x->changing = 1;
    if (row)
        take_revert_values(row);
    symbol *name = nullptr;
    // No controller means no transaction, but changing stays set and the values can still be
    // written.
    if (object *c = edit_controller(x, &name))
        jpatchercontroller_begintransaction_localized(c, name);
}

void jinspector_value_setvalue(jinspector *x, symbol *col, attreditor *row, qlong argc,
                               atom *argv) {
    if (!row)
        return;
    qlong kind = 0, flags = 0;
    jinspector_value_rowcomponent(x, col, row, &kind, &flags, nullptr);
    object *first = first_inspectee(x);
    if (x->boxtarget && first) {
        object *p = jbox_get_patcher(first);
        // Opened before the controller is looked up and closed after it, so begin and end stay
        // paired even when there is no controller and nothing is set.
        eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, nullptr,
                           p ? jpatcher_get_toppatcher(p) : nullptr);
        if (object *c = p ? jpatcher_get_controller(p) : nullptr)
            objectlist_setattr(row->list, row->name, c, argc, argv);
        eventcontext_end();
        return;
    }
    // Reached only when the target is not a box: the values are set without a controller, and the
    // owner is told which attribute changed.
    objectlist_attr_setvalueof(row->list, row->name, argc, argv);
    if (x->owner)
        object_notify(x->owner, sym("inspectorchange"), row->name);
}

void jinspector_value_endchange(jinspector *x, symbol *, attreditor *) {
    // An end without a begin, or a second end, does nothing.
    if (!x->changing)
        return;
    x->changing = 0;
    symbol *name = nullptr;
    object *c = edit_controller(x, &name);
    // The controller is looked up afresh, so a transaction has to be open on it before it may be
    // ended.
    if (!c || !jpatchercontroller_insidetransaction(c))
        return;
    // Asked before the end, while the transaction is still the current one.
    const bool empty = jpatchercontroller_currenttransactionisempty(c) != 0;
    jpatchercontroller_endtransaction(c);
    // An edit that changed nothing leaves the boxes as they were drawn.
    if (x->boxtarget && !empty)
        objectlist_redraw(x->inspectees);
}

void jinspector_name_setvalue(jinspector *x, symbol *, attreditor *row, qlong argc, atom *argv) {
    if (!row || argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM)
        return;
    symbol *newname = atom_getsym(argv), *old = row->name;
    // A name that already has a row is refused, since the editors table holds one row under each
    // name.
    if (newname == old || newname == sym("") || jinspector_editor(x, newname))
        return;
    // Each object hears the old and new names as a pair while the attribute still exists under its
    // old name.
    for (qlong i = 0; i < row->list->count; i++) {
        atom names[2];
        atom_setsym(names, old);
        atom_setsym(names + 1, newname);
        object_notify(row->list->objects[i], sym("attr_renamed"), names);
    }
    qlong n = 0;
    atom *v = nullptr;
    // Read under the old name before that attribute is deleted; the first object's value is the
    // one handed to the new attribute.
    object_attr_getvalueof(objectlist_getfirst(row->list), old, &n, &v);
    // The row stops listening to the old attribute before it goes, and attaches to the new one
    // once that exists.
    if (row->attr)
        object_detach_byptr(row, row->attr);
    row->attr = objectlist_addattr(x->inspectees, newname, sym("atom"), 0, n, v);
    sysmem_freeptr(v);
    objectlist_deleteattr(x->inspectees, old);
    if (row->attr)
        object_attach_byptr_register(row, row->attr, sym("nobox"));
    // Re-keyed: chucked from the old name so the table does not free it.
    hashtab_chuckkey(x->editors, old);
    row->name = newname;
    // The row object itself is unchanged, so references to it held by the data view stay good.
    hashtab_store(x->editors, newname, &row->ob);
    if (x->dv && row->shown)
        jdataview_redrawrow(x->dv, row);
}

void jinspector_tool_addinstance(jinspector *x, attreditor *) {
    char name[64];
    // The counter only goes up, so names run untitled_attr_0, untitled_attr_1 and so on, and a
    // removed one is not handed out again by it.
    std::snprintf(name, sizeof name, "untitled_attr_%ld", long(x->untitled++));
    objectlist_addattr(x->inspectees, sym(name), sym("atom"), 0, 0, nullptr);
    attreditor *e = attreditor_make(x, x->inspectees, sym(name), false);
    if (e && x->dv)
        jdataview_addrow(x->dv, e);
}

void jinspector_tool_removeinstance(jinspector *x, attreditor *row) {
    object *first = row ? objectlist_getfirst(row->list) : nullptr;
    // Only attributes marked as instance attributes can be removed; the rest are left alone.
    if (!first || !object_attr_attr_getlong(first, row->name, sym("instanceattr")))
        return;
    symbol *name = row->name;
    // The attribute goes with the delete: stop listening to it first.
    if (row->attr)
        object_detach_byptr(row, row->attr);
    row->attr = nullptr;
    objectlist_deleteattr(x->inspectees, name);
    if (x->dv && row->shown)
        jdataview_deleterow(x->dv, row);
    // The table owns the row, so this frees it and has to come last, after the data view has
    // dropped its reference.
    hashtab_delete(x->editors, name);
}

qlong attreditor_changed(attreditor *row) {
    object *first = row ? objectlist_getfirst(row->list) : nullptr;
    // Without a remembered value, as with several objects, the row counts as unchanged.
    if (!first || !row->revert)
        return 0;
    qlong n = 0;
    atom *v = nullptr;
    object_attr_getvalueof(first, row->name, &n, &v);
    // Unchanged means the same count and equal atoms in the same order; a different count settles
    // it without comparing any.
    bool same = n == row->revertcount;
    for (qlong i = 0; same && i < n; i++)
        same = atom_equal(v + i, row->revert + i);
    sysmem_freeptr(v);
    return same ? 0 : 1;
}

// The first role the drop target plays.
symbol *drop_role(object *target) {
    qlong n = 0;
    atom *roles = nullptr;
    symbol *role = nullptr;
    if (target)
        object_attr_getvalueof(target, sym("droprole"), &n, &roles);
    // The role stays null without a target, for an empty value or when the first atom is no
    // symbol, and the drop then makes nothing.
    if (n > 0 && roles && atom_gettype(roles) == ATOM_SYM)
        role = atom_getsym(roles);
    sysmem_freeptr(roles);
    return role;
}

// The message box setting the attribute. Its dictionary is filled value
// by value: a name holding quotes or "@" stays one text.
void attreditor_dropaction(attreditor *row, object *target, object *) {
    symbol *role = drop_role(target);
    object *patcher = role == sym("patcher") ? target
                      : role == sym("box")   ? jbox_get_patcher(target)
                                             : nullptr;
    object *c = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (!c || !row)
        return;
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, sym("qorclass"), sym("message"));
    // An attribute called bgcolor gives the text "bgcolor $1".
    dictionary_appendsym(d, sym("text"), gensym((std::string(row->name->name) + " $1").c_str()));
    dictionary_appendlong(d, sym("fixwidth"), 1);
    // Switched on around both the creation and the connection, and back off before leaving.
    jpatchercontroller_setkeepnewobjects(c, 1);
    object *box = jpatchercontroller_createobject(c, d, 0);
    // Dropped on a box, the new message box is also connected, from its index 0 to the target's
    // index 0; dropped on a patcher it stays unconnected.
    if (box && role == sym("box"))
        jpatchercontroller_connectobjects(c, box, 0, target, 0, sym("connect"));
    jpatchercontroller_setkeepnewobjects(c, 0);
    object_free(d);
}

void jinspector_edit_methods(qorclass *c) {
    const struct {
        const char *name;
        method m;
    } cant[] = {
        {"value_beginchange", qor::as_method(jinspector_value_beginchange)},
        {"value_endchange", qor::as_method(jinspector_value_endchange)},
        {"value_setvalue", qor::as_method(jinspector_value_setvalue)},
        {"name_setvalue", qor::as_method(jinspector_name_setvalue)},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
}
