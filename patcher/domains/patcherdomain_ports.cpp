/*
** patcher/domains/patcherdomain_ports.cpp
** The inlet and outlet arrays of a domain's objects: made, resized and
** freed. Both kinds of array hold their ports leftmost first and end with
** null; an inlet array starts at the first proxy, since the leftmost inlet
** is the object's own.
*/
#include "core/classes/class_record.h"

#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/patcherdomain.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace qor {
namespace {

void **new_array(qlong entries) {
    return static_cast<void **>(sysmem_newptrclear(entries * qlong(sizeof(void *))));
}

// 1 when the class's leftmost inlet is the object itself, so the first
// proxy is inlet 1.
qlong own_inlets(object *x) {
    qorclass *c = object_class(x);
    return c && !c->c_noinlet ? 1 : 0;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

// Proxies are made rightmost first, as inlets must be, and stored by
// position, so entry k is inlet k + 1 and a later resize appends and
// deletes at the same end.
qerr patcherdomain_makeinlets(object *x, qlong count, void ***array, qlong *numberfield) {
    if (!array)
        return QERR_GENERIC;
    *array = nullptr;
    if (!x || count < 2)
        return QERR_NONE;
    void **made = new_array(count);
    if (!made)
        return QERR_OUTOFMEM;
    for (qlong inlet = count - 1; inlet >= 1; --inlet)
        made[inlet - 1] = proxy_new(x, inlet, numberfield);
    *array = made;
    return QERR_NONE;
}

qerr patcherdomain_makeoutlets(object *x, qlong count, void ***array, const char *type) {
    if (!array)
        return QERR_GENERIC;
    *array = nullptr;
    if (!x || count < 1)
        return QERR_NONE;
    void **made = new_array(count + 1);
    if (!made)
        return QERR_OUTOFMEM;
    for (qlong i = count - 1; i >= 0; --i)
        made[i] = outlet_new(x, type);
    *array = made;
    return QERR_NONE;
}

qerr patcherdomain_inlets_resize(object *x, qlong count, void ***array, qlong oldcount) {
    if (!x || !array)
        return QERR_GENERIC;
    const qlong own = own_inlets(x);
    count = count > own ? count - own : 0;
    oldcount = oldcount > own ? oldcount - own : 0;
    void **old = *array;
    void **made = new_array(count + 1);
    if (!made)
        return QERR_OUTOFMEM;
    for (qlong k = 0; k < count && k < oldcount; ++k)
        made[k] = old ? old[k] : nullptr;
    for (qlong k = oldcount; k < count; ++k)
        made[k] = proxy_append(x, k + own, nullptr);
    for (qlong k = count; k < oldcount; ++k)
        if (old && old[k])
            proxy_delete(static_cast<proxy *>(old[k]));
    if (old)
        sysmem_freeptr(old);
    *array = made;
    return QERR_NONE;
}

qerr patcherdomain_outlets_resize(object *x, qlong count, void ***array, qlong oldcount,
                                  const char *type) {
    if (!x || !array)
        return QERR_GENERIC;
    symbol *kind = type ? gensym(type) : nullptr;
    void **old = *array;
    if (count < 1) {
        for (; oldcount > 0; --oldcount)
            if (outlet *o = outlet_nth(x, oldcount - 1))
                outlet_delete(o);
        if (old)
            sysmem_freeptr(old);
        *array = nullptr;
        return QERR_NONE;
    }
    void **made = new_array(count + 1);
    if (!made)
        return QERR_OUTOFMEM;
    for (qlong k = 0; k < count && k < oldcount; ++k)
        made[k] = old ? old[k] : nullptr;
    for (qlong k = oldcount < 0 ? 0 : oldcount; k < count; ++k)
        made[k] = outlet_append(x, nullptr, kind);
    for (; oldcount > count; --oldcount)
        if (outlet *o = outlet_nth(x, oldcount - 1))
            outlet_delete(o);
    if (old)
        sysmem_freeptr(old);
    *array = made;
    return QERR_NONE;
}

// An array holding no proxy is freed too, so a resize down to none leaks
// nothing.
qerr patcherdomain_freeinlets(object *, void **array) {
    if (!array)
        return QERR_NONE;
    for (void **p = array; *p; ++p)
        proxy_delete(static_cast<proxy *>(*p));
    sysmem_freeptr(array);
    return QERR_NONE;
}

qerr patcherdomain_freeoutlets(object *, void **array) {
    if (array)
        sysmem_freeptr(array);
    return QERR_NONE;
}

} // extern "C"
