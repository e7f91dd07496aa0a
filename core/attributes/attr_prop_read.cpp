/*
** core/attributes/attr_prop_read.cpp
** Reading and setting the properties of an attribute: of the attribute an
** object answers to (its own copy first, else its class's), or of a
** class's attribute.
*/
#include "core/attributes/attr_prop_internal.h"
#include "qor/attr.h"
#include "qor/object.h"

namespace qor {
namespace {

// Each accessor here works in two steps: it finds the attribute object, through object_attr_get
// for an object or class_attr_get for a class, then makes the ordinary object_attr call on that
// attribute with the property's name. This works because properties are themselves attributes of
// the attribute object. When the object or class is null, or the name finds nothing, the second
// step is skipped and the answer is null, 0 or QERR_GENERIC, depending on the return type.
object *found_for(void *x, symbol *attrname) { return x ? object_attr_get(x, attrname) : nullptr; }

object *class_found(qorclass *c, symbol *attrname) {
    return c ? static_cast<object *>(class_attr_get(c, attrname)) : nullptr;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

object *object_attr_attr_get(void *x, symbol *attrname, symbol *propname) {
    object *attr = found_for(x, attrname);
    return attr ? object_attr_get(attr, propname) : nullptr;
}

// The write goes into whichever attribute object was found. If that is the class's, objects that
// share it see the change too, so a property meant for one object needs a local copy first, as
// object_attr_setinvisible makes.
qerr object_attr_attr_setvalueof(void *x, symbol *attrname, symbol *propname, qlong argc,
                                 atom *argv) {
    object *attr = found_for(x, attrname);
    return attr ? object_attr_setvalueof(attr, propname, argc, argv) : qerr(QERR_GENERIC);
}

// When no attribute is found, argc and argv are left untouched, so callers should initialise them
// before the call.
qerr object_attr_attr_getvalueof(void *x, symbol *attrname, symbol *propname, qlong *argc,
                                 atom **argv) {
    object *attr = found_for(x, attrname);
    return attr ? object_attr_getvalueof(attr, propname, argc, argv) : qerr(QERR_GENERIC);
}

// A 0 can mean a missing attribute, a missing property or a stored 0; object_attr_attr_get tells
// them apart.
qlong object_attr_attr_getlong(void *x, symbol *attrname, symbol *propname) {
    object *attr = found_for(x, attrname);
    return attr ? object_attr_getlong(attr, propname) : 0;
}

symbol *object_attr_attr_getsym(void *x, symbol *attrname, symbol *propname) {
    object *attr = found_for(x, attrname);
    return attr ? object_attr_getsym(attr, propname) : nullptr;
}

object *class_attr_attr_get(qorclass *c, symbol *attrname, symbol *propname) {
    object *attr = class_found(c, attrname);
    return attr ? object_attr_get(attr, propname) : nullptr;
}

qerr class_attr_attr_setvalueof(qorclass *c, symbol *attrname, symbol *propname, qlong argc,
                                atom *argv) {
    object *attr = class_found(c, attrname);
    return attr ? object_attr_setvalueof(attr, propname, argc, argv) : qerr(QERR_GENERIC);
}

qerr class_attr_attr_getvalueof(qorclass *c, symbol *attrname, symbol *propname, qlong *argc,
                                atom **argv) {
    object *attr = class_found(c, attrname);
    return attr ? object_attr_getvalueof(attr, propname, argc, argv) : qerr(QERR_GENERIC);
}

} // extern "C"
