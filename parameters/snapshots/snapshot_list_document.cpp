/*
** parameters/snapshots/snapshot_list_document.cpp
** The list in its owner's document ("autosave", and "snapshot" as a list
** snapshot), the owner's state as one dictionary (the momentary snapshot)
** and a snapshot or list snapshot applied back.
*/
#include "parameters/snapshots/snapshot_list_record.h"
#include "parameters/snapshots/snapshot_dictionary.h"
#include "parameters/snapshots/snapshot_reader.h"
#include "parameters/snapshots/snapshot_writer.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <vector>

namespace qor {

namespace {

// An outside caller that saves asks for a fresh snapshot through a context
// of this kind; the system opens none itself.
constexpr qlong kAutosaveContext = 13;

// Turns the owner's state and the stored snapshots into dictionaries and applies such dictionaries
// back. For saving, the list is written with clones of its entries and the current snapshot's
// payload, after an autosave if one is due. For reading a value, the owner is asked for a payload,
// and the result is cached as the momentary snapshot until momentary_valid is cleared. Going back,
// snapshotlist_apply takes a single or a list snapshot and sends its payload to the owner. In both
// directions the payload dictionaries are freed here after use.
void free_dict(dictionary *d) {
    if (d)
        object_free(d);
}

// The owner's current state as a snapshot dictionary of its own name.
dictionary *state_snapshot(SnapshotList *x) {
    // The owner must both have the "cansnapshot" method and answer non-zero. Otherwise the result
    // is null, which snapshotlist_momentary_snapshot reports as -1.
    if (!object_getmethod(x->owner, gensym("cansnapshot")) ||
        !object_method(x->owner, gensym("cansnapshot")))
        return nullptr;
    symbol *name = static_cast<symbol *>(object_method(x->owner, gensym("snapshotname")));
    symbol *type = nullptr, *subtype = nullptr, *origin = nullptr;
    dictionary *payload = nullptr;
    // The owner fills these four through their addresses. They start as null, so a type or subtype
    // it leaves alone becomes an empty string below.
    object_method(x->owner, gensym("createsnapshotpayload"), &type, &subtype, &origin, &payload);
    object *w = snapshotwriter_new(name, origin, type ? type->name : "", subtype ? subtype->name : "", 1);
    if (payload) {
        snapshotwriter_addpayload(w, payload);
        free_dict(payload);
    }
    dictionary *d = nullptr;
    if (w) {
        snapshotwriter_buildtodictionary(w, &d);
        object_free(w);
    }
    return d;
}

// The list snapshot of every stored snapshot, with the current one's
// payload.
dictionary *list_snapshot(SnapshotList *x) {
    const auto &s = snapshot_symbols();
    std::vector<atom> entries;
    for (qlong i = 0, n = snapshotlist_count(x); i < n; i++)
        if (dictionary *snapshot = snapshotlist_snapshot(x, i)) {
            atom a;
            // The array is flagged to own its objects, so it must hold clones: with the stored
            // snapshots themselves, freeing the array would free them under the list.
            atom_setobj(&a, dictionary_clone(snapshot));
            entries.push_back(a);
        }
    atomarray *array = atomarray_new(qlong(entries.size()), entries.data());
    atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
    dictionary *list = dictionary_new();
    dictionary_appendlong(list, s.current_snapshot, x->current);
    dictionary_appendatomarray(list, s.entries, reinterpret_cast<object *>(array));
    object *w = snapshotwriter_new(x->name, x->classname, "list", "Undefined", 1);
    snapshotwriter_addlist(w, list);
    free_dict(list);
    if (object *reader = snapshotreader_from_dictionary(snapshotlist_snapshot(x, x->current))) {
        dictionary *payload = nullptr;
        if (snapshotreader_getpayload(reader, &payload) == 0) {
            snapshotwriter_addpayload(w, payload);
            free_dict(payload);
        }
        object_free(reader);
    }
    dictionary *d = nullptr;
    snapshotwriter_buildtodictionary(w, &d);
    object_free(w);
    return d;
}

// The payload is freed as soon as the owner's method returns, so the owner must not hold on to the
// bare pointer. A snapshot without a payload sends nothing.
void apply_payload(SnapshotList *x, dictionary *snapshot) {
    object *reader = snapshotreader_from_dictionary(snapshot);
    dictionary *payload = nullptr;
    if (reader && snapshotreader_getpayload(reader, &payload) == 0 && payload) {
        object_method(x->owner, gensym("applysnapshotpayload"), payload);
        free_dict(payload);
    }
    if (reader)
        object_free(reader);
}

} // namespace

// A dictionary that does not fit the list's types changes neither the owner nor the stored
// snapshots, yet the list is still marked valid and announced. Only a null dictionary returns
// before that.
void snapshotlist_apply(SnapshotList *x, dictionary *d) {
    if (!d)
        return;
    object *reader = snapshotreader_from_dictionary(d);
    if (reader && snapshotreader_fitstype(reader, qlong(x->types->size()), x->types->data(), 1)) {
        if (snapshotreader_gettype(reader) == snapshot_symbols().list) {
            dictionary *momentary = nullptr;
            // The read sets current and may also hand back a momentary snapshot. If it does, that
            // one is applied and current becomes -1, since the owner's state then matches no
            // stored entry. Otherwise the entry at current is applied.
            x->current = snapshotlist_read(x, d, -1, &momentary);
            if (momentary) {
                apply_payload(x, momentary);
                free_dict(momentary);
                x->current = -1;
            } else {
                apply_payload(x, snapshotlist_snapshot(x, x->current));
            }
        } else {
            apply_payload(x, d);
            x->current = -1;
        }
    }
    if (reader)
        object_free(reader);
    snapshotlist_setvalid(x, 1);
    snapshotlist_announce(x);
}

} // namespace qor

extern "C" {

qerr snapshotlist_appendtodictionary(object *list, dictionary *d) {
    qor::SnapshotList *x = qor::snapshotlist_record(list);
    if (!x || !d)
        return -1;
    dictionary_appendlong(d, gensym("autosave"), x->autosave);
    // An empty list takes a new snapshot. Otherwise the current index is used, or 0 if it is out
    // of range: with 3 snapshots, current 2 gives 2 and current -1 gives 0.
    if (x->autosave && qor::snapshotlist_incontext(qor::kAutosaveContext, -1, nullptr, false)) {
        const qlong n = qor::snapshotlist_count(x);
        if (n == 0)
            qor::snapshotlist_take(x, -1, nullptr, false, nullptr);
        else
            qor::snapshotlist_take(x, x->current >= 0 && x->current < n ? x->current : 0, nullptr,
                                   true, nullptr);
    }
    // The count is read again because the autosave above may have added the first snapshot. An
    // empty list still succeeds, with only "autosave" written.
    if (qor::snapshotlist_count(x) == 0)
        return 0;
    dictionary *snapshot = qor::list_snapshot(x);
    return snapshot ? dictionary_appenddictionary(d, gensym("snapshot"), &snapshot->d_ob) : -1;
}

// The caller owns the dictionary it gets and must free it. On failure *d is null, provided d
// itself is not.
qerr snapshotlist_momentary_snapshot(object *list, dictionary **d) {
    qor::SnapshotList *x = qor::snapshotlist_record(list);
    if (!d)
        return -1;
    *d = nullptr;
    if (!x)
        return -1;
    // A clone is handed out, so the caller can change or free it without touching the cache.
    if (x->momentary_valid && x->momentary) {
        *d = dictionary_clone(x->momentary);
        return 0;
    }
    dictionary *made = qor::state_snapshot(x);
    if (!made)
        return -1;
    if (x->momentary)
        object_free(x->momentary);
    // The cache keeps the clone and the caller gets the original, so the two never share a
    // dictionary.
    x->momentary = dictionary_clone(made);
    x->momentary_valid = 1;
    *d = made;
    return 0;
}

// Returns one atom holding a dictionary, which passes to the caller. If the atom cannot be
// allocated, the dictionary is freed here, as nobody else has it.
qerr snapshotlist_getvalueof(object *list, qlong *argc, atom **argv) {
    if (!argc || !argv)
        return -1;
    dictionary *d = nullptr;
    if (snapshotlist_momentary_snapshot(list, &d) != 0)
        return -1;
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != 0) {
        object_free(d);
        return -1;
    }
    atom_setobj(*argv, d);
    return 0;
}

qerr snapshotlist_setvalueof(object *list, qlong argc, atom *argv) {
    qor::SnapshotList *x = qor::snapshotlist_record(list);
    if (!x || argc < 1 || !argv)
        return -1;
    // An atom holding anything but a dictionary object gives null here, and the call fails before
    // the list is changed.
    auto *d = static_cast<dictionary *>(atom_getobjclass(argv, gensym("dictionary")));
    if (!d)
        return -1;
    qor::snapshotlist_apply(x, d);
    return 0;
}

} // extern "C"
