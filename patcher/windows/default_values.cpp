/*
** patcher/windows/default_values.cpp
** A changed object default reaching the patcher and its boxes: the
** patcher and each box of the change's class whose attribute names a
** default follow it, unless the patcher keeps defaults of its own that
** decide that value.
*/
#include "patcher/windows/patcher_windows.h"

#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patchers_hooks.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <string>

namespace {

object *object_in_box(object *box) {
    if (auto box_object = qor::patchers_hooks().box_object)
        return box_object(box);
    object *held = jbox_get_object(box);
    return held ? held : box;
}

// Whether x is of the change's class and its attribute follows a default.
bool follows(object *x, const t_defaultchange &change) {
    return x && change.classname && change.attrname && object_classname(x) == change.classname &&
           object_attr_get(x, change.attrname) &&
           object_attr_attr_get(x, change.attrname, gensym("defaultname"));
}

void apply(object *x, const t_defaultchange &change) {
    if (auto set = qor::patchers_hooks().defaults_setdefaultvalue)
        set(x, &change);
}

// The patcher's own defaults decide a value they define, whichever store
// announced it.
bool decided_by_own(object *p, object *sender, const t_defaultchange &change) {
    void *own = nullptr;
    if (object_obex_lookup(p, gensym("defaults"), &own) != QERR_NONE || !own || own == sender)
        return false;
    symbol *name = change.defname;
    if (!name && change.classname && change.attrname)
        name = gensym((std::string(change.classname->name) + "_" + change.attrname->name).c_str());
    return name && object_attr_get(own, name);
}

} // namespace

extern "C" {

void jpatcher_box_updatedefaultvalue(const t_defaultchange *change, object *box) {
    if (!change || !box)
        return;
    object *x = object_in_box(box);
    if (follows(x, *change))
        apply(x, *change);
}

void jpatcher_defaultvaluechanged(object *p, object *sender, const t_defaultchange *change) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !change || decided_by_own(p, sender, *change))
        return;
    if (follows(p, *change))
        apply(p, *change);
    if (!x->p_boxes)
        return;
    for (linklist_element *e = x->p_boxes->l_head; e; e = e->next)
        jpatcher_box_updatedefaultvalue(change, static_cast<object *>(e->item));
}

void jpatcher_defaultupdatetransaction(object *p, object *sender) {
    jpatcher *x = qor::patcher_record(p);
    auto apply_all = qor::patchers_hooks().defaults_transaction_apply;
    void *own = nullptr;
    if (!x || !sender || !apply_all ||
        (object_obex_lookup(p, gensym("defaults"), &own) == QERR_NONE && own && own != sender))
        return;
    apply_all(sender, p);
    if (!x->p_boxes)
        return;
    for (linklist_element *e = x->p_boxes->l_head; e; e = e->next)
        apply_all(sender, object_in_box(static_cast<object *>(e->item)));
}

} // extern "C"
