/*
** patcher/transforms/class_transforms.cpp
** Registering a class's transforms and the default handler that answers
** a transform given as dictionary text. The marks live on the method
** object, so menus find a class's transforms by walking its methods.
*/
#include "patcher/transforms/object_transforms.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

void mark(method_object *m, const char *attr, const char *value) {
    atom a;
    atom_setsym(&a, gensym(value));
    object_addattr_atoms(m, gensym(attr), gensym("symbol"), 0, 1, &a);
}

} // namespace

extern "C" {

void class_addtransform(qorclass *c, transform_fn handler, const char *message,
                        const char *enabler, const char *label, const char *transform) {
    if (!c || !message || !*message)
        return;
    method fn = handler ? qor::as_method(handler) : qor::as_method(object_transform_parse);
    class_addmethod(c, fn, message, ATOM_CANT, 0);
    method_object *m = class_getmethod_object(c, gensym(message));
    if (!m)
        return;
    if (transform && *transform)
        mark(m, "transform", transform);
    mark(m, "transformlabel", label ? label : "");
    if (enabler && *enabler)
        mark(m, "transformenabler", enabler);
}

void object_transform_parse(void *x, symbol *message, dictionary **result) {
    if (!result)
        return;
    *result = nullptr;
    qorclass *c = x && message ? object_class(x) : nullptr;
    method_object *m = c ? class_getmethod_object(c, message) : nullptr;
    if (!m || !object_attr_get(m, gensym("transform")))
        return;
    symbol *text = object_attr_getsym(m, gensym("transform"));
    if (text && text->name[0])
        *result = dictionary_sprintf("%s", text->name);
}

} // extern "C"
