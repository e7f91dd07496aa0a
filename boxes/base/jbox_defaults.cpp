/*
** boxes/base/jbox_defaults.cpp
** Whether a box attribute still holds its default, so that saving can
** leave it out: a value inherited from the box's style (directly or
** through the attribute it stands for), a value equal to the object
** defaults' named default, or one equal to the attribute's own "default".
** Each source supplies the value again on reading.
*/
#include "boxes/base/boxes_hooks.h"

#include "patcher/attributes/attributes_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

bool inherits(object *box, symbol *attr) {
    auto inherited = qor::boxes_hooks().style_attr_inherited;
    return inherited && attr && inherited(box, attr);
}

// Same count, each atom equal to the default's at the same place
// (numbers by value across integer and float).
bool same_atoms(qlong n, const atom *v, qlong dn, const atom *dv) {
    if (n != dn || n <= 0 || !v || !dv)
        return false;
    for (qlong i = 0; i < n; i++)
        if (!atom_equal(v + i, dv + i))
            return false;
    return true;
}

bool equals(object *box, symbol *attr, qlong dn, const atom *dv) {
    qlong n = 0;
    atom *v = nullptr;
    const bool same = object_attr_getvalueof(box, attr, &n, &v) == QERR_NONE &&
                      same_atoms(n, v, dn, dv);
    sysmem_freeptr(v);
    return same;
}

// The object defaults answer nothing for a name they do not define.
bool equals_named_default(object *box, symbol *attr) {
    static symbol *const defaultname = gensym("defaultname");
    auto lookup = qor::attributes_hooks().defaults_attr_getvalueof;
    if (!lookup || !object_attr_attr_get(box, attr, defaultname))
        return false;
    qlong dn = 0;
    atom *dv = nullptr;
    char mustfree = 0;
    const bool same =
        lookup(box, attr, &dn, &dv, &mustfree) == QERR_NONE && dn > 0 && equals(box, attr, dn, dv);
    if (mustfree)
        sysmem_freeptr(dv);
    return same;
}

bool equals_default(object *box, symbol *attr) {
    static symbol *const dflt = gensym("default");
    if (!object_attr_attr_get(box, attr, dflt))
        return false;
    qlong dn = 0;
    atom *dv = nullptr;
    const bool same = object_attr_attr_getvalueof(box, attr, dflt, &dn, &dv) == QERR_NONE &&
                      equals(box, attr, dn, dv);
    sysmem_freeptr(dv);
    return same;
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
    return equals_named_default(box, attrname) || equals_default(box, attrname);
}

} // extern "C"
