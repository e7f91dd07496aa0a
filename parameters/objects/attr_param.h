/*
** parameters/objects/attr_param.h
** The attribute class of an object's "valueof" attribute. Its instances
** carry the parameter attributes (attributes of the attribute) that the
** inspector, scripts and the box writer see; each forwards to the
** owner's parameter record.
*/
#pragma once

#include "qor/attr.h"
#include "qor/types.h"

struct attr_param {
    qorattr a;
    object *owner; // the object whose parameter the attribute describes
};

extern "C" {

/* Registers the class in "nobox"; once, from parameter_init. */
void attr_param_init(void);
/* The class, or null before attr_param_init. */
qorclass *attr_param_class(void);
/* A new attribute for owner, or null. */
object *attr_param_new(object *owner, symbol *name, symbol *type, qlong flags, method getter,
                       method setter);
/* 1 for an instance of the class. */
qlong attr_param_is(object *attr);

} // extern "C"
