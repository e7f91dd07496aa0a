/*
** parameters/mapping/parameter_map_notices.cpp
** The table following the parameters it maps: a record replaced by a
** retyped box hands its mappings to the record now holding its name, a
** deleted one takes them away (no undo step of their own: undoing the
** deletion brings the document's table back), a narrowed range pulls the
** mappings' ranges in, and a renamed parameter takes its mappings along.
*/
#include "parameters/mapping/parameter_map_record.h"

#include "parameters/hub/parameter_hub.h"
#include "parameters/record/param_object.h"
#include "parameters/record/param_object_record.h"
#include "parameters/record/param_symbols.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>

namespace qor::mapping {

namespace {

void remove_all(parameter_map *x, object *sender, symbol *name) {
    object_detach_byptr(x, sender);
    if (!name || !name->name[0])
        return;
    systhread_rwlock_wrlock(x->lock);
    for (qlong i = 0, n = type_count(); i < n; i++)
        if (parameter_mapinfo *m = stored(x, type_at(i), name)) {
            const parameter_mapinfo gone = *m;
            delete_direct(x, &gone, false);
        }
    write_unlock(x);
    request_refresh(x);
}

void narrow(parameter_map *x, param_object *r) {
    const double pmin = r->mmin, pmax = r->mmax;
    bool changed = false;
    systhread_rwlock_wrlock(x->lock);
    for (qlong i = 0, n = type_count(); i < n; i++) {
        parameter_mapinfo *m = stored(x, type_at(i), r->longname);
        if (!m)
            continue;
        const double lo = std::min(m->min, m->zod), hi = std::max(m->min, m->zod);
        if (lo >= pmin && hi <= pmax)
            continue;
        // The field that held the lower bound keeps holding it, so an
        // inverted mapping stays inverted.
        if (m->min <= m->zod)
            m->min = pmin, m->zod = pmax;
        else
            m->min = pmax, m->zod = pmin;
        changed = true;
    }
    write_unlock(x);
    if (changed)
        request_refresh(x);
}

void rename(parameter_map *x, param_object *r, symbol *old) {
    if (!old || !old->name[0] || !r->longname || old == r->longname)
        return;
    systhread_rwlock_wrlock(x->lock);
    for (qlong i = 0, n = type_count(); i < n; i++) {
        parameter_mapinfo *m = stored(x, type_at(i), old);
        if (!m)
            continue;
        parameter_mapinfo *moved = copy_record(m);
        delete_direct(x, m, false);
        if (moved) {
            moved->dstname = r->longname;
            if (create_direct(x, moved, false) != 0)
                sysmem_freeptr(moved);
        }
    }
    write_unlock(x);
    request_refresh(x);
}

void *table_notify(parameter_map *x, symbol *, symbol *message, void *sender, void *data) {
    if (message == syms().event && sender == registry_object()) {
        table_event(x, static_cast<parameter_map_sourceevent *>(data));
        return nullptr;
    }
    const ParamSymbols &k = param_syms();
    // Records tell of every value change; only these concern mappings.
    if ((message != k.free && message != k.attr_modified && message != syms().rename) || !sender ||
        !param_object_is(static_cast<object *>(sender)))
        return nullptr;
    auto *r = static_cast<param_object *>(sender);
    symbol *attr_name = nullptr;
    if (message == k.attr_modified) {
        auto *attr = static_cast<object *>(data);
        attr_name = attr ? static_cast<symbol *>(object_method(attr, k.getname)) : nullptr;
        if (attr_name != k.parameter_bogus && attr_name != k.parameter_range)
            return nullptr;
    }
    static symbol *const getfreed = gensym("getfreed");
    qlong freed = 0;
    if (x->patcher)
        object_method(x->patcher, getfreed, &freed);
    if (freed) {
        object_detach_byptr(x, sender);
        return nullptr;
    }
    if (message == k.free) {
        if (r->bogus == 3) {
            object *heir = x->patcher && r->longname
                               ? object_parameter_get_param_object(x->patcher, r->longname)
                               : nullptr;
            if (heir && heir != sender) {
                object_detach_byptr(x, sender);
                object_attach_byptr_register(x, heir, gensym("nobox"));
                return nullptr;
            }
        }
        remove_all(x, static_cast<object *>(sender), r->longname);
    } else if (message == k.attr_modified) {
        if (attr_name == k.parameter_bogus && r->bogus != 0 && r->bogus != 3)
            remove_all(x, static_cast<object *>(sender), r->longname);
        else if (attr_name == k.parameter_range)
            narrow(x, r);
    } else if (message == syms().rename) {
        rename(x, r, static_cast<symbol *>(data));
    }
    return nullptr;
}

} // namespace

void notices_addmethods(qorclass *c) {
    class_addmethod(c, qor::as_method(table_notify), "notify", ATOM_CANT, 0);
}

} // namespace qor::mapping
