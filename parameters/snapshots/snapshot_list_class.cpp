/*
** parameters/snapshots/snapshot_list_class.cpp
** The snapshot list object (class "snapshotlist", "nobox"): set-up from
** the owner's document, the messages the controller's undo records and the
** patcher send it, validity, and freeing.
*/
#include "parameters/snapshots/snapshot_list_record.h"
#include "parameters/snapshots/snapshot_dictionary.h"
#include "parameters/snapshots/snapshot_hooks.h"
#include "parameters/snapshots/snapshot_reader.h"

#include "core/classes/class_record.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/clock.h"
#include "qor/dictionary.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

namespace qor {

namespace {

// Ties one snapshot list to an owner object: it fills the record, takes messages about its
// containers, and frees everything at the end. The way in is snapshotlist_setup, which stores the
// list in the owner's obex, where list_free later looks for it. The message handlers are thin and
// pass their arguments on to the snapshotlist_ functions. An "update" from the listener starts a
// clock, and its firing marks the file snapshots stale and announces the list. Restoring is a
// separate call made after set-up, and it does something only when the current snapshot has
// content.
void *as_result(qlong v) { return reinterpret_cast<void *>(v); }

// The listener and the clock go first, so that neither can call into the record once its vectors
// and map are gone.
void list_free(SnapshotList *x) {
    if (x->listener)
        object_detach_byptr(&x->ob, x->listener);
    x->listener = nullptr;
    if (x->clock)
        clock_free(x->clock);
    x->clock = nullptr;
    // The vector holds plain pointers, so deleting it would not free the dictionaries. They have
    // to be cleared while the vector still exists.
    if (x->containers)
        snapshotlist_clear(x);
    delete x->containers;
    delete x->fileids;
    delete x->types;
    x->containers = nullptr;
    x->fileids = nullptr;
    x->types = nullptr;
    if (x->momentary)
        object_free(x->momentary);
    x->momentary = nullptr;
    // The owner's entry is removed only if it still names this list. Another list stored since
    // then under the same name stays where it is.
    if (x->owner) {
        void *held = nullptr;
        if (object_obex_lookup(x->owner, gensym("snapshotlist"), &held) == 0 && held == x)
            object_obex_chuck(x->owner, gensym("snapshotlist"));
    }
}

// Runs when the delay set in list_notify is over. The files are marked stale before the
// announcement, so a receiver that asks for an update in response gets a new search.
void clock_fired(SnapshotList *x) {
    snapshotlist_markfilesoutofdate(x);
    snapshotlist_announce(x);
}

void *list_notify(SnapshotList *x, symbol *, symbol *message, void *sender, void *) {
    // The null test is needed beside the comparison: without a listener, a null sender would
    // otherwise count as a match.
    if (sender != x->listener || !x->listener)
        return nullptr;
    if (message == gensym("update")) {
        // A burst of updates costs one refresh, because later ones find the clock set and do not
        // push it back. Updates at 0, 300 and 900 ms lead to a single firing at about 1000 ms.
        if (!clock_isset_nolock(x->clock))
            clock_fdelay(x->clock, 1000.);
    } else if (message == gensym("free")) {
        // The listener is going away, so its pointer is dropped now and list_free will not try to
        // detach from it.
        object_detach_byptr(&x->ob, x->listener);
        x->listener = nullptr;
    }
    return nullptr;
}

void *m_insertcontainer(SnapshotList *x, dictionary *c, qlong index, qlong redo) {
    snapshotlist_insertcontainer(x, c, index, redo != 0);
    return nullptr;
}
void *m_appendcontainer(SnapshotList *x, dictionary *c, qlong announce) {
    snapshotlist_appendcontainer(x, c, announce != 0);
    return nullptr;
}
// Passes true as the last argument, where the clean-up of stale file snapshots passes false to the
// same function.
void *m_deletecontainerandfile(SnapshotList *x, symbol *id) {
    snapshotlist_deletecontainer(x, id, true);
    return nullptr;
}
void *m_movecontainer(SnapshotList *x, symbol *id, qlong index) {
    snapshotlist_movecontainer(x, id, index);
    return nullptr;
}
void *m_namecontainer(SnapshotList *x, symbol *id, symbol *name) {
    snapshotlist_namecontainer(x, id, name);
    return nullptr;
}
void *m_replacecontainer(SnapshotList *x, symbol *id, dictionary *c) {
    snapshotlist_replacecontainer(x, id, c);
    return nullptr;
}
// The container comes back both as the result and through out, which may be null. No copy is made
// here, so the caller gets the very pointer the lookup returned.
void *m_getcontainerbyid(SnapshotList *x, symbol *id, dictionary **out) {
    dictionary *c = snapshotlist_container(x, snapshotlist_position(x, id));
    if (out)
        *out = c;
    return c;
}
void *m_getcontainerid(SnapshotList *, dictionary *c) { return snapshotlist_containerid(c); }
// The index travels inside the pointer-sized result: the caller must cast it back to a number and
// not follow it.
void *m_getcontainerposition(SnapshotList *x, symbol *id) {
    return as_result(snapshotlist_position(x, id));
}
void *m_devalidate(SnapshotList *x) {
    snapshotlist_devalidate_snapshot(&x->ob);
    return nullptr;
}
void *m_appendtodictionary(SnapshotList *x, dictionary *d) {
    return as_result(snapshotlist_appendtodictionary(&x->ob, d));
}

// The static is filled by a lambda that runs on the first call only, so the class is registered
// once and shared by the lists. It has no constructor, which is why snapshotlist_setup sets the
// fields by hand.
qorclass *list_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("snapshotlist", nullptr, as_method(list_free), sizeof(SnapshotList),
                                nullptr, 0);
        class_addmethod(k, as_method(m_insertcontainer), "insertcontainer", ATOM_CANT, 0);
        class_addmethod(k, as_method(m_appendcontainer), "appendcontainer", ATOM_CANT, 0);
        class_addmethod(k, as_method(m_deletecontainerandfile), "deletecontainerandfile", ATOM_CANT,
                        0);
        class_addmethod(k, as_method(m_movecontainer), "movecontainer", ATOM_CANT, 0);
        class_addmethod(k, as_method(m_namecontainer), "namecontainer", ATOM_CANT, 0);
        class_addmethod(k, as_method(m_replacecontainer), "replacecontainer", ATOM_CANT, 0);
        class_addmethod(k, as_method(m_getcontainerbyid), "getcontainerbyid", ATOM_CANT, 0);
        class_addmethod(k, as_method(m_getcontainerid), "getcontainerid", ATOM_CANT, 0);
        class_addmethod(k, as_method(m_getcontainerposition), "getcontainerposition", ATOM_CANT, 0);
        class_addmethod(k, as_method(list_notify), "notify", ATOM_CANT, 0);
        class_addmethod(k, as_method(m_devalidate), "devalidate", ATOM_CANT, 0);
        class_addmethod(k, as_method(m_appendtodictionary), "appendtodictionary", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Offers a document entry to an owner attribute of that name.
bool offer(object *owner, dictionary *document, const char *key) {
    atom a;
    if (!document || dictionary_getatom(document, gensym(key), &a) != 0 ||
        !object_attr_get(owner, gensym(key)))
        return false;
    return object_attr_setvalueof(owner, gensym(key), 1, &a) == 0;
}

} // namespace

} // namespace qor

extern "C" {

object *snapshotlist_setup(object *owner, symbol *, symbol *, qlong count, symbol **types,
                           dictionary *document, qlong autosave_default) {
    using namespace qor;
    if (!owner)
        return nullptr;
    auto *x = static_cast<SnapshotList *>(object_alloc(list_class()));
    if (!x)
        return nullptr;
    x->owner = owner;
    x->name = gensym("snapshotlist");
    x->classname = object_classname(owner);
    // These are made with new because the class knows only the record's size and cannot run C++
    // constructors. The matching deletes are in list_free.
    x->containers = new std::vector<dictionary *>;
    x->fileids = new std::map<symbol *, symbol *>;
    x->types = new std::vector<symbol *>;
    x->current = -1;
    x->momentary_valid = 0;
    x->momentary = nullptr;
    x->valid = 1;
    x->autosave = 0;
    x->restoring = 0;
    x->uptodate = 0;
    x->updating = 0;
    x->listener = nullptr;
    // Stored as a reference: the entry lets others find the list through its owner but does not
    // make the table its keeper.
    object_obex_storeflags(owner, gensym("snapshotlist"), x, HASHTAB_REFERENCE);
    if (auto listener = snapshot_hooks().qordb_getlistener)
        if ((x->listener = listener()))
            object_attach_byptr(&x->ob, x->listener);
    x->clock = clock_new(x, reinterpret_cast<clockfn>(clock_fired));
    if (x->clock)
        clock_set_mainthread(x->clock, 1);
    // Null entries and "list" are left out. With count 3 and the types "a", null and "list", only
    // "a" is kept.
    for (qlong i = 0; types && i < count; i++)
        if (types[i] && types[i] != gensym("list"))
            x->types->push_back(types[i]);
    snapshotlist_install(x);

    const bool embed_offered = offer(owner, document, "embedsnapshot");
    const bool autosave_offered = offer(owner, document, "autosave");
    // The default counts only when the document's autosave was not taken by the owner. If autosave
    // was taken but embedsnapshot was not, the field is assigned to itself and keeps its value.
    if (!embed_offered || !autosave_offered)
        x->autosave = autosave_offered ? x->autosave : (autosave_default ? 1 : 0);
    object *saved = nullptr;
    if (document && dictionary_getdictionary(document, gensym("snapshot"), &saved) == 0 && saved) {
        object *reader = snapshotreader_from_dictionary(reinterpret_cast<dictionary *>(saved));
        // The saved dictionary belongs to the document and is not freed here, unlike the reader.
        // If the snapshot does not fit the types, current stays -1 and nothing will be restored.
        if (reader && snapshotreader_fitstype(reader, qlong(x->types->size()), x->types->data(), 1))
            x->current = snapshotlist_read(x, reinterpret_cast<dictionary *>(saved), -1, nullptr);
        if (reader)
            object_free(reader);
    }
    return &x->ob;
}

qlong snapshotlist_will_restore(object *list) {
    qor::SnapshotList *x = qor::snapshotlist_record(list);
    return x && x->current >= 0 &&
                   qor::snapshotlist_hascontent(qor::snapshotlist_snapshot(x, x->current))
               ? 1
               : 0;
}

// Returns 1 only if a snapshot was restored. The files are marked stale in either case, so the
// next update searches again.
qlong snapshotlist_initial_restore(object *list) {
    qor::SnapshotList *x = qor::snapshotlist_record(list);
    if (!x)
        return 0;
    qlong restored = 0;
    if (snapshotlist_will_restore(list)) {
        qor::snapshotlist_restore(x, 0, nullptr);
        restored = 1;
    }
    qor::snapshotlist_markfilesoutofdate(x);
    return restored;
}

void snapshotlist_devalidate_snapshot(object *list) {
    qor::SnapshotList *x = qor::snapshotlist_record(list);
    if (!x)
        return;
    // With something to restore the change goes through snapshotlist_setvalid, otherwise the flag
    // is just cleared. The parent is told and the cached momentary snapshot is dropped even if the
    // list was already invalid.
    if (x->valid) {
        if (snapshotlist_will_restore(list))
            qor::snapshotlist_setvalid(x, 0);
        else
            x->valid = 0;
    }
    qor::snapshotlist_tellparent(x);
    x->momentary_valid = 0;
}

} // extern "C"
