/*
** core/attributes/attr_fill.cpp
** Whether a colour attribute is a fill attribute, read from its "fill"
** property (an attribute of the attribute).
*/
#include "core/attributes/attr_fill.h"

#include "qor/attrprops.h"
#include "qor/symbol.h"

extern "C" {

qlong object_attr_getfill(void *x, symbol *attrname) {
    static symbol *const fill = gensym("fill");
    return object_attr_attr_getlong(x, attrname, fill);
}

} // extern "C"
