/*
** core/objects/object_attr_value.cpp
** Reading an attribute's value by name: the getter that the attribute
** answers for "get", called on the object that holds the attribute's
** storage, with the caller's count and atoms.
*/
#include "core/attributes/attr_internal.h"
#include "core/objects/obex_services.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

using getter = qerr (*)(void *target, object *attr, qlong *argc, atom **argv);

} // namespace

extern "C" {

qerr object_attr_getvalueof(void *x, symbol *attrname, qlong *argc, atom **argv) {
    if (!x || !attrname)
        return QERR_GENERIC;
    // An object box without the attribute will hand the question to the
    // object it holds once boxes exist.
    return object_attr_getvalueof_found(x, object_attr_get(x, attrname), attrname, argc, argv);
}

qerr object_attr_getvalueof_found(void *x, object *attr, symbol *attrname, qlong *argc,
                                  atom **argv) {
    if (!x || !attr || !attrname)
        return QERR_GENERIC;
    auto fn = reinterpret_cast<getter>(qor::attr_accessor(attr, qor::attr_syms().get));
    if (!fn)
        return QERR_GENERIC;
    return fn(object_attr_gettarget(x, attrname), attr, argc, argv);
}

} // extern "C"
