/*
** core/objects/object_access.cpp
** Validity and class of an object, both read from its header without a
** lookup: the magic word, and the class entry one before the message-list
** entry that the first word points to.
*/
#include "core/objects/object_internal.h"
#include "qor/message.h"
#include "qor/object.h"

extern "C" {

qlong object_isnogood(void *x) { return !qor::object_isvalid(x); }

qorclass *object_class(void *x) {
    auto *ob = static_cast<object *>(x);
    if (!ob || !ob->o_messlist)
        return nullptr;
    return qor::object_class_of(ob);
}

symbol *object_classname(void *x) {
    qorclass *c = object_class(x);
    return c && c->c_sym ? c->c_sym : qor::obex_keys().empty;
}

qlong object_classname_compare(void *x, symbol *name) {
    return name && object_classname(x) == name;
}

void *object_clone(void *x) { return object_method(x, qor::obex_keys().object_clone); }

} // extern "C"
