/*
** dataview/inspector/jinspector_tools.cpp
** The tools on an inspector row: revert, the default (or the style),
** the named default, the frozen value, freezing, and copying one
** attribute to the clipboard. Each value tool is one edit: begin, set,
** end, then the row's value cell is redrawn.
*/
#include "dataview/inspector/jinspector.h"

#include "dataview/table/jdataview_internal.h"
#include "styles/defaults/defaults_store.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/jdataview.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <functional>

namespace {

symbol *sym(const char *text) { return gensym(text); }

// Runs set synchronously between begin and end, which is why the tools can pass lambdas that
// capture by reference. A null row returns before set runs, so the lambdas use row without testing
// it. Begin and end are sent even when set finds nothing to change. The cell is redrawn only if
// the current view shows the row.
void as_one_edit(jinspector *x, attreditor *row, const std::function<void()> &set) {
    if (!row)
        return;
    jinspector_value_beginchange(x, sym("value"), row);
    set();
    jinspector_value_endchange(x, sym("value"), row);
    if (x->dv && row->shown)
        jdataview_redrawcell(x->dv, sym("value"), row);
}

void set_all(jinspector *x, attreditor *row, qlong argc, atom *argv) {
    jinspector_value_setvalue(x, sym("value"), row, argc, argv);
}

// A patcher answers for itself, and a box through the patcher it lies in. The result is null when
// there is no patcher.
object *controller_for(object *o) {
    object *p = object_classname(o) == sym("jpatcher") ? o : jbox_get_patcher(o);
    return p ? jpatcher_get_controller(p) : nullptr;
}

} // namespace

// The revert atoms stay with the row and are not freed here, so the tool can be used again on the
// same row.
void jinspector_tool_revert(jinspector *x, attreditor *row) {
    as_one_edit(x, row, [&] {
        if (row->revert)
            set_all(x, row, row->revertcount, row->revert);
    });
}

// Tries three sources in order: the style if all objects have one, then the named default, then
// the value in the class prototype. The first that applies ends the search. A return in the lambda
// leaves only the lambda, so the edit is still closed by as_one_edit.
void jinspector_tool_default(jinspector *x, attreditor *row) {
    as_one_edit(x, row, [&] {
        object *first = objectlist_getfirst(row->list);
        // A row with neither a prototype value nor a style on all its objects has nothing to go
        // back to.
        if (!first || (!row->hasprototype && !objectlist_allhavestyle(row->list)))
            return;
        if (objectlist_allhavestyle(row->list)) {
            // Back to the style: each object follows it again.
            if (object *c = controller_for(first))
                objectlist_setinherited(row->list, row->name, c, 1);
            return;
        }
        qlong n = 0, owned = 0;
        atom *v = nullptr;
        // The default is read from the first object alone. The array is freed only when owned is
        // set; otherwise it belongs to someone else.
        if (defaults_attr_getvalueof(first, row->name, &n, &v, &owned) == QERR_NONE) {
            set_all(x, row, n, v);
            if (owned)
                sysmem_freeptr(v);
            return;
        }
        auto *proto =
            static_cast<dictionary *>(class_extra_lookup(object_class(first), sym("prototype")));
        // These atoms still belong to the prototype dictionary, so unlike the ones above they are
        // not freed.
        if (proto && dictionary_getatoms(proto, row->name, &n, &v) == QERR_NONE)
            set_all(x, row, n, v);
    });
}

// The first object that has a named default supplies the value for the row. If the first of three
// objects has none and the second has one, the second's value is set and the third is not asked.
// If no object has one, nothing is set.
void jinspector_tool_settonamedvalue(jinspector *x, attreditor *row) {
    as_one_edit(x, row, [&] {
        for (qlong i = 0; i < objectlist_count(row->list); i++) {
            qlong n = 0, owned = 0;
            atom *v = nullptr;
            if (defaults_attr_getvalueof(row->list->objects[i], row->name, &n, &v, &owned) !=
                QERR_NONE)
                continue;
            set_all(x, row, n, v);
            if (owned)
                sysmem_freeptr(v);
            return;
        }
    });
}

// Searches like the named default, but an object counts only if the attribute is frozen on it. The
// array is freed here without an ownership flag.
void jinspector_tool_settofrozenvalue(jinspector *x, attreditor *row) {
    as_one_edit(x, row, [&] {
        for (qlong i = 0; i < objectlist_count(row->list); i++) {
            object *o = row->list->objects[i];
            qlong n = 0;
            atom *v = nullptr;
            if (!object_attr_frozen(o, row->name) ||
                object_attr_getvalueof_frozen(o, row->name, 1, &n, &v) != QERR_NONE)
                continue;
            set_all(x, row, n, v);
            sysmem_freeptr(v);
            return;
        }
    });
}

// Applies to each object of the row. It is not wrapped in as_one_edit because it does not set the
// value, and it redraws the whole row instead of just the value cell.
void jinspector_tool_freeze(jinspector *x, attreditor *row, qlong on) {
    if (!row)
        return;
    for (qlong i = 0; i < objectlist_count(row->list); i++)
        object_attr_freeze(row->list->objects[i], row->name, on);
    if (x->dv && row->shown)
        jdataview_redrawrow(x->dv, row);
}

// Selected text inside a cell wins over the row. Otherwise the first object's value is wrapped as
// {"attributes": {name: value}} and given to a clipboard object.
void jinspector_copy(jinspector *x) {
    attreditor *row = nullptr;
    // The method reports through the pointer, so row stays null when nothing is selected.
    object_method(x, sym("getselected"), &row);
    if (!row)
        return;
    if (x->dv && jdataview_iscelltextselected(x->dv, 1)) {
        jdataview_cellcopy(x->dv);
        return;
    }
    object *first = objectlist_getfirst(row->list);
    qlong n = 0;
    atom *v = nullptr;
    if (!first || object_attr_getvalueof(first, row->name, &n, &v) != QERR_NONE || n <= 0) {
        sysmem_freeptr(v);
        return;
    }
    dictionary *one = dictionary_new();
    // A value that is one dictionary is stored as a nested dictionary. It is cloned because the
    // new dictionary is freed at the end, and the object's own must not go with it.
    if (n == 1 && atomisdictionary(v))
        dictionary_appenddictionary(
            one, row->name,
            &dictionary_clone(reinterpret_cast<dictionary *>(atom_getobj(v)))->d_ob);
    else
        dictionary_appendatoms(one, row->name, n, v);
    sysmem_freeptr(v);
    // From here one belongs to outer, so only outer is freed below.
    dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, sym("attributes"), &one->d_ob);
    if (auto *clip = static_cast<object *>(object_new(sym("nobox"), sym("clipboard")))) {
        object_method(clip, sym("fromdictionary"), outer);
        object_free(clip);
    }
    object_free(outer);
}
