/*
** dataview/console/object_patcher.cpp
** The patcher that holds an object: the "#P" of its extension, or, for an
** object box or a user-interface box, that of the object the box holds.
*/
#include "dataview/console/qorwindow.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

object *own_patcher(object *ob) {
    void *patcher = nullptr;
    object_obex_lookup(ob, gensym("#P"), &patcher);
    return static_cast<object *>(patcher);
}

} // namespace

extern "C" {

object *object_patcher(object *ob) {
    if (!ob || object_isnogood(ob))
        return nullptr;
    if (object *patcher = own_patcher(ob))
        return patcher;
    qorclass *c = object_class(ob);
    if (object_classname(ob) != gensym("newobj") && !(c && (c->c_flags & CLASS_FLAG_UI)))
        return nullptr;
    object *held = jbox_get_object(ob);
    return held && held != ob && !object_isnogood(held) ? own_patcher(held) : nullptr;
}

} // extern "C"
