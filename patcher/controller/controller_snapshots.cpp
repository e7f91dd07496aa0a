/*
** patcher/controller/controller_snapshots.cpp
** Snapshots of a box or patcher as undoable edits: replacing, adding,
** deleting, moving and renaming a snapshot in its owner's snapshot list,
** and the owner's autosave switch. The undo data is read from the list
** before the change; the steps carry the "snapshotlist" category.
*/
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"

#include "core/classes/class_record.h"
#include "patcher/undo/moniker.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

using qor::controller_record;

void *as_result(qlong v) { return reinterpret_cast<void *>(v); }

// A non-null list implies a non-null owner, so the edits below test only list. Both stay null when
// the controller or the owner does not resolve.
struct SnapshotEdit {
    object *owner = nullptr;
    object *list = nullptr;
};

// The owner a moniker (or object) names, and its snapshot list.
SnapshotEdit resolve_owner(object *c, object *owner) {
    SnapshotEdit e;
    jpatchercontroller *x = controller_record(c);
    if (!x || !owner)
        return e;
    e.owner = jpatcher_objectformoniker(x->c_patcher, owner);
    if (e.owner && object_getmethod(e.owner, gensym("snapshotlist")))
        e.list = static_cast<object *>(object_method(e.owner, gensym("snapshotlist")));
    return e;
}

// The controller must be valid, as its record is used unchecked. The edits call this only after
// resolve_owner gave a list, which proves that. A step holds a moniker so that resolve_owner can
// find the owner again when the step is replayed.
atom owner_moniker(object *c, object *owner) {
    atom a;
    atom_setobj(&a, jpatcher_monikerforobject(controller_record(c)->c_patcher, owner));
    return a;
}

// Containers are named by symbols the list makes unique.
dictionary *snapshot_copy(object *list, symbol *id) {
    // Starts null, so an id the list does not fill in gives null, and the caller then records no
    // old content. The clone keeps that content apart from the dictionary the edit goes on to
    // replace or delete.
    dictionary *d = nullptr;
    object_method(list, gensym("getcontainerbyid"), id, &d);
    return d ? dictionary_clone(d) : nullptr;
}

// The message returns the position itself in the pointer, not an address to read from.
qlong snapshot_position(object *list, symbol *id) {
    return reinterpret_cast<qlong>(object_method(list, gensym("getcontainerposition"), id));
}

symbol *snapshot_id(object *list, dictionary *d) {
    auto *id = static_cast<symbol *>(object_method(list, gensym("getcontainerid"), d));
    return id ? id : gensym("");
}

// The transaction of a snapshot edit, with its category; none while undo
// or redo replays.
struct SnapshotTransaction : qor::EditTransaction {
    SnapshotTransaction(object *c, const char *key) : qor::EditTransaction(c, gensym(key)) {
        set_category(gensym("snapshotlist"));
    }
};

void record(object *c, const char *message, std::vector<atom> args, bool todo) {
    invocation *i = qor::controller_invocation(c, message, args);
    if (todo)
        qor::controller_record_do(c, i);
    else
        qor::controller_record_undo(c, i);
}

atom dict_atom(dictionary *d) {
    atom a;
    atom_setobj(&a, d);
    return a;
}

atom long_atom(qlong v) {
    atom a;
    atom_setlong(&a, v);
    return a;
}

atom sym_atom(symbol *s) {
    atom a;
    // A null symbol is stored as the empty one, so that the atom holds a real symbol.
    atom_setsym(&a, s ? s : gensym(""));
    return a;
}

// Arguments are owner, id and dictionary. As in the other handlers here, too few arguments give -1
// and nothing is changed.
void *replacesnapshot_msg(object *c, symbol *, qlong argc, atom *argv) {
    if (argc < 3)
        return as_result(-1);
    return as_result(jpatchercontroller_replacesnapshot(
        c, static_cast<object *>(atom_getobj(argv)), atom_getsym(argv + 1),
        static_cast<dictionary *>(atom_getobjclass(argv + 2, gensym("dictionary")))));
}

// Arguments are owner, dictionary and index; the dictionary comes second because a new snapshot
// has no id to pass.
void *addsnapshot_msg(object *c, symbol *, qlong argc, atom *argv) {
    if (argc < 3)
        return as_result(-1);
    return as_result(jpatchercontroller_addsnapshot(
        c, static_cast<object *>(atom_getobj(argv)),
        static_cast<dictionary *>(atom_getobjclass(argv + 1, gensym("dictionary"))),
        atom_getlong(argv + 2)));
}

void *deletesnapshot_msg(object *c, symbol *, qlong argc, atom *argv) {
    if (argc < 3)
        return as_result(-1);
    return as_result(jpatchercontroller_deletesnapshot(c, static_cast<object *>(atom_getobj(argv)),
                                                       atom_getsym(argv + 1),
                                                       atom_getlong(argv + 2)));
}

void *movesnapshot_msg(object *c, symbol *, qlong argc, atom *argv) {
    if (argc < 3)
        return as_result(-1);
    return as_result(jpatchercontroller_movesnapshot(c, static_cast<object *>(atom_getobj(argv)),
                                                     atom_getsym(argv + 1),
                                                     atom_getlong(argv + 2)));
}

// Arguments are owner, id, old name and new name. The undo step sends the two names swapped, so
// this one handler serves both directions.
void *namesnapshot_msg(object *c, symbol *, qlong argc, atom *argv) {
    if (argc < 4)
        return as_result(-1);
    return as_result(jpatchercontroller_namesnapshot(c, static_cast<object *>(atom_getobj(argv)),
                                                     atom_getsym(argv + 1), atom_getsym(argv + 2),
                                                     atom_getsym(argv + 3)));
}

void *autosavesnapshot_msg(object *c, symbol *, qlong argc, atom *argv) {
    if (argc < 2)
        return as_result(-1);
    return as_result(jpatchercontroller_autosavesnapshot(
        c, static_cast<object *>(atom_getobj(argv)), atom_getlong(argv + 1)));
}

} // namespace

extern "C" {

qerr jpatchercontroller_replacesnapshot(object *c, object *owner, symbol *id, dictionary *d) {
    SnapshotEdit e = resolve_owner(c, owner);
    if (!e.list || !d)
        return 0;
    SnapshotTransaction t(c, "snapshot");
    if (t.opened()) {
        // The old content must be copied before "replacecontainer" runs below, since afterwards
        // the list holds the new one under this id.
        if (dictionary *old = snapshot_copy(e.list, id))
            record(c, "replacesnapshot", {owner_moniker(c, e.owner), sym_atom(id), dict_atom(old)},
                   false);
        // The list is handed d itself, so the step keeps its own clone, and later changes to d do
        // not alter what redo puts back.
        record(c, "replacesnapshot",
               {owner_moniker(c, e.owner), sym_atom(id), dict_atom(dictionary_clone(d))}, true);
    }
    object_method(e.list, gensym("replacecontainer"), id, d);
    return 0;
}

qerr jpatchercontroller_addsnapshot(object *c, object *owner, dictionary *d, qlong index) {
    SnapshotEdit e = resolve_owner(c, owner);
    if (!e.list || !d)
        return 0;
    SnapshotTransaction t(c, "snapshot");
    // Passed on to the list as 1 or 0, so that it can tell a replayed insert from a new one.
    bool replaying = qor::controller_replaying(c);
    object_method(e.list, gensym("insertcontainer"), d, reinterpret_cast<void *>(index),
                  reinterpret_cast<void *>(qlong(replaying ? 1 : 0)));
    // Recorded after the insert, unlike the other edits: the undo step needs the id, and that is
    // asked from the list for the dictionary it now holds.
    if (t.opened()) {
        record(c, "deletesnapshot",
               {owner_moniker(c, e.owner), sym_atom(snapshot_id(e.list, d)), long_atom(index)},
               false);
        record(c, "addsnapshot", {owner_moniker(c, e.owner), dict_atom(dictionary_clone(d)),
                                  long_atom(index)},
               true);
    }
    return 0;
}

// The id alone picks the snapshot to delete; index is only written into the redo step.
qerr jpatchercontroller_deletesnapshot(object *c, object *owner, symbol *id, qlong index) {
    SnapshotEdit e = resolve_owner(c, owner);
    if (!e.list)
        return 0;
    SnapshotTransaction t(c, "deletesnapshot");
    if (t.opened()) {
        // Undoing a deletion is an "addsnapshot" with the copied content at the old position. Both
        // are read while the snapshot is still in the list: one deleted from position 3 is
        // recorded as owner, copy, 3. An id without content gets no undo step.
        if (dictionary *old = snapshot_copy(e.list, id))
            record(c, "addsnapshot",
                   {owner_moniker(c, e.owner), dict_atom(old),
                    long_atom(snapshot_position(e.list, id))},
                   false);
        record(c, "deletesnapshot", {owner_moniker(c, e.owner), sym_atom(id), long_atom(index)},
               true);
    }
    object_method(e.list, gensym("deletecontainerandfile"), id);
    return 0;
}

qerr jpatchercontroller_movesnapshot(object *c, object *owner, symbol *id, qlong index) {
    SnapshotEdit e = resolve_owner(c, owner);
    if (!e.list)
        return 0;
    // Moving shows the same undo name as deleting.
    SnapshotTransaction t(c, "deletesnapshot");
    if (t.opened()) {
        // The current position has to be read before the move. Moving a snapshot from position 1
        // to 4 records "movesnapshot" to 1 for undo and to 4 for redo.
        record(c, "movesnapshot",
               {owner_moniker(c, e.owner), sym_atom(id), long_atom(snapshot_position(e.list, id))},
               false);
        record(c, "movesnapshot", {owner_moniker(c, e.owner), sym_atom(id), long_atom(index)},
               true);
    }
    object_method(e.list, gensym("movecontainer"), id, reinterpret_cast<void *>(index));
    return 0;
}

qerr jpatchercontroller_namesnapshot(object *c, object *owner, symbol *id, symbol *oldname,
                                     symbol *newname) {
    SnapshotEdit e = resolve_owner(c, owner);
    if (!e.list)
        return 0;
    // Renaming shows the same undo name as deleting.
    SnapshotTransaction t(c, "deletesnapshot");
    if (t.opened()) {
        // Renaming A to B records the names as B, A for undo and as A, B for redo. The old name is
        // taken from the caller and not read from the list, so it must be the name in use, or undo
        // brings back another one.
        record(c, "namesnapshot",
               {owner_moniker(c, e.owner), sym_atom(id), sym_atom(newname), sym_atom(oldname)},
               false);
        record(c, "namesnapshot",
               {owner_moniker(c, e.owner), sym_atom(id), sym_atom(oldname), sym_atom(newname)},
               true);
    }
    object_method(e.list, gensym("namecontainer"), id, newname);
    return 0;
}

qerr jpatchercontroller_autosavesnapshot(object *c, object *owner, qlong state) {
    SnapshotEdit e = resolve_owner(c, owner);
    if (!e.list)
        return 0;
    // There is no record call here: the switch is changed through jpatchercontroller_setattr while
    // this transaction stands, with one object and one value, and the result of that call is
    // returned.
    SnapshotTransaction t(c, "autosavesnapshot");
    atom o, v;
    atom_setobj(&o, e.owner);
    atom_setlong(&v, state);
    return jpatchercontroller_setattr(c, 1, &o, gensym("autosavesnapshot"), -1, 1, &v);
}

} // extern "C"

namespace qor {

// The first five names are also the message names given to record() above. Changing one means
// changing both places, or recorded steps no longer reach their handler.
void controller_snapshots_addmethods(qorclass *c) {
    class_addmethod(c, as_method(replacesnapshot_msg), "replacesnapshot", ATOM_GIMME, 0);
    class_addmethod(c, as_method(addsnapshot_msg), "addsnapshot", ATOM_GIMME, 0);
    class_addmethod(c, as_method(deletesnapshot_msg), "deletesnapshot", ATOM_GIMME, 0);
    class_addmethod(c, as_method(movesnapshot_msg), "movesnapshot", ATOM_GIMME, 0);
    class_addmethod(c, as_method(namesnapshot_msg), "namesnapshot", ATOM_GIMME, 0);
    class_addmethod(c, as_method(autosavesnapshot_msg), "autosavesnapshot", ATOM_GIMME, 0);
}

} // namespace qor
