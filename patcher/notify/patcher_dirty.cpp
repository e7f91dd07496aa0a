/*
** patcher/notify/patcher_dirty.cpp
** The dirty state, derived and never stored: a patcher that may be saved
** is dirty when it or a nested patcher has an undo serial number other
** than the one of its last save.
*/
#include "patcher/notify/patcher_notify.h"

#include "patcher/controller/controller_record.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_symbols.h"

#include "qor/attr.h"
#include "qor/symbol.h"

namespace {

void *dirty_here(object *p, void *) {
    qlong dirty = 0;
    return jpatcher_getdirty_fun(p, &dirty) ? p : nullptr;
}

} // namespace

extern "C" {

qlong jpatcher_getdirty_fun(object *p, qlong *dirty) {
    jpatcher *x = qor::patcher_record(p);
    qlong answer = x && jpatchercontroller_topserial(x->controller) != x->p_savedserial ? 1 : 0;
    if (dirty)
        *dirty = answer;
    return answer;
}

qlong jpatcher_getdirty(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->cansave || x->collective)
        return 0;
    void *found = nullptr;
    jpatcher_traverse_flags(p, dirty_here, nullptr, &found, 0);
    return found ? 1 : 0;
}

void jpatcher_dirty(object *p) { object_attr_setchar(p, ps_dirty, 1); }

void jpatcher_clean(object *p) { object_attr_setchar(p, ps_dirty, 0); }

void jpatcher_updatedirty(object *p) {
    for (int depth = 0; p && depth < 4096; depth++) {
        jpatcher *x = qor::patcher_record(p);
        if (!x)
            return;
        jpatcher_patchernotify(p, ps_dirty);
        if (x->vol)
            return;
        p = jpatcher_getparentpatcher(p);
    }
}

} // extern "C"
