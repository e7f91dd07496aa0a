/*
** parameters/record/param_stale.cpp
** Stale records: a registered record whose owner is freed keeps its name,
** its settings and its last value in the hub's tables, so that an object
** made again where it stood (undo of a delete, a replace) can take them
** over. A record that never registered has nothing to hand on and simply
** goes with its owner.
*/
#include "parameters/hub/param_hub_names.h"
#include "parameters/record/param_object.h"
#include "parameters/record/param_symbols.h"

#include "patcher/controller/controller_record.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/undo/undo_record.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>

namespace {

// Detaches a parameter record from an owner that is going away, and copies settings from one
// record to another. param_object_bogusify handles the first: an unregistered record just drops
// its links, while a registered one with an owner saves its box path and value, leaves the owner's
// obex and is marked 2 or 3 after the name of the open transaction. param_object_copy carries the
// settings over but leaves owner, patcher, hub and stale value alone. The small helpers duplicate
// atoms and arrays, so the two records never share those buffers.
atom *copy_atoms(const atom *from, qlong count) {
    if (!from || count <= 0)
        return nullptr;
    auto *to = static_cast<atom *>(sysmem_newptr(count * static_cast<qlong>(sizeof(atom))));
    if (to)
        std::memcpy(to, from, static_cast<size_t>(count) * sizeof(atom));
    return to;
}

// The old buffer is freed before the source is read, so from must not point into atoms. A null or
// empty source, or a failed allocation, leaves a null pointer with a count of 0.
void replace_atoms(atom *&atoms, qlong &count, const atom *from, qlong from_count) {
    if (atoms)
        sysmem_freeptr(atoms);
    atoms = copy_atoms(from, from_count);
    count = atoms ? from_count : 0;
}

atomarray *copy_array(atomarray *from) {
    if (!from)
        return nullptr;
    qlong n = 0;
    atom *av = nullptr;
    atomarray_getatoms(from, &n, &av);
    // A null atom pointer or a count of 0 or less gives an empty array, not a null one; only a
    // null source returns null.
    std::vector<atom> fixed(static_cast<size_t>(n > 0 && av ? n : 0));
    for (size_t i = 0; i < fixed.size(); i++)
        parameter_atom_fix_objects(av + i, &fixed[i], 0);
    atomarray *made = atomarray_new(static_cast<qlong>(fixed.size()), fixed.data());
    // The copy is marked as owning its object atoms, which is why each atom went through
    // parameter_atom_fix_objects instead of a plain memcpy.
    if (made)
        atomarray_flags(made, ATOMARRAY_OWNS_OBJECTS);
    return made;
}

// Copies before it frees, so the slot's own array may be passed as the source.
void replace_array(atomarray *&slot, atomarray *from) {
    atomarray *made = copy_array(from);
    if (slot)
        object_free(slot);
    slot = made;
}

// Matches by case-sensitive substring against the open transaction's name, using the localized
// text of each key. Without a patcher, a controller or a named open transaction the answer is
// false.
bool transaction_names(object *patcher, const char *const *keys, size_t nkeys) {
    object *controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    jpatchercontroller *c = controller ? qor::controller_record(controller) : nullptr;
    if (!c || !c->c_open || !c->c_open->c_name)
        return false;
    for (size_t i = 0; i < nkeys; i++) {
        const char *text = jpatchercontroller_localizedtransaction(gensym(keys[i]));
        // The test for an empty text matters: strstr finds an empty string in any name, so such a
        // key would match every transaction.
        if (text && *text && std::strstr(c->c_open->c_name, text))
            return true;
    }
    return false;
}

// An object freed by a replace, a prototype or an encapsulation is made
// again at once by the same edit: its successor takes the name alone.
int32_t stale_state(object *patcher) {
    static const char *const own[] = {"replace", "Prototype", "Encapsulate"};
    static const char *const parent[] = {"De-encapsulate"};
    if (transaction_names(patcher, own, std::size(own)))
        return 3;
    // De-encapsulate is looked for on the parent patcher's controller, not on the patcher's own. A
    // null patcher matches neither list and gives 2.
    object *up = patcher ? jpatcher_getparentpatcher(patcher) : nullptr;
    return transaction_names(up, parent, std::size(parent)) ? 3 : 2;
}

// Replaces the stale value with the current one. If the read fails or yields no atoms, the record
// ends up with no stale value at all.
void cache_value(param_object *x) {
    param_object_free_cachedvalue(x);
    qlong argc = 0;
    atom *argv = nullptr;
    if (object_attr_getvalueof(x, param_syms().parameter_qorval, &argc, &argv) == QERR_NONE &&
        argc > 0 && argv) {
        x->stale_value = static_cast<atom *>(sysmem_newptr(argc * qlong{sizeof(atom)}));
        if (x->stale_value) {
            for (qlong i = 0; i < argc; i++)
                parameter_atom_fix_objects(argv + i, x->stale_value + i, 0);
            // The count is set once every atom is filled, since param_object_free_cachedvalue
            // walks that many atoms and frees the objects among them.
            x->stale_count = argc;
        }
    }
    if (argv)
        sysmem_freeptr(argv);
}

} // namespace

extern "C" {

void param_object_clear_caches(param_object *x) {
    x->valueof = nullptr;
    x->valueof_valid = 0;
    x->device_valid.store(0, std::memory_order_release);
    x->device.store(nullptr, std::memory_order_relaxed);
    // Detaching needs the hub pointer, so this comes before the pointer is cleared.
    if (x->hub)
        object_detach_byptr(x, x->hub);
    x->hub = nullptr;
    x->hub_valid = 0;
}

// The record owns the objects inside its stale value, so they are freed before the buffer.
// Clearing the pointer makes a second call do nothing.
void param_object_free_cachedvalue(param_object *x) {
    if (!x || !x->stale_value)
        return;
    for (qlong i = 0; i < x->stale_count; i++)
        if (x->stale_value[i].a_type == ATOM_OBJ && x->stale_value[i].a_w.w_obj)
            object_free(x->stale_value[i].a_w.w_obj);
    sysmem_freeptr(x->stale_value);
    x->stale_value = nullptr;
    x->stale_count = 0;
}

void param_object_bogusify(param_object *x, object *owner) {
    if (!x)
        return;
    const ParamSymbols &k = param_syms();
    if (owner)
        object_detach_byptr(x, owner);
    if (!param_object_is_registered(x)) {
        if (owner)
            object_detach_byptr(owner, x);
        if (x->patcher)
            object_detach_byptr(x, x->patcher);
        x->patcher = nullptr;
        x->owner = nullptr;
        param_object_clear_caches(x);
        return;
    }
    // Stays null when the owner has no patcher entry; stale_state then answers 2.
    object *patcher = nullptr;
    if (owner)
        object_obex_lookup(owner, k.patcher_key, reinterpret_cast<void **>(&patcher));
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
    x->patcher = nullptr;
    int32_t state = 2;
    if (owner) {
        // The path and the value are both taken while x->owner is still set; it is cleared further
        // down.
        symbol *path = param_object_get_boxpath(x);
        object_detach_byptr(owner, x);
        state = stale_state(patcher);
        cache_value(x);
        x->stale_boxpath = path;
        // The hub's tables keep the record from here on, not the owner.
        void *held = nullptr;
        // The entry is removed only if it still holds this record, so another record stored under
        // the same key stays in place.
        if (object_obex_lookup(owner, k._parameter, &held) == QERR_NONE && held == x)
            object_obex_chuck(owner, k._parameter);
        x->owner = nullptr;
    }
    param_object_clear_caches(x);
    // Set before the touch below, so whoever reacts to the notification reads the new state.
    x->bogus = state;
    object_attr_touch(x, k.parameter_bogus); // mapping lets a deleted parameter go
}

void param_object_copy(param_object *from, param_object *to) {
    if (!from || !to || from == to)
        return;
    to->longname = from->longname;
    to->shortname = from->shortname;
    to->order = from->order;
    to->index = from->index;
    to->automation_state = from->automation_state;
    to->dirty = from->dirty;
    to->text_midi = from->text_midi;
    to->text_key = from->text_key;
    to->text_macro = from->text_macro;
    to->learning_mode = from->learning_mode;
    to->mapping_index = from->mapping_index;
    to->fileref_path = from->fileref_path;
    to->fileref_displaypath = from->fileref_displaypath;
    to->fileref_displayname = from->fileref_displayname;
    to->readonly = from->readonly;
    to->type = from->type;
    to->type_enable = from->type_enable;
    to->mmin = from->mmin;
    to->mmax = from->mmax;
    replace_atoms(to->items, to->item_count, from->items, from->item_count);
    replace_atoms(to->icons, to->icon_count, from->icons, from->icon_count);
    to->lmin = from->lmin;
    to->lmax = from->lmax;
    to->modmode = from->modmode;
    to->modmin = from->modmin;
    to->modmax = from->modmax;
    to->initial_enable = from->initial_enable;
    replace_array(to->initial, from->initial);
    to->initial_applied = from->initial_applied;
    to->unitstyle = from->unitstyle;
    to->exponent = from->exponent;
    to->steps = from->steps;
    to->speedlim = from->speedlim;
    to->defer = from->defer;
    to->units = from->units;
    to->info = from->info;
    to->annotation_name = from->annotation_name;
    to->invisible = from->invisible;
    // The duplicate is built before the region is entered and the old array is freed after it is
    // left, so the lock covers only the pointer swap.
    atomarray *stored = copy_array(from->stored);
    critical_enter(to->region);
    atomarray *old = to->stored;
    to->stored = stored;
    critical_exit(to->region);
    if (old)
        object_free(old);
    // A source without overrides clears those of the target.
    dictionary *overrides = from->overrides ? dictionary_clone(from->overrides) : nullptr;
    if (to->overrides)
        object_free(to->overrides);
    to->overrides = overrides;
    to->blob_notify = 1;
    to->loaded = 1;
}

} // extern "C"
