/*
** patcher/naming/name_table.cpp
** The patcher's table of scripting names. It starts small, since most
** patchers name a few boxes, and grows fourfold whenever it holds twice as
** many names as it has slots, so that a lookup stays short with thousands
** of names and storing stays constant on average.
*/
#include "patcher/patchers/patcher_extra.h"
#include "patcher/patchers/patcher_internal.h"

#include "qor/hashtab.h"
#include "qor/object.h"
#include "qor/sysmem.h"

namespace {

constexpr qlong kNamesPerSlot = 2;
constexpr qlong kGrowth = 4;

// A caller on another thread may still be looking a name up in the
// outgrown table, so it is left as it stands and freed with the patcher;
// the outgrown tables together hold fewer names than the one in use.
void grow(jpatcher *x) {
    hashtab *old = x->p_varnames;
    hashtab *bigger = hashtab_new(old->t_slotcount * kGrowth + 1);
    if (!bigger)
        return; // the old table still answers, only slower
    hashtab_flags(bigger, HASHTAB_REFERENCE);
    qlong n = 0;
    symbol **keys = nullptr;
    if (hashtab_getkeys(old, &n, &keys) != QERR_NONE) {
        object_free(bigger);
        return;
    }
    for (qlong i = 0; i < n; i++) {
        void *box = nullptr;
        if (hashtab_lookup(old, keys[i], &box) == QERR_NONE)
            hashtab_storeflags(bigger, keys[i], box, HASHTAB_REFERENCE);
    }
    sysmem_freeptr(keys);
    x->p_varnames = bigger;
    x->p_extra->oldvarnames.push_back(old);
}

} // namespace

namespace qor {

void varnames_store(jpatcher *x, symbol *name, object *box) {
    if (!x->p_varnames || !name)
        return;
    void *held = nullptr;
    const bool fresh = hashtab_lookup(x->p_varnames, name, &held) != QERR_NONE;
    hashtab_storeflags(x->p_varnames, name, box, HASHTAB_REFERENCE);
    if (!fresh || !x->p_extra)
        return;
    if (++x->p_extra->varnamecount > x->p_varnames->t_slotcount * kNamesPerSlot)
        grow(x);
}

void varnames_drop(jpatcher *x, symbol *name) {
    if (x->p_varnames && name && hashtab_chuckkey(x->p_varnames, name) == QERR_NONE && x->p_extra)
        x->p_extra->varnamecount--;
}

void varnames_free(jpatcher *x) {
    if (x->p_varnames)
        object_free(x->p_varnames);
    x->p_varnames = nullptr;
    if (!x->p_extra)
        return;
    for (hashtab *old : x->p_extra->oldvarnames)
        object_free(old);
    x->p_extra->oldvarnames.clear();
    x->p_extra->varnamecount = 0;
}

} // namespace qor
