/*
** parameters/snapshots/snapshot_list.cpp
** The snapshot list of an object: its containers and current index, and
** the edits on them: taking, reading in, restoring, deleting, renaming,
** moving and proposing names. An edit made inside the snapshot window's
** edit context for the owner goes through the owner's editing controller,
** which records it under "snapshotlist" and sends the container messages
** back here; otherwise it is made directly.
*/
#include "parameters/snapshots/snapshot_list_record.h"
#include "parameters/snapshots/snapshot_dictionary.h"
#include "parameters/snapshots/snapshot_reader.h"
#include "parameters/snapshots/snapshot_writer.h"

#include "patcher/controller/controller_edits.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/parameter.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/qorpcre.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qor {

namespace {

// Keeps an owner's ordered containers, dictionaries made with an "ID" and usually a "snapshot",
// and the index of the current one. Delete, rename and move turn an index into the container's ID
// and pass the edit to the undo controller or straight to the container functions, which change
// the vector and announce it to the owner. Taking builds a snapshot with a writer, while reading
// and restoring go through a reader. Functions here with "taking" in their names consume the
// dictionary they are given; their counterparts clone it.
const SnapshotSymbols &K() { return snapshot_symbols(); }

void free_dict(dictionary *d) {
    if (d)
        object_free(d);
}

bool is_patcher(object *x) { return x && object_classname(x) == gensym("jpatcher"); }

// The owner may itself be the patcher; otherwise its patcher is looked up under "#P". A failed
// lookup leaves p null, which callers have to check.
object *patcher_of(object *owner) {
    if (is_patcher(owner))
        return owner;
    void *p = nullptr;
    object_obex_lookup(owner, gensym("#P"), &p);
    return static_cast<object *>(p);
}

// fileids serves as a set of ids with null values. An id already present is left alone, since
// assigning would overwrite whatever value is stored under it.
void register_fileid(SnapshotList *x, dictionary *container) {
    symbol *id = snapshot_getfileid(snapshotlist_snapshot_of(container));
    if (id && *id->name && !x->fileids->count(id))
        (*x->fileids)[id] = nullptr;
}

// Keeps the current index on the current container across a change.
struct FollowCurrent {
    SnapshotList *x;
    dictionary *held;
    // Remembers the current container by pointer, so it has to be built before the vector changes,
    // and apply() called after. With current 2, an insertion at 0 moves the held container to 3
    // and current follows.
    explicit FollowCurrent(SnapshotList *list)
        : x(list), held(snapshotlist_container(list, list->current)) {}
    // With no current container, or when the held one is no longer in the list, current stays as
    // it was.
    void apply() const {
        if (!held)
            return;
        auto &c = *x->containers;
        auto it = std::find(c.begin(), c.end(), held);
        if (it != c.end())
            x->current = it - c.begin();
    }
};

// The method is looked up before it is called, so an owner without "cansnapshot" counts as a
// refusal.
bool owner_cansnapshot(SnapshotList *x) {
    return object_getmethod(x->owner, gensym("cansnapshot")) &&
           object_method(x->owner, gensym("cansnapshot"));
}

symbol *owner_snapshotname(SnapshotList *x) {
    symbol *s = nullptr;
    if (object_getmethod(x->owner, gensym("snapshotname")))
        s = static_cast<symbol *>(object_method(x->owner, gensym("snapshotname")));
    return s ? s : K().empty;
}

bool accepted(SnapshotList *x, object *reader, bool deep) {
    return snapshotreader_fitstype(reader, qlong(x->types->size()), x->types->data(), deep) != 0;
}

} // namespace

// The result still belongs to the container and goes when the container is freed, so callers must
// not free it.
dictionary *snapshotlist_snapshot_of(dictionary *container) {
    object *o = nullptr;
    if (!container || dictionary_getdictionary(container, K().snapshot, &o) != 0)
        return nullptr;
    return reinterpret_cast<dictionary *>(o);
}

// The class name is checked before the cast, so an object of another class gives null rather than
// a misread record.
SnapshotList *snapshotlist_record(object *x) {
    return x && object_classname(x) == gensym("snapshotlist") ? reinterpret_cast<SnapshotList *>(x)
                                                              : nullptr;
}

SnapshotList *snapshotlist_of(object *owner) {
    void *list = nullptr;
    if (!owner || object_obex_lookup(owner, gensym("snapshotlist"), &list) != 0)
        return nullptr;
    return snapshotlist_record(static_cast<object *>(list));
}

qlong snapshotlist_count(SnapshotList *x) { return qlong(x->containers->size()); }

// An index outside the list, including the -1 used for "not found", gives null. The snapshot and
// ID getters turn that into null or the empty symbol, so lookups can be chained without checks in
// between.
dictionary *snapshotlist_container(SnapshotList *x, qlong index) {
    return index >= 0 && index < snapshotlist_count(x) ? (*x->containers)[size_t(index)] : nullptr;
}

dictionary *snapshotlist_snapshot(SnapshotList *x, qlong index) {
    return snapshotlist_snapshot_of(snapshotlist_container(x, index));
}

symbol *snapshotlist_containerid(dictionary *container) {
    symbol *id = nullptr;
    if (!container || dictionary_getsym(container, K().ID, &id) != 0 || !id)
        return K().empty;
    return id;
}

// Compares symbol pointers, which works because gensym gives one symbol per text. Among duplicates
// the first wins, and the empty symbol matches the first container that has no ID.
qlong snapshotlist_position(SnapshotList *x, symbol *id) {
    for (qlong i = 0, n = snapshotlist_count(x); i < n; i++)
        if (snapshotlist_containerid((*x->containers)[size_t(i)]) == id)
            return i;
    return -1;
}

// Wraps a clone under a fresh ID. The caller keeps its snapshot and has to free the container it
// gets.
dictionary *snapshotlist_makecontainer(dictionary *snapshot) {
    return snapshotlist_container_taking(symbol_unique(), snapshot ? dictionary_clone(snapshot) : nullptr);
}

// Owns the snapshot from the moment of the call, even on failure, so the caller never frees it. A
// null snapshot gives a container with just an ID.
dictionary *snapshotlist_container_taking(symbol *id, dictionary *snapshot) {
    dictionary *c = dictionary_new();
    if (!c) {
        free_dict(snapshot);
        return nullptr;
    }
    dictionary_appendsym(c, K().ID, id);
    if (snapshot)
        dictionary_appenddictionary(c, K().snapshot, &snapshot->d_ob);
    return c;
}

// Nothing is sent while updating is set.
void snapshotlist_announce(SnapshotList *x) {
    if (!x->updating)
        object_notify(x->owner, gensym("snapshotlistchanged"), nullptr);
}

// A payload, a nested list or a reference with a nonempty file name each count as content; a
// dictionary with only a name and type does not.
bool snapshotlist_hascontent(dictionary *snapshot) {
    if (!snapshot)
        return false;
    if (dictionary_entryisdictionary(snapshot, K().snapshot) ||
        dictionary_entryisdictionary(snapshot, K().snapshotlist))
        return true;
    object *ref = nullptr;
    symbol *file = nullptr;
    return dictionary_getdictionary(snapshot, K().fileref, &ref) == 0 && ref &&
           dictionary_getsym(reinterpret_cast<dictionary *>(ref), K().filename, &file) == 0 && file &&
           *file->name;
}

void snapshotlist_insertcontainer(SnapshotList *x, dictionary *container, qlong index, bool redo) {
    if (container)
        snapshotlist_insert_taking(x, dictionary_clone(container), index, redo);
}

void snapshotlist_insert_taking(SnapshotList *x, dictionary *copy, qlong index, bool redo) {
    if (!copy)
        return;
    // Done before the copy enters the vector, so the owner is not told of it until this step is
    // over.
    if (redo)
        snapshot_ensurefilesnapshot(snapshotlist_snapshot_of(copy));
    FollowCurrent follow(x);
    auto &c = *x->containers;
    // A negative index inserts at the front and one past the end appends: with 3 containers, 7
    // becomes 3. Inserting at the current index pushes the current container up by one, and
    // apply() then raises current to match.
    index = std::clamp<qlong>(index, 0, qlong(c.size()));
    c.insert(c.begin() + index, copy);
    follow.apply();
    register_fileid(x, copy);
    x->momentary_valid = 0;
    snapshotlist_announce(x);
}

// Appending shifts no earlier container, so current needs no adjusting. A caller that adds many
// passes announce as false and announces once itself.
void snapshotlist_appendcontainer(SnapshotList *x, dictionary *container, bool announce) {
    dictionary *copy = container ? dictionary_clone(container) : nullptr;
    if (!copy)
        return;
    x->containers->push_back(copy);
    register_fileid(x, copy);
    x->momentary_valid = 0;
    if (announce)
        snapshotlist_announce(x);
}

void snapshotlist_deletecontainer(SnapshotList *x, symbol *id, bool with_file) {
    const qlong at = snapshotlist_position(x, id);
    if (at < 0)
        return;
    dictionary *container = (*x->containers)[size_t(at)];
    // This snapshot lives inside the container, so its file and file id have to be dealt with
    // before free_dict(container) below.
    dictionary *snapshot = snapshotlist_snapshot_of(container);
    if (with_file)
        snapshot_deletefile(snapshot);
    if (symbol *fileid = snapshot_getfileid(snapshot); fileid && *fileid->name)
        x->fileids->erase(fileid);
    const bool was_current = at == x->current;
    FollowCurrent follow(x);
    x->containers->erase(x->containers->begin() + at);
    free_dict(container);
    // If the current container was the one deleted, follow.held points at freed memory, so current
    // simply restarts at 0. Otherwise it follows its container: with current 3, deleting index 1
    // gives 2. A list that had no valid current goes to 0 if anything remains.
    if (was_current) {
        x->current = 0;
    } else if (follow.held) {
        follow.apply();
    } else if (snapshotlist_count(x) > 0) {
        x->current = 0;
    }
    x->momentary_valid = 0;
    snapshotlist_announce(x);
}

void snapshotlist_replacecontainer(SnapshotList *x, symbol *id, dictionary *container) {
    if (container)
        snapshotlist_replace_taking(x, id, dictionary_clone(container));
}

void snapshotlist_replace_taking(SnapshotList *x, symbol *id, dictionary *copy) {
    const qlong at = snapshotlist_position(x, id);
    if (!copy)
        return;
    // With no container of that ID, an empty list takes the copy as its first entry; a list with
    // entries stays unchanged and the copy is freed.
    if (at < 0) {
        if (snapshotlist_count(x) == 0) {
            x->containers->push_back(copy);
            register_fileid(x, copy);
            snapshotlist_announce(x);
        } else {
            free_dict(copy);
        }
        return;
    }
    // The copy goes into the same slot, so positions do not shift and current stays valid. The old
    // container's snapshot is freed with it, so pointers to it taken earlier must not be used
    // after this.
    free_dict((*x->containers)[size_t(at)]);
    (*x->containers)[size_t(at)] = copy;
    register_fileid(x, copy);
    x->momentary_valid = 0;
    snapshotlist_announce(x);
}

void snapshotlist_movecontainer(SnapshotList *x, symbol *id, qlong index) {
    const qlong at = snapshotlist_position(x, id);
    if (at < 0)
        return;
    FollowCurrent follow(x);
    auto &c = *x->containers;
    dictionary *moving = c[size_t(at)];
    c.erase(c.begin() + at);
    // The index counts positions after the removal. Moving A to 2 in A B C D leaves B C D and then
    // gives B C A D; an index of 4 is clamped to 3, the end.
    c.insert(c.begin() + std::clamp<qlong>(index, 0, qlong(c.size())), moving);
    follow.apply();
    snapshotlist_announce(x);
}

void snapshotlist_namecontainer(SnapshotList *x, symbol *id, symbol *name) {
    // An unknown ID gives position -1 and so a null snapshot, and nothing happens.
    if (dictionary *snapshot = snapshotlist_snapshot(x, snapshotlist_position(x, id))) {
        snapshot_setname(snapshot, name);
        x->momentary_valid = 0;
        snapshotlist_announce(x);
    }
}

// Announces nothing itself; snapshotlist_read refills the list and then announces once.
void snapshotlist_clear(SnapshotList *x) {
    for (dictionary *c : *x->containers)
        free_dict(c);
    x->containers->clear();
}

// Walks from the newest context outwards, so an enclosing context also counts. A negative variant
// matches any variant, and data is compared only when match_data is set.
bool snapshotlist_incontext(qlong kind, qlong variant, void *data, bool match_data) {
    for (eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == kind && (variant < 0 || c->variant == variant) &&
            (!match_data || c->data == data))
            return true;
    return false;
}

// Gives a controller only inside the snapshot window's context for this very owner. Null tells the
// caller to make the edit directly; doing both would apply it twice, since the controller sends
// its own messages back to the list.
object *snapshotlist_undocontroller(SnapshotList *x) {
    if (!snapshotlist_incontext(EVENTCONTEXT_UI, EVENTCONTEXT_VARIANT_SNAPSHOT, x->owner, true))
        return nullptr;
    object *p = patcher_of(x->owner);
    return p ? jpatcher_get_controller(p) : nullptr;
}

void snapshotlist_setvalid(SnapshotList *x, char valid) {
    object_attr_setchar(x->owner, gensym("snapshotvalid"), valid);
}

namespace {

void insert_new(SnapshotList *x, object *writer, qlong index, bool file) {
    // The embed flag is set before the file is written and the dictionary built. A failed write is
    // reported, but the snapshot still enters the list with its reference.
    snapshotwriter_setembed(writer, file ? 0 : 1);
    if (file && snapshotwriter_writefilesnapshot(writer) != 0)
        object_error(x->owner, "could not write snapshot file %s",
                     snapshotwriter_getfilename(writer)->name);
    dictionary *snapshot = nullptr;
    snapshotwriter_buildtaking(writer, &snapshot);
    dictionary *container = snapshotlist_container_taking(symbol_unique(), snapshot);
    if (!container)
        return;
    // After the controller call the container is still ours to free, whereas
    // snapshotlist_insert_taking consumes it.
    if (object *controller = snapshotlist_undocontroller(x)) {
        jpatchercontroller_addsnapshot(controller, x->owner, container, index);
        free_dict(container);
    } else {
        snapshotlist_insert_taking(x, container, index, false);
    }
    // Keeps current inside the list: appending at index 3 to 3 containers leaves 4, and current
    // becomes 3.
    x->current = std::min(index, snapshotlist_count(x) - 1);
}

void replace_at(SnapshotList *x, object *writer, qlong index) {
    dictionary *old = snapshotlist_snapshot(x, index);
    symbol *id = snapshotlist_containerid(snapshotlist_container(x, index));
    if (old) {
        symbol *file = nullptr, *folder = nullptr;
        qlong position = -1;
        snapshot_reference(old, &file, &folder, &position);
        // A file snapshot keeps its reference; its file is not written again.
        snapshotwriter_addfileref(writer, file, folder, position);
        snapshotwriter_setembed(writer, snapshot_getembed(old));
    }
    dictionary *snapshot = nullptr;
    snapshotwriter_buildtaking(writer, &snapshot);
    // Reusing the ID lets the controller and later edits find the same container after the
    // replacement; a fresh one is made only when the old container has none.
    dictionary *container = snapshotlist_container_taking(*id->name ? id : symbol_unique(), snapshot);
    if (!container)
        return;
    if (object *controller = snapshotlist_undocontroller(x); controller && *id->name) {
        jpatchercontroller_replacesnapshot(controller, x->owner, id, container);
        free_dict(container);
    } else {
        snapshotlist_replace_taking(x, id, container);
    }
}

} // namespace

void snapshotlist_take(SnapshotList *x, qlong index, symbol *name, bool replace, symbol *filepath) {
    char folder[PATH_CHARS_MAX] = "", file[PATH_FILENAME_MAX] = "";
    const bool with_file = filepath && *filepath->name;
    if (with_file)
        path_splitnames(filepath->name, folder, file);
    if (!owner_cansnapshot(x))
        return;
    // The name is the first nonempty one among the given name, the file's stem or, with no file,
    // the name of the snapshot at this index, and finally the owner's own name. The stem of
    // "bass.v2.qorsnap" is "bass.v2"; a dot at the very start is not taken for a suffix.
    if (!name || !*name->name) {
        if (with_file) {
            std::string stem = file;
            if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0)
                stem.resize(dot);
            name = gensym(stem.c_str());
        } else {
            name = snapshot_getname(snapshotlist_snapshot(x, index));
        }
        if (!*name->name)
            name = owner_snapshotname(x);
    }
    symbol *type = nullptr, *subtype = nullptr, *origin = nullptr;
    dictionary *payload = nullptr;
    // The owner fills in the four values. The payload is then ours: it is freed if there is no
    // writer and otherwise handed over to it.
    object_method(x->owner, gensym("createsnapshotpayload"), &type, &subtype, &origin, &payload);
    object *writer = snapshotwriter_new(name, origin, type ? type->name : "",
                                        subtype ? subtype->name : "", 0);
    if (!writer) {
        free_dict(payload);
        return;
    }
    if (payload)
        snapshotwriter_takepayload(writer, payload);
    // A snapshot with its own file is added as a new entry and never replaces one, whatever the
    // caller asked.
    if (with_file) {
        snapshotwriter_addfileref(writer, gensym(file), gensym(folder), -1);
        replace = false;
    }
    const qlong count = snapshotlist_count(x);
    // An index outside the list means append, so there is nothing to replace: with 3 containers,
    // -1 or 9 becomes 3.
    if (index < 0 || index >= count) {
        index = count;
        replace = false;
    }
    if (replace && count > 0)
        replace_at(x, writer, index);
    else
        insert_new(x, writer, index, with_file);
    object_free(writer);
    // insert_new sets current itself, so this matters after a replacement in a list that had no
    // current.
    if (x->current < 0)
        x->current = index;
    x->momentary_valid = 0;
    snapshotlist_setvalid(x, 1);
    if (with_file) {
        snapshotlist_markfilesoutofdate(x);
        snapshotlist_updatefilesnapshots(x);
        snapshotlist_announce(x);
    }
}

// Returns the index that should become current, or -1 when nothing was read. A dictionary of type
// "list" replaces all containers and answers its "current_snapshot", 0 if absent; one with a
// payload replaces the container at index or is appended. A momentary snapshot is returned as a
// clone that the caller frees.
qlong snapshotlist_read(SnapshotList *x, dictionary *snapshot, qlong index, dictionary **momentary) {
    object *reader = snapshotreader_from_dictionary(snapshot);
    if (!reader)
        return -1;
    qlong answer = -1;
    if (snapshotreader_gettype(reader) == K().list) {
        dictionary *list = nullptr;
        snapshotreader_getlist(reader, &list);
        snapshotlist_clear(x);
        qlong n = 0;
        atom *entries = nullptr;
        if (list && dictionary_getatoms(list, K().entries, &n, &entries) == 0)
            for (qlong i = 0; i < n; i++)
                if (auto *e = static_cast<dictionary *>(atom_getobjclass(entries + i, gensym("dictionary")))) {
                    // snapshotlist_appendcontainer stores its own clone, so this container is
                    // freed at once. Announcing waits until the whole list is in.
                    dictionary *c = snapshotlist_makecontainer(e);
                    snapshotlist_appendcontainer(x, c, false);
                    free_dict(c);
                }
        answer = 0;
        if (list)
            dictionary_getdeflong(list, K().current_snapshot, &answer, 0);
        object *m = nullptr;
        // Cloned because m is part of list, which is freed just below.
        if (momentary && list && dictionary_getdictionary(list, K().momentary_snapshot, &m) == 0 && m)
            *momentary = dictionary_clone(reinterpret_cast<dictionary *>(m));
        free_dict(list);
        snapshotlist_announce(x);
    } else if (snapshotreader_haspayload(reader)) {
        dictionary *c = snapshotlist_makecontainer(snapshot);
        const qlong count = snapshotlist_count(x);
        if (index < 0 || index >= count) {
            snapshotlist_appendcontainer(x, c, true);
            answer = count;
        } else {
            // The old ID only finds the slot; the container put there brings the new ID made by
            // snapshotlist_makecontainer.
            snapshotlist_replacecontainer(x, snapshotlist_containerid(snapshotlist_container(x, index)), c);
            answer = index;
        }
        free_dict(c);
    }
    object_free(reader);
    return answer;
}

qlong snapshotlist_readfile(SnapshotList *x, symbol *path, qlong index) {
    object *reader = snapshotreader_from_userpath(path, 1);
    if (!reader)
        return -1;
    qlong answer = -1;
    if (accepted(x, reader, true)) {
        // Without an index, a container that refers to the same file is replaced instead of a
        // second one being appended; if several match, the last wins. An empty file id matches
        // none.
        if (index < 0) {
            symbol *id = snapshotreader_getfileid(reader);
            for (qlong i = 0, n = snapshotlist_count(x); *id->name && i < n; i++)
                if (snapshot_getfileid(snapshotlist_snapshot(x, i)) == id)
                    index = i;
        }
        // The dictionary from snapshotreader_peek is not freed here, and the reader has to live
        // until the read, which makes its own clones, is finished.
        answer = snapshotlist_read(x, snapshotreader_peek(reader), index, nullptr);
    }
    object_free(reader);
    return answer;
}

// A child owner's change is its hub holder's too.
void snapshotlist_tellparent(SnapshotList *x) {
    // Does nothing during a restore; snapshotlist_restore calls it once at the end instead.
    if (x->restoring || !object_parameter_is_parameter(x->owner))
        return;
    object *p = patcher_of(x->owner);
    if (!p || p == x->owner)
        return;
    object *holder = jpatcher_get_hubholder(p);
    if (holder && object_getmethod(holder, gensym("devalidatesnapshot")))
        object_method(holder, gensym("devalidatesnapshot"));
}

// Takes an optional index and then an optional file path. Index 2 with a path reads the file into
// slot 2; a path alone, or after -1, is matched by file id or appended. With no arguments the
// current snapshot is restored.
qerr snapshotlist_restore(SnapshotList *x, qlong argc, atom *argv) {
    if (x->restoring) {
        object_warn(x->owner, "recursive snapshot restore - cancelled");
        return -1;
    }
    qlong index = x->current;
    bool given = false;
    symbol *path = nullptr;
    if (argc > 0 && atom_gettype(argv) == ATOM_LONG) {
        index = atom_getlong(argv);
        given = index != -1;
        argv++, argc--;
    }
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM)
        path = atom_getsym(argv);
    if (index == -1)
        index = x->current;
    // Stays set while the owner applies the payload, so a restore started from there is refused.
    // Each return after this point has to clear it, or later restores would be refused too.
    x->restoring = 1;
    if (path && *path->name) {
        const qlong read = snapshotlist_readfile(x, path, given ? index : -1);
        if (read < 0) {
            object_error(x->owner, "could not read snapshot: %s", path->name);
            x->restoring = 0;
            return -1;
        }
        index = read;
        x->current = read;
    }
    object *reader = snapshotreader_from_dictionary(snapshotlist_snapshot(x, index));
    dictionary *payload = nullptr;
    // The payload from the reader is freed here after the owner has applied it. Current moves only
    // once a payload has been applied, except that reading a file has already set it.
    if (reader && accepted(x, reader, false) && snapshotreader_getpayload(reader, &payload) == 0 &&
        payload) {
        object_method(x->owner, gensym("applysnapshotpayload"), payload);
        free_dict(payload);
        x->current = index;
        snapshotlist_setvalid(x, 1);
        snapshotlist_announce(x);
    }
    if (reader)
        object_free(reader);
    // Cleared before snapshotlist_tellparent, which returns at once while it is set.
    x->restoring = 0;
    snapshotlist_tellparent(x);
    return 0;
}

void snapshotlist_delete(SnapshotList *x, qlong index, qlong newcurrent, bool has_newcurrent) {
    dictionary *container = snapshotlist_container(x, index);
    if (!container)
        return;
    symbol *id = snapshotlist_containerid(container);
    if (object *controller = snapshotlist_undocontroller(x))
        jpatchercontroller_deletesnapshot(controller, x->owner, id, index);
    else
        snapshotlist_deletecontainer(x, id, true);
    // The index refers to the list after the deletion: if 3 remain, a newcurrent of 5 becomes 2,
    // and an emptied list gives -1. A newcurrent of 0 or less leaves the index chosen by the
    // deletion.
    if (has_newcurrent && newcurrent > 0)
        x->current = snapshotlist_count(x) ? std::min(newcurrent, snapshotlist_count(x) - 1) : -1;
}

void snapshotlist_rename(SnapshotList *x, qlong index, symbol *name) {
    dictionary *snapshot = snapshotlist_snapshot(x, index);
    if (!snapshot || !name)
        return;
    symbol *id = snapshotlist_containerid(snapshotlist_container(x, index));
    // The controller gets the old name along with the new one.
    if (object *controller = snapshotlist_undocontroller(x))
        jpatchercontroller_namesnapshot(controller, x->owner, id, snapshot_getname(snapshot), name);
    else
        snapshotlist_namecontainer(x, id, name);
}

void snapshotlist_move(SnapshotList *x, qlong from, qlong to) {
    const qlong n = snapshotlist_count(x);
    // to may equal the count, which means the end; snapshotlist_movecontainer clamps it. Equal
    // positions return early, so no edit is made for them.
    if (from < 0 || from >= n || to < 0 || to > n || from == to)
        return;
    symbol *id = snapshotlist_containerid(snapshotlist_container(x, from));
    if (object *controller = snapshotlist_undocontroller(x))
        jpatchercontroller_movesnapshot(controller, x->owner, id, to);
    else
        snapshotlist_movecontainer(x, id, to);
}

namespace {

bool name_taken(SnapshotList *x, const std::string &name) {
    for (qlong i = 0, n = snapshotlist_count(x); i < n; i++)
        if (name == snapshot_getname(snapshotlist_snapshot(x, i))->name)
            return true;
    return false;
}

// A final bracketed group that begins with a digit and reads as one
// integer: its value, and the name without it.
bool counted(const std::string &name, std::string *base, qlong *start) {
    // Compiled once and kept for later calls. The match starts at the first bracket that is
    // followed by a digit, so "Pad[12][3]" yields "12][3", which is not a whole integer and is
    // refused below.
    static object *pattern = qorpcre_new("\\[(\\d.*)\\]$", nullptr);
    atomarray *results = nullptr;
    if (!pattern || qorpcre_execute(pattern, name.c_str(), &results, nullptr) != 0 || !results)
        return false;
    bool found = false;
    qlong n = 0;
    atom *matches = nullptr;
    atomarray_getatoms(results, &n, &matches);
    if (n >= 2) {
        auto *groups = static_cast<atomarray *>(atom_getobjclass(matches + 1, gensym("atomarray")));
        atom group{};
        if (groups && atomarray_getindex(groups, 0, &group) == 0) {
            std::string text = atom_gettype(&group) == ATOM_SYM ? atom_getsym(&group)->name
                                                                 : std::to_string(atom_getlong(&group));
            char *end = nullptr;
            const long long v = std::strtoll(text.c_str(), &end, 10);
            // The digits must use up the whole text: "Pad[3]" gives base "Pad" and start 3, while
            // "Pad[3a]" is refused because parsing stops at the "a".
            if (!text.empty() && end && !*end) {
                const std::string whole = "[" + text + "]";
                *base = name.substr(0, name.size() - whole.size());
                *start = qlong(v);
                found = true;
            }
        }
    }
    object_free(results);
    return found;
}

} // namespace

// For a negative index the owner's name is used as it is if free. Otherwise a counter is added or
// continued: "Pad" leads to "Pad[1]", and "Pad[3]" first tries itself, finds itself taken and goes
// on to "Pad[4]".
symbol *snapshotlist_proposename(SnapshotList *x, qlong index) {
    std::string name;
    if (index < 0) {
        name = owner_snapshotname(x)->name;
        if (!name_taken(x, name))
            return gensym(name.c_str());
    } else {
        name = snapshot_getname(snapshotlist_snapshot(x, index))->name;
    }
    if (name.empty())
        return K().empty;
    std::string base = name;
    qlong count = 1;
    if (!counted(name, &base, &count)) {
        base = name;
        count = 1;
    }
    std::string candidate;
    do
        candidate = base + "[" + std::to_string(count++) + "]";
    while (name_taken(x, candidate));
    return gensym(candidate.c_str());
}

} // namespace qor
