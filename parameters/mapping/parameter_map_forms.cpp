/*
** parameters/mapping/parameter_map_forms.cpp
** The table in and out of dictionaries: the editing controller's direct
** create, delete and update of one mapping dictionary (its do and undo),
** and the table form a document stores under "parameter_map" (type, then
** parameter, then the mapping without names).
*/
#include "parameters/mapping/parameter_map_record.h"

#include "parameters/api/parameter_api.h"

#include "qor/dictionary.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cmath>

namespace qor::mapping {

namespace {

parameter_map *table_for(object *patcher, bool make) {
    return parameter_map_frompatcher(patcher, make ? 1 : 0);
}

double clamp_into(double v, double pmin, double pmax) {
    return v <= pmin ? pmin : std::min(v, pmax);
}

// Leaves out the patcher, source and parameter names. The table files a record by its names, so
// these settings can be changed in place without touching the index.
void copy_settings(parameter_mapinfo *to, const parameter_mapinfo *from) {
    to->min = from->min;
    to->zod = from->zod;
    to->scale = from->scale;
    to->steps = from->steps;
    to->flags = from->flags;
    to->active = from->active;
    to->relative = from->relative;
    to->trigger = from->trigger;
    to->pickup = from->pickup;
}

// Gives null for a null dictionary, a missing key or a value that is no dictionary, which lets
// callers chain lookups. The result still belongs to d.
dictionary *dict_value(dictionary *d, symbol *key) {
    object *o = nullptr;
    if (!d || dictionary_getdictionary(d, key, &o) != QERR_NONE || !o)
        return nullptr;
    return reinterpret_cast<dictionary *>(o);
}

} // namespace

// Every mapping of the incoming table form, made directly; lock held.
void load_table_form(parameter_map *x, dictionary *form, bool only_existing) {
    // The caller holds the write lock, hence the false passed to create_direct, which is given
    // true only where no lock is held yet.
    for (qlong t = 0, nt = dictionary_getentrycount(form); t < nt; t++) {
        symbol *type = dictionary_getorderedkey(form, t);
        dictionary *td = dict_value(form, type);
        for (qlong k = 0, nk = td ? dictionary_getentrycount(td) : 0; k < nk; k++) {
            symbol *name = dictionary_getorderedkey(td, k);
            dictionary *m = dict_value(td, name);
            // With only_existing set, a mapping whose parameter has no box in the patcher is
            // dropped.
            if (!m || (only_existing && !parameter_api_box_fromparamname(x->patcher, name)))
                continue;
            parameter_mapinfo *r = parameter_mapinfo_fromdictionary(x->patcher, type, name, m);
            // On success the table keeps the record; on failure it is still ours to free.
            if (r && create_direct(x, r, false) != 0)
                sysmem_freeptr(r);
        }
    }
}

} // namespace qor::mapping

using namespace qor::mapping;

extern "C" {

qerr parameter_map_docreate_direct(object *patcher, dictionary *mapping) {
    parameter_map *x = table_for(patcher, true);
    if (!x)
        return -1;
    parameter_mapinfo *r = parameter_mapinfo_fromdictionary(x->patcher, nullptr, nullptr, mapping);
    // An empty source type or parameter name is refused, since the table finds records by those
    // two keys.
    if (!r || !r->srctype->name[0] || !r->dstname->name[0] || create_direct(x, r, true) != 0) {
        sysmem_freeptr(r);
        return -1;
    }
    request_refresh(x);
    return 0;
}

qerr parameter_map_dodelete_direct(object *patcher, dictionary *mapping) {
    parameter_map *x = table_for(patcher, false);
    // This record only names the mapping to delete, so it is freed whether or not the deletion
    // succeeds.
    parameter_mapinfo *r =
        x ? parameter_mapinfo_fromdictionary(x->patcher, nullptr, nullptr, mapping) : nullptr;
    const qerr err = r ? delete_direct(x, r, true) : -1;
    sysmem_freeptr(r);
    if (err == 0)
        request_refresh(x);
    return err;
}

qerr parameter_map_doupdate_direct(object *patcher, dictionary *oldmapping,
                                   dictionary *newmapping) {
    parameter_map *x = table_for(patcher, false);
    symbol *srctype = nullptr, *dstname = nullptr;
    // The old mapping is found by type and parameter alone; the rest of the old dictionary is not
    // read.
    if (!x || !oldmapping || dictionary_getsym(oldmapping, syms().srctype, &srctype) != 0 ||
        dictionary_getsym(oldmapping, syms().dstname, &dstname) != 0)
        return -1;
    parameter_mapinfo *fresh = parameter_mapinfo_fromdictionary(x->patcher, nullptr, nullptr,
                                                                 newmapping);
    if (!fresh)
        return -1;
    // Held from the lookup to the last change, so that old stays valid and no reader sees the
    // mapping half moved.
    systhread_rwlock_wrlock(x->lock);
    qerr err = -1;
    parameter_mapinfo *old = stored(x, srctype, dstname);
    if (old && (fresh->srctype != old->srctype || fresh->dstname != old->dstname ||
                fresh->srcname != old->srcname)) {
        // Another control or parameter: the index moves with the mapping.
        const parameter_mapinfo gone = *old;
        // Works from the copy, as the stored record that old points to is what gets deleted. Both
        // calls pass false because the write lock is already held.
        delete_direct(x, &gone, false);
        err = create_direct(x, fresh, false);
        // The table owns the record now; clearing the pointer keeps the free below from releasing
        // it.
        if (err == 0)
            fresh = nullptr;
    } else if (old) {
        // Must be worked out before copy_settings overwrites the old ends.
        const bool same_range = std::fabs(fresh->min - old->min) <= kEpsilon &&
                                std::fabs(fresh->zod - old->zod) <= kEpsilon;
        copy_settings(old, fresh);
        param_api_info info{};
        // The ends are clamped only when the update changed them: on a parameter of 0 to 127 a new
        // zod of 200 becomes 127, while a change of steps alone leaves the range as given.
        if (!same_range && parameter_api_getinfo(x->patcher, dstname, &info) == 0) {
            old->min = clamp_into(old->min, info.min, info.max);
            old->zod = clamp_into(old->zod, info.min, info.max);
        }
        err = 0;
    }
    write_unlock(x);
    sysmem_freeptr(fresh);
    if (err == 0)
        request_refresh(x);
    return err;
}

qerr parameter_map_appendtodictionary(object *patcher, dictionary *d) {
    if (!d)
        return QERR_BADARG;
    // Only a top-level patcher writes a table; for others d stays untouched and the call still
    // succeeds.
    parameter_map *x =
        patcher && jpatcher_get_toppatcher(patcher) == patcher ? table_for(patcher, false) : nullptr;
    if (!x)
        return QERR_NONE;
    systhread_rwlock_rdlock(x->lock);
    // An empty table makes no form, so the document gets no "parameter_map" key at all.
    dictionary *form = dictionary_getentrycount(x->table) ? dictionary_new() : nullptr;
    for (qlong t = 0, nt = form ? dictionary_getentrycount(x->table) : 0; t < nt; t++) {
        symbol *type = dictionary_getorderedkey(x->table, t);
        dictionary *td = dict_value(x->table, type);
        dictionary *out = td ? dictionary_new() : nullptr;
        for (qlong k = 0, nk = out ? dictionary_getentrycount(td) : 0; k < nk; k++) {
            symbol *name = dictionary_getorderedkey(td, k);
            // This entry sits among the parameter names but is not a mapping, so it stays out of
            // the saved form.
            if (name == syms().sources)
                continue;
            if (parameter_mapinfo *r = stored(x, type, name))
                if (dictionary *m = parameter_mapinfo_todictionary(r, 0))
                    dictionary_appenddictionary(out, name, &m->d_ob);
        }
        if (out)
            dictionary_appenddictionary(form, type, &out->d_ob);
    }
    // The form is private to this call, so it can be added to d after the lock has gone.
    systhread_rwlock_rdunlock(x->lock);
    return form ? dictionary_appenddictionary(d, syms().parameter_map, &form->d_ob) : qerr(QERR_NONE);
}

qerr parameter_map_fromdictionary_direct(object *patcher, dictionary *d, qlong only_existing) {
    dictionary *form = d ? dict_value(d, syms().parameter_map) : nullptr;
    // Without a table form the present mappings are kept; a form that is there but empty clears
    // them.
    if (!form)
        return QERR_NONE;
    parameter_map *x = table_for(patcher, true);
    if (!x)
        return QERR_GENERIC;
    // Clearing and refilling share one write lock, so an event sees either the old table or the
    // new one, never a partly filled one.
    systhread_rwlock_wrlock(x->lock);
    clear_table(x);
    load_table_form(x, form, only_existing != 0);
    write_unlock(x);
    request_refresh(x);
    return QERR_NONE;
}

} // extern "C"
