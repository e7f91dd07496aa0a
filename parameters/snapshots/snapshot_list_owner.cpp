/*
** parameters/snapshots/snapshot_list_owner.cpp
** What the list installs on its owner, so that windows, scripts and
** messages drive snapshots by messaging the owner: the attributes
** "autosave" (saved), "autosavesnapshot" (the same byte under the name the
** windows' toggle and the controller use, not saved) and "snapshotvalid",
** and the snapshot messages. The gimme messages run on the main thread.
*/
#include "parameters/snapshots/snapshot_list_record.h"
#include "parameters/snapshots/snapshot_dictionary.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"
#include "qor/translation.h"

#include <cstring>

namespace qor {

namespace {

// Lets other code drive a snapshot list by messaging the object that owns it. snapshotlist_install
// puts the attributes and messages on the owner, and the handlers that need the list look it up
// again with list_of, answering a fallback such as -1, 0 or null when there is none. Messages that
// carry atoms pass through gimme, which settles the thread before a do_ function parses them. The
// others take typed arguments and run on the calling thread. The work itself is done by the
// snapshotlist_ functions; the code here parses, fills in defaults and turns results into
// pointer-sized values.
void *as_result(qlong v) { return reinterpret_cast<void *>(v); }

SnapshotList *list_of(object *owner) { return snapshotlist_of(owner); }

// The gimme messages move to the main thread when called elsewhere.
using Gimme = void (*)(SnapshotList *, qlong, atom *);
// Declared ahead of its body because gimme hands its address to defer.
template <Gimme F> void on_main(void *owner, symbol *s, short argc, atom *argv);
// The result tells only whether a list was found: -1 without one, null otherwise. Null comes back
// both when F has run and when it was handed to defer, so a caller cannot read from it that the
// work is done.
template <Gimme F> void *gimme(object *owner, symbol *s, qlong argc, atom *argv) {
    SnapshotList *x = list_of(owner);
    if (!x)
        return as_result(-1);
    if (!systhread_ismainthread()) {
        // The owner is passed on rather than x, so that on_main can look the list up afresh. The
        // count is narrowed to short to fit the signature of on_main.
        defer(owner, on_main<F>, s, short(argc), argv);
        return nullptr;
    }
    F(x, argc, argv);
    return nullptr;
}
template <Gimme F> void on_main(void *owner, symbol *, short argc, atom *argv) {
    // The list is fetched again here because the one gimme found may be gone by the time a
    // deferred call runs; the message is then dropped.
    if (SnapshotList *x = list_of(static_cast<object *>(owner)))
        F(x, argc, argv);
}

// [file path] [index] [name], as "snapshot" and "addsnapshot" read them.
struct TakeArgs {
    symbol *path = nullptr, *name = nullptr;
    qlong index = 0;
    bool has_index = false;
};
// Reads front to back, and each part is taken only if the next atom has its type. "3 Verse" gives
// index 3 and name Verse, while "Verse" alone is a path, so a name without a path needs an index
// before it. A float index is read as an integer, and atoms left over are ignored.
TakeArgs take_args(qlong argc, atom *argv) {
    TakeArgs a;
    qlong i = 0;
    if (i < argc && atom_gettype(argv + i) == ATOM_SYM)
        a.path = atom_getsym(argv + i++);
    if (i < argc && (atom_gettype(argv + i) == ATOM_LONG || atom_gettype(argv + i) == ATOM_FLOAT)) {
        a.index = atom_getlong(argv + i++);
        a.has_index = true;
    }
    if (i < argc && atom_gettype(argv + i) == ATOM_SYM)
        a.name = atom_getsym(argv + i++);
    return a;
}

void do_snapshot(SnapshotList *x, qlong argc, atom *argv) {
    TakeArgs a = take_args(argc, argv);
    // has_index tells an explicit 0 from no index at all. Without an index the current snapshot is
    // the one replaced, and a negative value goes on to snapshotlist_take, where it stands for the
    // end.
    const qlong index = a.has_index ? a.index : x->current;
    snapshotlist_take(x, index, a.name, true, a.path);
    snapshotlist_announce(x);
}

// Inserts instead of replacing, so the valid range includes the count itself, one past the last
// snapshot. With 4 snapshots, index 2 is kept, while 9, -1 and a missing index all become 4 and
// append.
void do_addsnapshot(SnapshotList *x, qlong argc, atom *argv) {
    TakeArgs a = take_args(argc, argv);
    const qlong count = snapshotlist_count(x);
    qlong index = a.has_index ? a.index : count;
    if (index < 0 || index > count)
        index = count;
    snapshotlist_take(x, index, a.name, false, a.path);
    snapshotlist_announce(x);
}

// The atoms go on unparsed, and the error code of snapshotlist_restore is dropped here, since the
// do_ functions return nothing.
void do_restore(SnapshotList *x, qlong argc, atom *argv) { snapshotlist_restore(x, argc, argv); }

// Only an integer index is accepted; a float or a missing one ends the message silently. The
// optional second integer is the index to make current afterwards: "2 0" passes 0 with has_new
// true, while "2" passes 0 with has_new false, so an explicit 0 stays distinct from none given.
void do_delete(SnapshotList *x, qlong argc, atom *argv) {
    if (argc < 1 || atom_gettype(argv) != ATOM_LONG)
        return;
    const bool has_new = argc > 1 && atom_gettype(argv + 1) == ATOM_LONG;
    snapshotlist_delete(x, atom_getlong(argv), has_new ? atom_getlong(argv + 1) : 0, has_new);
}

// The index is required here and does not fall back to the current snapshot. With 3 snapshots, 0
// to 2 pass; anything else is reported on the owner and nothing is exported. A missing path goes
// on as null.
void do_export(SnapshotList *x, qlong argc, atom *argv) {
    const bool has_index = argc > 0 && atom_gettype(argv) == ATOM_LONG;
    const qlong index = has_index ? atom_getlong(argv) : -1;
    symbol *path = argc > 1 && atom_gettype(argv + 1) == ATOM_SYM ? atom_getsym(argv + 1) : nullptr;
    if (!has_index || index < 0 || index >= snapshotlist_count(x)) {
        object_error(x->owner, "No valid snapshot position given.");
        return;
    }
    snapshotlist_export(x, index, path);
}

void do_import(SnapshotList *x, qlong argc, atom *argv) { snapshotlist_import(x, argc, argv); }

void *setsnapshotname(object *owner, qlong index, symbol *name) {
    if (SnapshotList *x = list_of(owner))
        snapshotlist_rename(x, index, name);
    return nullptr;
}

void *movesnapshot(object *owner, qlong from, qlong to) {
    if (SnapshotList *x = list_of(owner))
        snapshotlist_move(x, from, to);
    return nullptr;
}

// The embed flag of a stored snapshot never changes; the window still
// hears that something was asked of the list.
void *setembedsnapshot(object *owner, qlong, qlong) {
    if (SnapshotList *x = list_of(owner))
        snapshotlist_announce(x);
    return nullptr;
}

// Each output pointer may be null and is then skipped. The 128 cleared bytes have room for 32
// four-byte types, of which the first is filled, in step with the count of 1. No pointer to the
// buffer is kept here, so it passes to the caller.
void *filetype(object *, qlong *count, uint32_t **types, qlong *flag) {
    if (types) {
        *types = static_cast<uint32_t *>(sysmem_newptrclear(128));
        if (*types)
            (*types)[0] = kSnapshotFileType;
    }
    if (count)
        *count = 1;
    if (flag)
        *flag = 1;
    return nullptr;
}

// Only the index changes: nothing is restored or announced, and the value is stored as given.
void *setcurrentsnapshot(object *owner, qlong index) {
    if (SnapshotList *x = list_of(owner))
        x->current = index;
    return nullptr;
}

// The queries bring file snapshots up to date first.
SnapshotList *updated(object *owner) {
    SnapshotList *x = list_of(owner);
    if (x)
        snapshotlist_updatefilesnapshots(x);
    return x;
}

// The refresh runs before current is read, so the answer reflects the list after its file
// snapshots were updated. -1 stands for no list.
void *getcurrentsnapshot(object *owner) {
    SnapshotList *x = updated(owner);
    return as_result(x ? x->current : -1);
}

void *getnumsnapshots(object *owner) {
    SnapshotList *x = updated(owner);
    return as_result(x ? snapshotlist_count(x) : 0);
}

// Answers 1 only when the list exists and the snapshot at the current index has content. Merely
// having snapshots in the list is not enough.
void *restoreenabled(object *owner) {
    SnapshotList *x = updated(owner);
    return as_result(x && snapshotlist_hascontent(snapshotlist_snapshot(x, x->current)) ? 1 : 0);
}

void *getsnapshotname(object *owner, qlong index) {
    SnapshotList *x = updated(owner);
    return x ? snapshot_getname(snapshotlist_snapshot(x, index)) : gensym("");
}

// Reads the stored flag without refreshing file snapshots first, unlike the name query above.
void *getembedsnapshot(object *owner, qlong index) {
    SnapshotList *x = list_of(owner);
    return as_result(x ? snapshot_getembed(snapshotlist_snapshot(x, index)) : 0);
}

// Gives -1 when the list or the snapshot is absent, leaving filename and path untouched; otherwise
// the result of snapshot_getfilenameandvol is passed back.
void *getfileinfo(object *owner, qlong index, char *filename, int16_t *path) {
    SnapshotList *x = list_of(owner);
    dictionary *snapshot = x ? snapshotlist_snapshot(x, index) : nullptr;
    if (!snapshot)
        return as_result(-1);
    return as_result(snapshot_getfilenameandvol(snapshot, filename, path));
}

void *applysnapshot(object *owner, dictionary *d) {
    if (SnapshotList *x = list_of(owner))
        snapshotlist_apply(x, d);
    return nullptr;
}

// Hands out the list itself, not a copy: ob is the first member of SnapshotList, so its address is
// also that of the record.
void *snapshotlist_message(object *owner) {
    SnapshotList *x = list_of(owner);
    return x ? &x->ob : nullptr;
}

void *proposename(object *owner, qlong index) {
    SnapshotList *x = list_of(owner);
    return x ? snapshotlist_proposename(x, index) : gensym("");
}

void *updatefilesnapshots(object *owner) {
    if (SnapshotList *x = list_of(owner))
        snapshotlist_updatefilesnapshots(x);
    return nullptr;
}

void *devalidatesnapshot(object *owner) {
    if (SnapshotList *x = list_of(owner))
        snapshotlist_devalidate_snapshot(&x->ob);
    return nullptr;
}

void *exportallsnapshots(object *owner) {
    if (SnapshotList *x = list_of(owner))
        snapshotlist_exportall(x);
    return nullptr;
}

void *importsnapshots(object *owner) {
    if (SnapshotList *x = list_of(owner))
        snapshotlist_importall(x);
    return nullptr;
}

// The attributes' getters and setters: the list's bytes.
template <char SnapshotList::*Field> qerr byte_get(object *owner, object *, qlong *argc, atom **argv) {
    SnapshotList *x = list_of(owner);
    char alloc = 0;
    // *argv is written only after atom_alloc has succeeded, and a missing list is refused before
    // anything is allocated.
    if (!x || atom_alloc(argc, argv, &alloc) != 0)
        return -1;
    atom_setlong(*argv, x->*Field);
    return 0;
}
// Any nonzero value is stored as 1, so 5 reads back as 1. With no list or any argument count but
// one the byte stays as it was, and 0 is still returned. The write goes straight to the byte,
// without snapshotlist_setvalid or an announcement.
template <char SnapshotList::*Field> qerr byte_set(object *owner, object *, qlong argc, atom *argv) {
    SnapshotList *x = list_of(owner);
    if (x && argc == 1 && argv)
        x->*Field = atom_getlong(argv) ? 1 : 0;
    return 0;
}

// The attribute has to be on the owner before its "snapshot" property is added, because the
// property call finds the attribute by name.
void add_byte_attribute(SnapshotList *x, const char *name, method get, method set) {
    object *attr = attribute_new(gensym(name), gensym("char"), 0, get, set);
    object_addattr(x->owner, attr);
    object_attr_addattr_parse(x->owner, gensym(name), gensym("snapshot"), gensym("long"), 0, "1");
}

void add_message(SnapshotList *x, method m, const char *name, int type) {
    object_addmethod(x->owner, m, name, type, 0);
}

} // namespace

// x->owner must be set before this runs, since all attributes and messages go on that one object.
void snapshotlist_install(SnapshotList *x) {
    object *owner = x->owner;
    // One getter and setter pair serves both autosave names below, so a change under either name
    // is seen under the other.
    auto autosave_get = as_method(byte_get<&SnapshotList::autosave>);
    auto autosave_set = as_method(byte_set<&SnapshotList::autosave>);
    add_byte_attribute(x, "autosave", autosave_get, autosave_set);
    object_attr_addattr_parse(owner, gensym("autosave"), gensym("category"), gensym("symbol"), 0,
                              str_tr("Snapshot"));
    object_attr_addattr_parse(owner, gensym("autosave"), gensym("style"), gensym("symbol"), 0,
                              "onoff");
    // The label is passed as a ready symbol atom, so that a text with a space stays one value
    // instead of being parsed into two.
    atom label;
    atom_setsym(&label, gensym(str_tr("Autosave snapshot")));
    object_attr_addattr_atoms(owner, gensym("autosave"), gensym("label"), gensym("symbol"), 0, 1,
                              &label);
    object_attr_addattr_parse(owner, gensym("autosave"), gensym("default"), gensym("char"), 0, "1");
    // Only this name gets the "save" property. Adding it to "autosavesnapshot" as well would store
    // the same byte twice.
    object_attr_addattr_parse(owner, gensym("autosave"), gensym("save"), gensym("long"), 0, "1");
    // The windows' toggle and the controller's undoable change name the same
    // byte "autosavesnapshot"; the document keeps it as "autosave" alone.
    add_byte_attribute(x, "autosavesnapshot", autosave_get, autosave_set);
    object_attr_addattr_parse(owner, gensym("autosavesnapshot"), gensym("invisible"), gensym("long"),
                              0, "1");
    // This attribute gets a default of 1 but no "save" property.
    add_byte_attribute(x, "snapshotvalid", as_method(byte_get<&SnapshotList::valid>),
                       as_method(byte_set<&SnapshotList::valid>));
    object_attr_addattr_parse(owner, gensym("snapshotvalid"), gensym("default"), gensym("char"), 0,
                              "1");
    object_attr_addattr_parse(owner, gensym("snapshotvalid"), gensym("invisible"), gensym("long"), 0,
                              "1");

    // The ATOM_GIMME entries must be gimme wrappers, which take a symbol, a count and atoms. The
    // ATOM_CANT entries take typed C arguments, so a caller has to match the handler's signature
    // exactly: movesnapshot, for example, expects two pointer-sized integers after the owner.
    add_message(x, as_method(gimme<do_snapshot>), "snapshot", ATOM_GIMME);
    add_message(x, as_method(gimme<do_restore>), "restore", ATOM_GIMME);
    add_message(x, as_method(gimme<do_addsnapshot>), "addsnapshot", ATOM_GIMME);
    add_message(x, as_method(gimme<do_delete>), "deletesnapshot", ATOM_GIMME);
    add_message(x, as_method(setsnapshotname), "setsnapshotname", ATOM_CANT);
    add_message(x, as_method(movesnapshot), "movesnapshot", ATOM_CANT);
    add_message(x, as_method(setembedsnapshot), "setembedsnapshot", ATOM_CANT);
    add_message(x, as_method(gimme<do_export>), "exportsnapshot", ATOM_GIMME);
    add_message(x, as_method(gimme<do_import>), "importsnapshot", ATOM_GIMME);
    add_message(x, as_method(filetype), "filetype", ATOM_CANT);
    add_message(x, as_method(setcurrentsnapshot), "setcurrentsnapshot", ATOM_CANT);
    add_message(x, as_method(getcurrentsnapshot), "getcurrentsnapshot", ATOM_CANT);
    add_message(x, as_method(getnumsnapshots), "getnumsnapshots", ATOM_CANT);
    add_message(x, as_method(restoreenabled), "restoreenabled", ATOM_CANT);
    add_message(x, as_method(getsnapshotname), "getsnapshotname", ATOM_CANT);
    add_message(x, as_method(getembedsnapshot), "getembedsnapshot", ATOM_CANT);
    add_message(x, as_method(getfileinfo), "getfileinfo", ATOM_CANT);
    add_message(x, as_method(applysnapshot), "applysnapshot", ATOM_CANT);
    add_message(x, as_method(snapshotlist_message), "snapshotlist", ATOM_CANT);
    add_message(x, as_method(proposename), "proposename", ATOM_CANT);
    add_message(x, as_method(updatefilesnapshots), "updatefilesnapshots", ATOM_CANT);
    add_message(x, as_method(devalidatesnapshot), "devalidatesnapshot", ATOM_CANT);
    add_message(x, as_method(exportallsnapshots), "exportallsnapshots", ATOM_CANT);
    add_message(x, as_method(importsnapshots), "importsnapshots", ATOM_CANT);
}

} // namespace qor
