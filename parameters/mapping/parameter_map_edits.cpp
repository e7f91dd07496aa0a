/*
** parameters/mapping/parameter_map_edits.cpp
** Mapping edits as undo steps of the top-level patcher's editing
** controller: creating (replacing the parameter's mapping of the type in
** one step), creating from a learnt control, deleting one, several or
** all, changing a mapping's source, parameter or settings, and switching
** one on or off (not undoable). The controller replays the steps through
** the direct operations.
**
** A mapping learnt on another thread (MIDI arrives on the scheduler)
** changes the table at once; the undo step is recorded later on the main
** thread, without doing the change again.
*/
#include "parameters/mapping/parameter_map_record.h"

#include "parameters/api/parameter_api.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"

#include "qor/atom.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

#include <cmath>

namespace qor::mapping {

namespace {

// Turns mapping edits into steps of the patcher's controller, wrapping a delete and a create
// together when one mapping takes another's place. On the main thread the controller is given
// dictionaries and asked to perform the change; a create from another thread, or without a
// controller, alters the table under its write lock and defers the recording. Records are copied
// before a delete because the stored one may go with it. Lookups and direct changes hold the
// table's lock, and a refresh is requested once that lock is released.
object *controller_of(parameter_map *x) {
    return x && x->patcher ? jpatcher_get_controller(x->patcher) : nullptr;
}

// A copy of the stored mapping of the record's type and parameter, or
// null; taken under the read lock.
parameter_mapinfo *stored_copy(parameter_map *x, symbol *srctype, symbol *dstname) {
    systhread_rwlock_rdlock(x->lock);
    parameter_mapinfo *m = stored(x, srctype, dstname);
    parameter_mapinfo *copy = m ? copy_record(m) : nullptr;
    systhread_rwlock_rdunlock(x->lock);
    return copy;
}

qerr create_step(object *c, dictionary *d, qlong perform) {
    return jpatchercontroller_mapping_create(c, d, perform);
}

// The record is read in full before the controller is called, and the dictionary is freed here
// whatever the outcome. The names are included because the delete finds its mapping by type and
// parameter.
qerr delete_step(object *c, const parameter_mapinfo *m, qlong perform) {
    dictionary *d = parameter_mapinfo_todictionary(m, 1);
    const qerr err = d ? jpatchercontroller_mapping_delete(c, d, perform) : -1;
    if (d)
        object_free(d);
    return err;
}

// The steps of a create made elsewhere, recorded without doing it again.
void record_later(parameter_map *x, symbol *, short argc, atom *argv) {
    // This call owns the steps dictionary and frees it at the end, even when there is no
    // controller to record into. The perform argument is 0 throughout because docreate_elsewhere
    // has already changed the table.
    auto *steps = argc > 0 ? reinterpret_cast<dictionary *>(atom_getobj(argv)) : nullptr;
    object *c = controller_of(x);
    object *created = nullptr, *deleted = nullptr;
    if (steps && c) {
        dictionary_getdictionary(steps, syms().create, &created);
        dictionary_getdictionary(steps, syms().del, &deleted);
        auto *cd = reinterpret_cast<dictionary *>(created);
        if (deleted && cd) {
            // The delete is recorded before the create, in the order the table was changed, and
            // the wrapper makes one undo step of the two.
            jpatchercontroller_wrapper_begin(c, syms().create_wrapper);
            jpatchercontroller_mapping_delete(c, reinterpret_cast<dictionary *>(deleted), 0);
            const qerr err = create_step(c, cd, 0);
            jpatchercontroller_wrapper_end(c, err != 0);
        } else if (cd) {
            create_step(c, cd, 0);
        }
    }
    if (steps)
        object_free(steps);
}

// Everything that must be allocated for the create is made before the write lock is taken, so a
// failure here leaves the table unchanged.
qerr docreate_elsewhere(parameter_map *x, const parameter_mapinfo *record) {
    parameter_mapinfo *copy = copy_record(record);
    dictionary *steps = dictionary_new();
    dictionary *made = parameter_mapinfo_todictionary(record, 1);
    if (!copy || !steps || !made) {
        sysmem_freeptr(copy);
        for (dictionary *d : {steps, made})
            if (d)
                object_free(d);
        return -1;
    }
    dictionary_appenddictionary(steps, syms().create, &made->d_ob);
    systhread_rwlock_wrlock(x->lock);
    if (parameter_mapinfo *old = stored(x, record->srctype, record->dstname)) {
        // The dictionary has to be built while the old record still exists, since it is what lets
        // an undo bring that mapping back.
        if (dictionary *gone = parameter_mapinfo_todictionary(old, 1))
            dictionary_appenddictionary(steps, syms().del, &gone->d_ob);
        // The delete works from a copy on the stack, so its argument stays readable after the
        // stored record is gone.
        const parameter_mapinfo was = *old;
        delete_direct(x, &was, false);
    }
    // On success the table keeps the copied record, so it is freed here only when the create
    // fails.
    const qerr err = create_direct(x, copy, false);
    write_unlock(x);
    if (err != 0) {
        sysmem_freeptr(copy);
        object_free(steps);
        return err;
    }
    request_refresh(x);
    atom a;
    atom_setobj(&a, steps);
    // The steps now belong to record_later, which runs on the main thread at low priority.
    defer_low(x, reinterpret_cast<deferfn>(record_later), nullptr, 1, &a);
    return 0;
}

// Compares the editable settings, with a small tolerance for the doubles so that rounding does not
// count as a change. The active switch is not among them: two records that differ in nothing else
// are the same here.
bool same_settings(const parameter_mapinfo *a, const parameter_mapinfo *b) {
    return a->relative == b->relative && a->trigger == b->trigger && a->pickup == b->pickup &&
           a->steps == b->steps && std::fabs(a->min - b->min) <= kEpsilon &&
           std::fabs(a->zod - b->zod) <= kEpsilon && std::fabs(a->scale - b->scale) <= kEpsilon;
}

// The delete of the old mapping and the create of the changed copy, as
// one step.
qerr replace_step(parameter_map *x, const parameter_mapinfo *old, parameter_mapinfo *changed,
                  parameter_mapinfo **out) {
    object *c = controller_of(x);
    if (!c)
        return -1;
    jpatchercontroller_wrapper_begin(c, syms().update_wrapper);
    // Deleting first means that a change of source finds no stored mapping in docreate and becomes
    // a plain create. When the mapping moves to a parameter that already has one of that type,
    // docreate deletes that one too, in a wrapper nested inside this one.
    qerr err = delete_step(c, old, 1);
    if (err == 0)
        err = docreate(x, changed);
    jpatchercontroller_wrapper_end(c, err != 0);
    if (err == 0 && out) {
        // The create made a new stored record, so it is looked up again. The pointer given out is
        // the table's own and is good until the next edit.
        systhread_rwlock_rdlock(x->lock);
        *out = stored(x, changed->srctype, changed->dstname);
        systhread_rwlock_rdunlock(x->lock);
    }
    request_refresh(x);
    return err;
}

} // namespace

qerr docreate(parameter_map *x, const parameter_mapinfo *record) {
    if (!x || !record || !source_of(record->srctype))
        return -1;
    object *c = controller_of(x);
    // The controller is used on the main thread alone. A patcher without one takes the same path,
    // and record_later asks for it again when it runs.
    if (!systhread_ismainthread() || !c)
        return docreate_elsewhere(x, record);
    dictionary *d = parameter_mapinfo_todictionary(record, 1);
    if (!d)
        return -1;
    qerr err = 0;
    // A copy is needed because the performed delete may remove the stored record while its names
    // and settings are still in use.
    if (parameter_mapinfo *old = stored_copy(x, record->srctype, record->dstname)) {
        jpatchercontroller_wrapper_begin(c, syms().create_wrapper);
        delete_step(c, old, 1);
        err = create_step(c, d, 1);
        jpatchercontroller_wrapper_end(c, err != 0);
        sysmem_freeptr(old);
    } else {
        err = create_step(c, d, 1);
    }
    object_free(d);
    request_refresh(x);
    return err;
}

// Takes the names and flags from the learnt record and the range from the parameter itself. A
// parameter running from 20 to 200 gets min 20 and zod 200, with scale 1 and active set; steps,
// relative, trigger and pickup start at 0. Empty names and parameters the patcher does not know
// are refused.
qerr create_learnt(parameter_map *x, const parameter_mapinfo *record) {
    param_api_info info{};
    if (!x || !record || !source_of(record->srctype) || !record->srcname ||
        !record->srcname->name[0] || !record->dstname || !record->dstname->name[0] ||
        !parameter_api_verify_paramname(x->patcher, record->dstname) ||
        parameter_api_getinfo(x->patcher, record->dstname, &info) != 0)
        return -1;
    parameter_mapinfo fresh{};
    fresh.patcher = x->patcher;
    fresh.srctype = record->srctype;
    fresh.srcname = record->srcname;
    fresh.dstname = record->dstname;
    fresh.flags = record->flags;
    fresh.min = info.min;
    fresh.zod = info.max;
    fresh.scale = 1.0;
    fresh.active = 1;
    return docreate(x, &fresh);
}

// The caller passes refresh as false when deleting several mappings, so that one request at the
// end covers them all. The record must stay valid throughout, which is why callers pass a copy.
qerr delete_undoable(parameter_map *x, const parameter_mapinfo *record, bool refresh) {
    object *c = controller_of(x);
    if (!record || !source_of(record->srctype) || !c)
        return -1;
    const qerr err = delete_step(c, record, 1);
    if (refresh && err == 0)
        request_refresh(x);
    return err;
}

} // namespace qor::mapping

using namespace qor::mapping;

extern "C" {

qerr parameter_map_deletemap_forsource(object *patcher, symbol *srctype, symbol *name) {
    parameter_map *x = parameter_map_frompatcher(patcher, 0);
    if (!x)
        return -1;
    // A null type or name is treated like a parameter without a mapping, and gives a different
    // result from a missing table.
    parameter_mapinfo *m = srctype && name ? stored_copy(x, srctype, name) : nullptr;
    if (!m)
        return QERR_GENERIC;
    const qerr err = delete_undoable(x, m, true);
    sysmem_freeptr(m);
    return err;
}

qerr parameter_map_deletemaps(object *patcher, linklist *records) {
    parameter_map *x = parameter_map_frompatcher(patcher, 0);
    object *c = x ? jpatcher_get_controller(x->patcher) : nullptr;
    if (!x || !c)
        return -1;
    jpatchercontroller_wrapper_begin(c, syms().delete_wrapper);
    if (records) {
        // The list holds the table's records without owning them, so its size does not change as
        // mappings are deleted. A record is copied just before its own delete.
        for (qlong i = 0, n = linklist_getsize(records); i < n; i++)
            if (auto *m = static_cast<parameter_mapinfo *>(linklist_getindex(records, i)))
                if (parameter_mapinfo *copy = copy_record(m)) {
                    delete_undoable(x, copy, false);
                    sysmem_freeptr(copy);
                }
    } else {
        // A null list means all mappings. The controller is given a table form whose
        // "parameter_map" is empty, then the table itself is cleared under the write lock.
        dictionary *none = dictionary_new();
        dictionary *empty = dictionary_new();
        dictionary_appenddictionary(none, syms().parameter_map, &empty->d_ob);
        jpatchercontroller_mapping_state(c, none);
        // The empty dictionary was handed over to the outer one when appended, so this frees both.
        object_free(none);
        systhread_rwlock_wrlock(x->lock);
        clear_table(x);
        write_unlock(x);
    }
    jpatchercontroller_wrapper_end(c, 0);
    request_refresh(x);
    return 0;
}

qerr parameter_map_active(object *patcher, parameter_mapinfo *record, qlong on) {
    parameter_map *x = parameter_map_frompatcher(patcher, 0);
    if (!x || !record || !parameter_api_verify_paramname(x->patcher, record->dstname))
        return -1;
    systhread_rwlock_wrlock(x->lock);
    // The record passed in may be a copy, so the stored one is looked up by type and parameter and
    // changed under the write lock. After the unlock the pointer is only tested for null.
    parameter_mapinfo *m = stored(x, record->srctype, record->dstname);
    if (m)
        m->active = on ? 1 : 0;
    write_unlock(x);
    request_refresh(x);
    return m ? 0 : -1;
}

qerr parameter_map_updatesrcdst(object *patcher, parameter_mapinfo *record, symbol *name,
                                qlong is_parameter, parameter_mapinfo **new_record) {
    parameter_map *x = parameter_map_frompatcher(patcher, 0);
    if (!x || !record || !name)
        return -1;
    // The change is made on a value copy, so settings other than the one name carry over and a
    // refused name leaves the record untouched.
    parameter_mapinfo changed = *record;
    if (is_parameter) {
        if (!parameter_api_verify_paramname(x->patcher, name))
            return -1;
        changed.dstname = name;
    } else {
        // The type's source turns the typed text into a source name; null means it could not read
        // the text.
        parameter_map_source *s = source_of(record->srctype);
        symbol *srcname = s ? s->setreadablename(s->owner, name) : nullptr;
        if (!srcname)
            return -1;
        changed.srcname = srcname;
    }
    const parameter_mapinfo old = *record; // the stored record goes with the delete
    return replace_step(x, &old, &changed, new_record);
}

qerr parameter_map_updatemap(object *patcher, parameter_mapinfo *oldrecord,
                             parameter_mapinfo *newrecord) {
    parameter_map *x = parameter_map_frompatcher(patcher, 0);
    object *c = x ? jpatcher_get_controller(x->patcher) : nullptr;
    // The two records must name the same mapping, compared by symbol pointer; other edits belong
    // to parameter_map_updatesrcdst.
    if (!c || !oldrecord || !newrecord || oldrecord->patcher != newrecord->patcher ||
        oldrecord->srctype != newrecord->srctype || oldrecord->srcname != newrecord->srcname ||
        oldrecord->dstname != newrecord->dstname)
        return -1;
    // A record passed in may be the table's own, so the comparison holds the read lock. It is
    // released before the controller is called, since performing the update needs to change the
    // table.
    systhread_rwlock_rdlock(x->lock);
    const bool same = same_settings(oldrecord, newrecord);
    systhread_rwlock_rdunlock(x->lock);
    if (same)
        return -1;
    dictionary *o = parameter_mapinfo_todictionary(oldrecord, 1);
    dictionary *n = parameter_mapinfo_todictionary(newrecord, 1);
    const qerr err = o && n ? jpatchercontroller_mapping_update(c, o, n) : -1;
    for (dictionary *d : {o, n})
        if (d)
            object_free(d);
    return err;
}

} // extern "C"
