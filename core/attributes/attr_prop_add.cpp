/*
** core/attributes/attr_prop_add.cpp
** Adding value-holding attributes to classes and objects, adding
** properties to a class's attribute or to one object's attribute, and
** making an object's attribute local (its own clone) so that properties
** given to it stay the object's.
*/
#include "core/attributes/attr_prop_internal.h"
#include "core/objects/obex_services.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

namespace qor {
namespace {

// The holder takes the attribute, or it is freed: nothing made for a
// missing holder is kept.
qerr add_to_class(qorclass *c, object *attr) {
    // A null attribute means that making it failed; there is nothing to free.
    if (!attr)
        return QERR_GENERIC;
    // A null class takes the same path as a refused attribute, so callers can build the attribute
    // first and leave both checks to this function.
    qerr result = c ? class_addattr(c, attr) : qerr(QERR_GENERIC);
    if (result != QERR_NONE)
        object_free(attr);
    return result;
}

// The counterpart for a single object: on success the attribute belongs to x, on failure it is
// gone, and the caller must not touch it either way.
qerr add_to_object(void *x, object *attr) {
    if (!attr)
        return QERR_GENERIC;
    qerr result = x ? object_addattr(x, attr) : qerr(QERR_GENERIC);
    if (result != QERR_NONE)
        object_free(attr);
    return result;
}

qerr add_to_class_attr(qorclass *c, symbol *attrname, object *property) {
    if (!property)
        return QERR_GENERIC;
    // The property goes onto the class's attribute itself, without a clone, so it is not limited
    // to one object. An unknown attribute name ends in the same failure path, which frees the
    // property.
    void *attr = c ? class_attr_get(c, attrname) : nullptr;
    qerr result = attr ? object_addattr(attr, property) : qerr(QERR_GENERIC);
    if (result != QERR_NONE)
        object_free(property);
    return result;
}

qerr add_to_object_attr(void *x, symbol *attrname, object *property) {
    if (!property)
        return QERR_GENERIC;
    // object_attr_addattr leaves the property alone when it fails, so freeing it here happens
    // exactly once.
    qerr result = object_attr_addattr(x, attrname, property);
    if (result != QERR_NONE)
        object_free(property);
    return result;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qerr class_addattr_atoms(qorclass *c, symbol *name, symbol *type, qlong flags, qlong argc,
                         atom *argv) {
    return add_to_class(c, attribute_new_atoms(name, type, flags, argc, argv));
}

qerr class_addattr_parse(qorclass *c, symbol *name, symbol *type, qlong flags, const char *text) {
    return add_to_class(c, attribute_new_parse(name, type, flags, text));
}

qerr class_addattr_format(qorclass *c, symbol *name, symbol *type, qlong flags, const char *format,
                          ...) {
    va_list args;
    va_start(args, format);
    // A variadic function cannot pass its arguments on directly, hence the va_list. It is finished
    // as soon as the attribute is built, before the class is involved.
    object *attr = attribute_new_va(name, type, flags, format, args);
    va_end(args);
    return add_to_class(c, attr);
}

qerr object_addattr_atoms(void *x, symbol *name, symbol *type, qlong flags, qlong argc,
                          atom *argv) {
    return add_to_object(x, attribute_new_atoms(name, type, flags, argc, argv));
}

qerr object_addattr_parse(void *x, symbol *name, symbol *type, qlong flags, const char *text) {
    return add_to_object(x, attribute_new_parse(name, type, flags, text));
}

qerr object_addattr_format(void *x, symbol *name, symbol *type, qlong flags, const char *format,
                           ...) {
    va_list args;
    va_start(args, format);
    object *attr = attribute_new_va(name, type, flags, format, args);
    va_end(args);
    return add_to_object(x, attr);
}

// Takes a property the caller has made. On failure it is not freed and still belongs to the
// caller, unlike in the atoms, parse and format variants below, which make the property themselves
// and free it.
qerr class_attr_addattr(qorclass *c, symbol *attrname, object *property) {
    void *attr = c ? class_attr_get(c, attrname) : nullptr;
    return attr && property ? object_addattr(attr, property) : qerr(QERR_GENERIC);
}

qerr class_attr_addattr_atoms(qorclass *c, symbol *attrname, symbol *propname, symbol *type,
                              qlong flags, qlong argc, atom *argv) {
    return add_to_class_attr(c, attrname, attribute_new_atoms(propname, type, flags, argc, argv));
}

qerr class_attr_addattr_parse(qorclass *c, symbol *attrname, symbol *propname, symbol *type,
                              qlong flags, const char *text) {
    return add_to_class_attr(c, attrname, attribute_new_parse(propname, type, flags, text));
}

qerr class_attr_addattr_format(qorclass *c, symbol *attrname, symbol *propname, symbol *type,
                               qlong flags, const char *format, ...) {
    va_list args;
    va_start(args, format);
    object *property = attribute_new_va(propname, type, flags, format, args);
    va_end(args);
    return add_to_class_attr(c, attrname, property);
}

qerr object_attr_addattr(void *x, symbol *attrname, object *property) {
    // The attribute is made local before anything is added, since otherwise the property would
    // land on an attribute shared with other objects. As in class_attr_addattr, a failure leaves
    // the property with the caller.
    if (!x || !property || object_attr_enforcelocal(x, attrname) != QERR_NONE)
        return QERR_GENERIC;
    // Looked up only after the step above, because that step may just have put a clone in place of
    // the attribute x had before. If adding the property then fails, the clone remains.
    object *own = own_attribute(x, attrname);
    return own ? object_addattr(own, property) : qerr(QERR_GENERIC);
}

qerr object_attr_addattr_atoms(void *x, symbol *attrname, symbol *propname, symbol *type,
                               qlong flags, qlong argc, atom *argv) {
    // object_attr_freeze calls this twice in a row: adding "freezevalue" makes the attribute local
    // if needed, and adding "frozen" then finds it local and uses the same copy.
    return add_to_object_attr(x, attrname, attribute_new_atoms(propname, type, flags, argc, argv));
}

qerr object_attr_addattr_parse(void *x, symbol *attrname, symbol *propname, symbol *type,
                               qlong flags, const char *text) {
    return add_to_object_attr(x, attrname, attribute_new_parse(propname, type, flags, text));
}

qerr object_attr_addattr_format(void *x, symbol *attrname, symbol *propname, symbol *type,
                                qlong flags, const char *format, ...) {
    va_list args;
    va_start(args, format);
    object *property = attribute_new_va(propname, type, flags, format, args);
    va_end(args);
    return add_to_object_attr(x, attrname, property);
}

// Can be called repeatedly: an attribute that is already the object's own and not shared is left
// as it is, with the properties it has gathered. Pointers to the attribute fetched earlier may
// refer to the shared one, so look it up again afterwards.
qerr object_attr_enforcelocal(void *x, symbol *attrname) {
    if (!x)
        return QERR_GENERIC;
    // A shared attribute is the object's only until it changes: its clone
    // takes its place.
    if (own_attribute(x, attrname) && !object_attr_isshared(x, attrname))
        return QERR_NONE;
    object *found = object_attr_get(x, attrname);
    // A name that is not found and a clone that fails both give null here, so they share the error
    // path below.
    auto clone = found ? static_cast<object *>(object_clone(found)) : nullptr;
    qerr result = clone ? object_addattr(x, clone) : qerr(QERR_GENERIC);
    if (result != QERR_NONE) {
        // Reached with a clone only when x did not accept it, so it is still ours to free.
        if (clone)
            object_free(clone);
        // Unlike a null object, which fails silently, this failure is posted; the name is guarded
        // because attrname may be null.
        error("object_attr_enforcelocal: could not enforce %s in %s",
              attrname ? attrname->name : "(null)", object_classname(x)->name);
        return QERR_GENERIC;
    }
    return QERR_NONE;
}

} // extern "C"
