/*
** boxes/base/jbox_defaults.cpp
** Whether a box attribute still holds its default, so that saving can
** leave it out. Values a box inherits from its style are defaults: the
** style supplies them again on reading.
*/
#include "boxes/base/boxes_hooks.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/jbox.h"
#include "qor/symbol.h"

namespace {

bool inherits(object *box, symbol *attr) {
    auto inherited = qor::boxes_hooks().style_attr_inherited;
    return inherited && attr && inherited(box, attr);
}

} // namespace

extern "C" {

qlong jbox_isdefaultattribute(object *box, symbol *attrname) {
    if (!box || !attrname || !object_attr_get(box, attrname))
        return 0;
    if (inherits(box, attrname))
        return 1;
    static symbol *const stylealias = gensym("stylealias");
    if (object_attr_attr_get(box, attrname, stylealias) &&
        inherits(box, object_attr_attr_getsym(box, attrname, stylealias)))
        return 1;
    return 0;
}

} // extern "C"
