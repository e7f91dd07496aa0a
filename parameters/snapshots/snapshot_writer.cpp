/*
** parameters/snapshots/snapshot_writer.cpp
** The snapshot writer. Every build starts from an empty dictionary and
** appends the keys in the fixed order of a snapshot dictionary; a file
** never carries the reference, a dictionary kept in memory does when
** the writer has a file name.
*/
#include "parameters/snapshots/snapshot_writer.h"
#include "parameters/snapshots/snapshot_dictionary.h"
#include "parameters/snapshots/snapshot_files.h"
#include "parameters/snapshots/snapshot_reader.h"

#include "core/classes/class_record.h"
#include "files/handles/sysfile_atomic.h"
#include "files/json/json_file.h"

#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <string>

namespace {

// Gathers the parts of one snapshot and turns them into a dictionary or a file. The constructor
// and setters fill the fields, and build appends them in a fixed order to a fresh dictionary. That
// dictionary stays the writer's, in its built field, until the next build or the free;
// snapshotwriter_buildtodictionary therefore returns a clone, while snapshotwriter_buildtaking
// hands over the original and empties the field. Payload and list are owned as well: the add
// functions store clones, snapshotwriter_takepayload stores what it is given. The public functions
// taking a writer go through rec, which turns a null or foreign object into null.
struct SnapshotWriter {
    object ob;
    symbol *name, *origin, *type, *subtype;
    dictionary *built;
    dictionary *payload, *list;
    symbol *filename, *folder;
    qlong position;
    char embed, zipped;
};

// Takes the field by reference and leaves it null, so freeing the same field twice does nothing
// the second time.
void free_dict(dictionary *&d) {
    if (d)
        object_free(d);
    d = nullptr;
}

// Only the dictionaries are owned. The symbols live in the symbol table and must not be freed.
void writer_free(SnapshotWriter *x) {
    free_dict(x->built);
    free_dict(x->payload);
    free_dict(x->list);
}

qorclass *writer_class() {
    // The class is made and registered on first use; the static initialiser runs once, even with
    // several threads arriving together.
    static qorclass *c = [] {
        qorclass *k = class_new("snapshotwriter", nullptr, qor::as_method(writer_free),
                                sizeof(SnapshotWriter), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

SnapshotWriter *rec(object *x) {
    // The class name is checked before the cast, since callers pass plain object pointers.
    return x && object_classname(x) == gensym("snapshotwriter") ? reinterpret_cast<SnapshotWriter *>(x)
                                                               : nullptr;
}

symbol *or_empty(symbol *s) { return s ? s : qor::snapshot_symbols().empty; }

void keep_clone(dictionary *&slot, dictionary *d) {
    // The old dictionary goes first, so d must not be the one already in the slot. A null d simply
    // empties it.
    free_dict(slot);
    slot = d ? dictionary_clone(d) : nullptr;
}

// The keys every build appends, in their order. Moving hands the payload
// and list themselves to the dictionary, which the caller then owns.
dictionary *build(SnapshotWriter *x, bool with_reference, bool moving = false) {
    const auto &s = qor::snapshot_symbols();
    // The previous result ends here, so a pointer from an earlier build must not be kept across
    // another one unless it was handed over.
    free_dict(x->built);
    dictionary *d = x->built = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendsym(d, s.filetype, s.Q52Snapshot);
    dictionary_appendlong(d, s.version, 2);
    dictionary_appendlong(d, s.minorversion, 0);
    dictionary_appendsym(d, s.name, or_empty(x->name));
    dictionary_appendsym(d, s.origin, or_empty(x->origin));
    dictionary_appendsym(d, s.type, or_empty(x->type));
    dictionary_appendsym(d, s.subtype, or_empty(x->subtype));
    dictionary_appendlong(d, s.embed, x->embed ? 1 : 0);
    // Unlike embed, which is written as 0 or 1 each time, this key appears only when the flag is
    // set.
    if (x->zipped)
        dictionary_appendlong(d, s.zipped, 1);
    // The dictionary owns what is appended to it. A plain build must append a clone, or the
    // payload would be freed by both the dictionary and the writer.
    if (x->payload)
        dictionary_appenddictionary(d, s.snapshot,
                                    &(moving ? x->payload : dictionary_clone(x->payload))->d_ob);
    if (x->list)
        dictionary_appenddictionary(d, s.snapshotlist,
                                    &(moving ? x->list : dictionary_clone(x->list))->d_ob);
    // These now belong to the built dictionary; left in place they would be freed a second time
    // with the writer.
    if (moving)
        x->payload = x->list = nullptr;
    if (with_reference && x->filename && *x->filename->name) {
        dictionary *ref = dictionary_new();
        char form[PATH_CHARS_MAX] = "";
        // A folder that is missing or cannot be conformed leaves the path empty, but the reference
        // is still written with the file name.
        if (x->folder && *x->folder->name &&
            path_nameconform(x->folder->name, form, PATH_STYLE_PROGRAM, PATH_TYPE_INDEX) != 0)
            form[0] = 0;
        dictionary_appendsym(ref, s.name, or_empty(x->name));
        dictionary_appendsym(ref, s.filename, x->filename);
        dictionary_appendstring(ref, s.filepath, form);
        dictionary_appendlong(ref, s.filepos, x->position);
        // The id is derived from file name, folder, origin and position, so a change to any of
        // these can change it.
        dictionary_appendsym(ref, s.fileid,
                             qor::snapshot_makefileid(x->filename->name,
                                                      qor::snapshot_folderid(x->folder),
                                                      x->origin, x->position));
        dictionary_appenddictionary(d, s.fileref, &ref->d_ob);
    }
    return d;
}

} // namespace

extern "C" {

object *snapshotwriter_new(symbol *name, symbol *origin, const char *type, const char *subtype,
                           qlong embed) {
    // Both texts go to gensym below, so null is refused before anything is allocated.
    if (!type || !subtype)
        return nullptr;
    auto *x = static_cast<SnapshotWriter *>(object_alloc(writer_class()));
    if (!x)
        return nullptr;
    x->name = or_empty(name);
    x->origin = or_empty(origin);
    x->type = gensym(type);
    x->subtype = gensym(subtype);
    x->built = x->payload = x->list = nullptr;
    x->filename = x->folder = qor::snapshot_symbols().empty;
    x->position = -1;
    x->embed = embed ? 1 : 0;
    x->zipped = 0;
    return &x->ob;
}

object *snapshotwriter_fromsnapshot(dictionary *d) {
    object *reader = snapshotreader_from_dictionary(d);
    if (!reader)
        return nullptr;
    object *w = snapshotwriter_new(snapshot_getname(d), snapshot_getorigin(d),
                                   snapshot_gettype(d)->name, snapshot_getsubtype(d)->name,
                                   snapshot_getembed(d));
    // Reached with a parsed reader, but the writer may still have failed; in that case only the
    // reader is released and null returned.
    if (w) {
        symbol *file = nullptr, *folder = nullptr;
        qlong position = -1;
        snapshotreader_getreference(reader, &file, &folder, &position);
        SnapshotWriter *x = rec(w);
        x->filename = file;
        x->folder = folder;
        x->position = position;
        dictionary *part = nullptr;
        // The payload goes into the field as it comes from the reader, without a further clone,
        // and is from then on freed by the writer. The list is treated the same way.
        if (snapshotreader_getpayload(reader, &part) == 0)
            x->payload = part;
        if (snapshotreader_getlist(reader, &part) == 0)
            x->list = part;
    }
    object_free(reader);
    return w;
}

void snapshotwriter_addpayload(object *writer, dictionary *payload) {
    if (SnapshotWriter *x = rec(writer))
        keep_clone(x->payload, payload);
}

void snapshotwriter_addlist(object *writer, dictionary *list) {
    if (SnapshotWriter *x = rec(writer))
        keep_clone(x->list, list);
}

void snapshotwriter_addfileref(object *writer, symbol *filename, symbol *folder, qlong position) {
    SnapshotWriter *x = rec(writer);
    if (!x)
        return;
    // An empty or null name clears the reference, and a later build leaves it out.
    x->filename = filename && *filename->name
                      ? gensym(qor::snapshot_ensuresuffix(filename->name).c_str())
                      : qor::snapshot_symbols().empty;
    x->folder = or_empty(folder);
    x->position = position;
}

void snapshotwriter_setembed(object *writer, qlong flag) {
    if (SnapshotWriter *x = rec(writer))
        x->embed = flag ? 1 : 0;
}

void snapshotwriter_setorigin(object *writer, symbol *origin) {
    if (SnapshotWriter *x = rec(writer))
        x->origin = or_empty(origin);
}

void snapshotwriter_resetfilename(object *writer) {
    // Folder and position stay. The next build carries no reference, and the next file write picks
    // a new name and resets the position to -1.
    if (SnapshotWriter *x = rec(writer))
        x->filename = qor::snapshot_symbols().empty;
}

qerr snapshotwriter_buildtodictionary(object *writer, dictionary **d) {
    SnapshotWriter *x = rec(writer);
    if (!d)
        return -1;
    *d = nullptr;
    dictionary *built = x ? build(x, true) : nullptr;
    if (!built)
        return -1;
    *d = dictionary_clone(built);
    return 0;
}

void snapshotwriter_takepayload(object *writer, dictionary *payload) {
    SnapshotWriter *x = rec(writer);
    // Ownership passes even when the writer is not valid: the payload is freed here, so the caller
    // must not touch it after the call in either case.
    if (!x) {
        free_dict(payload);
        return;
    }
    free_dict(x->payload);
    x->payload = payload;
}

qerr snapshotwriter_buildtaking(object *writer, dictionary **d) {
    SnapshotWriter *x = rec(writer);
    if (!d)
        return -1;
    *d = x ? build(x, true, true) : nullptr;
    // Emptied without freeing, because the caller now owns that dictionary. The payload and list
    // fields were already cleared by the moving build.
    if (x)
        x->built = nullptr;
    return *d ? 0 : -1;
}

qerr snapshotwriter_writefilesnapshot(object *writer) {
    SnapshotWriter *x = rec(writer);
    if (!x)
        return -1;
    // Defaults are stored in the writer and not just used, so snapshotwriter_getfilename and
    // snapshotwriter_getfolder afterwards tell where the file went.
    if (!*x->folder->name)
        x->folder = snapshot_snapshotfolder();
    // The folder must be settled first, since the new name is chosen for that folder.
    if (!*x->filename->name) {
        x->filename = qor::snapshot_newname(x->folder, x->name);
        x->position = -1;
    }
    if (!*x->filename->name)
        return -1;
    x->filename = gensym(qor::snapshot_ensuresuffix(x->filename->name).c_str());
    const std::string full = std::string(x->folder->name) + "/" + x->filename->name;
    int16_t path = 0;
    char name[PATH_FILENAME_MAX] = "";
    // The joined text is resolved back into a path id and a bare file name, the form the write
    // below takes.
    if (path_frompotentialpathname(full.c_str(), &path, name) != 0 || !*name)
        return -1;
    // Built without the reference, which a file never carries. The dictionary stays in the writer,
    // so only the text is freed here.
    dictionary *d = build(x, false);
    handle text = d ? qor::json_dictionarytext(d) : nullptr;
    if (!text)
        return -1;
    // A failed write leaves the old file whole and is the caller's to know.
    const qerr err =
        qor::sysfile_writetext_atomic(name, path, qor::kSnapshotFileType, text, SYSFILE_TEXT_NATIVE);
    // Freed whether or not the write succeeded; the result was kept above.
    sysmem_freehandle(text);
    return err == 0 ? 0 : -1;
}

symbol *snapshotwriter_getfilename(object *writer) {
    SnapshotWriter *x = rec(writer);
    return x ? x->filename : qor::snapshot_symbols().empty;
}

symbol *snapshotwriter_getfolder(object *writer) {
    SnapshotWriter *x = rec(writer);
    return x ? x->folder : qor::snapshot_symbols().empty;
}

} // extern "C"
