/*
** core/attributes/attr_fill.h
** Fill attributes as the object system reads them: colour attributes that
** also take the dictionary entries whose names begin with their own.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* The "fill" property of the object's attribute; 0 when absent. */
qlong object_attr_getfill(void *x, symbol *attrname);

} // extern "C"
