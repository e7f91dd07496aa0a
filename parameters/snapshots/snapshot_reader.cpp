/*
** parameters/snapshots/snapshot_reader.cpp
** The snapshot reader. A dictionary parses when it has "filetype",
** "type", "version" (at most 2) and "name"; "minorversion" (0), "origin"
** and "subtype" (empty), "snapshot_is_zipped" (0), the payload "snapshot"
** and the list "snapshotlist" are optional, and so is "fileref" with its
** "filename" and "filepath" (empty) and "filepos" (-1). A file whose text
** is no JSON object gives a reader that holds nothing: it fits no type
** and answers no payload or list.
*/
#include "parameters/snapshots/snapshot_reader.h"
#include "parameters/snapshots/snapshot_dictionary.h"
#include "parameters/snapshots/snapshot_files.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/filedialog.h"
#include "qor/fileformat.h"
#include "qor/json.h"
#include "qor/locatefile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cstring>
#include <string>

namespace {

// Takes a snapshot dictionary apart into a record and keeps that dictionary alive behind it. A
// dictionary found by any route goes through from_owned, which gives it to parse; text that held
// no dictionary ends in an empty record instead. The user-path route resolves a name or a dialog
// choice, reads through the filename route and then writes a "fileref" into the dictionary it got.
// The queries reach the record through rec, so a null or foreign object gets a neutral answer.
// Payload and list are handed out as clones, while peek lends the whole dictionary itself.
struct SnapshotReader {
    object ob;
    dictionary *whole;
    dictionary *payload, *list; // borrowed from whole
    // Set to the empty symbol rather than null, so that from_reference can read the names behind
    // filename and folder without a test.
    symbol *filetype, *type, *subtype, *name, *origin;
    qlong version, minorversion;
    symbol *filename, *folder;
    qlong position;
    char zipped;
};

// Runs from object_free. The dictionary is null in an empty reader and after a failed parse;
// payload and list lie inside it and must not be freed on their own.
void reader_free(SnapshotReader *x) {
    if (x->whole)
        object_free(x->whole);
    x->whole = nullptr;
}

// The class is made and registered on the first call and kept in a static, so later calls only
// return it.
qorclass *reader_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("snapshotreader", nullptr, qor::as_method(reader_free),
                                sizeof(SnapshotReader), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The class name is compared before the cast, so an object of another class comes back as null.
SnapshotReader *rec(object *x) {
    return x && object_classname(x) == gensym("snapshotreader")
               ? reinterpret_cast<SnapshotReader *>(x)
               : nullptr;
}

// The state parse starts from: an optional part the dictionary lacks keeps the value set here.
SnapshotReader *empty_reader() {
    auto *x = static_cast<SnapshotReader *>(object_alloc(reader_class()));
    if (!x)
        return nullptr;
    symbol *e = qor::snapshot_symbols().empty;
    x->whole = x->payload = x->list = nullptr;
    x->filetype = x->type = x->subtype = x->name = x->origin = e;
    x->version = x->minorversion = 0;
    x->filename = x->folder = e;
    x->position = -1;
    x->zipped = 0;
    return x;
}

// The result is borrowed from d. A missing key and an object of another class both give null.
dictionary *dict_entry(dictionary *d, symbol *key) {
    object *o = nullptr;
    if (dictionary_getdictionary(d, key, &o) != 0 || !o)
        return nullptr;
    return object_classname(o) == gensym("dictionary") ? reinterpret_cast<dictionary *>(o) : nullptr;
}

// Tries the entry as a symbol, then as a string that it interns. The second try matters for
// "filepath", which snapshotreader_from_userpath writes as a string.
symbol *text_entry(dictionary *d, symbol *key) {
    symbol *s = nullptr;
    if (dictionary_getsym(d, key, &s) == 0 && s)
        return s;
    const char *text = nullptr;
    if (dictionary_getstring(d, key, &text) == 0 && text)
        return gensym(text);
    return qor::snapshot_symbols().empty;
}

// The keys every snapshot has; false when one is missing or the version
// is too new.
bool required(dictionary *d, symbol **filetype, symbol **type, symbol **name, qlong *version) {
    const auto &s = qor::snapshot_symbols();
    *filetype = *type = *name = nullptr;
    // The chain stops at the first failure, so the version is compared only after it was read. A
    // null dictionary fails here too; version 2 passes and 3 does not.
    return d && dictionary_getsym(d, s.filetype, filetype) == 0 &&
           dictionary_getsym(d, s.type, type) == 0 && dictionary_getlong(d, s.version, version) == 0 &&
           *version <= 2 && dictionary_getsym(d, s.name, name) == 0 && *filetype && *type && *name;
}

// Takes the dictionary (owned from here on, freed when it does not parse).
bool parse(SnapshotReader *x, dictionary *d) {
    const auto &s = qor::snapshot_symbols();
    symbol *filetype = nullptr, *type = nullptr, *name = nullptr;
    qlong version = 0;
    if (!required(d, &filetype, &type, &name, &version)) {
        // Freed while x->whole is still null, so that freeing the reader afterwards does not free
        // the dictionary a second time.
        if (d)
            object_free(d);
        return false;
    }
    // From here the reader owns the dictionary and reader_free releases it.
    x->whole = d;
    x->filetype = filetype;
    x->type = type;
    x->name = name;
    x->version = version;
    dictionary_getdeflong(d, s.minorversion, &x->minorversion, 0);
    x->origin = text_entry(d, s.origin);
    x->subtype = text_entry(d, s.subtype);
    qlong zipped = 0;
    dictionary_getdeflong(d, s.zipped, &zipped, 0);
    // Reduced to 0 or 1 before it goes into a char: a plain cast would turn 256 into 0.
    x->zipped = zipped ? 1 : 0;
    x->payload = dict_entry(d, s.snapshot);
    x->list = dict_entry(d, s.snapshotlist);
    // Without this entry the empty names and the position -1 from empty_reader stand.
    if (dictionary *ref = dict_entry(d, s.fileref)) {
        x->filename = text_entry(ref, s.filename);
        x->folder = text_entry(ref, s.filepath);
        dictionary_getdeflong(ref, s.filepos, &x->position, -1);
    }
    return true;
}

// Takes d over on each path: it is freed here when no record can be made, freed by parse when it
// does not fit, and otherwise held by the reader.
object *from_owned(dictionary *d) {
    SnapshotReader *x = empty_reader();
    if (!x) {
        if (d)
            object_free(d);
        return nullptr;
    }
    if (!parse(x, d)) {
        object_free(x);
        return nullptr;
    }
    // The object header is the first member, so its address is the record's, which is what rec
    // relies on when it casts back.
    return &x->ob;
}

// The dictionary one JSON text holds, or null.
dictionary *parse_json(const char *text, qlong length) {
    object *json = jsonreader_new();
    if (!json)
        return nullptr;
    atom value{};
    dictionary *d = nullptr;
    if (jsonreader_parse_len(json, text, length, &value) == 0 && value.a_type == ATOM_OBJ) {
        auto *o = static_cast<object *>(value.a_w.w_obj);
        // The parsed value belongs to this function: a dictionary is passed on to the caller, and
        // an object of another class is freed.
        if (o && object_classname(o) == gensym("dictionary"))
            d = reinterpret_cast<dictionary *>(o);
        else if (o)
            object_free(o);
    }
    object_free(json);
    return d;
}

// A dictionary entry of the referenced file, when the reader holds none.
qerr from_reference(SnapshotReader *x, symbol *key, dictionary **out) {
    // Both names are needed; a file name with an empty folder is not searched for.
    if (!*x->filename->name || !*x->folder->name)
        return -1;
    int16_t path = 0;
    if (path_frompathname(x->folder->name, &path, nullptr) != 0 || !path)
        return -1;
    object *file = snapshotreader_from_filename(x->filename->name, path);
    SnapshotReader *f = rec(file);
    // Reads the other file's own fields instead of calling clone_part on it, so a reference is
    // followed one step only and two files naming each other cannot loop.
    dictionary *part = f ? (key == qor::snapshot_symbols().snapshot ? f->payload : f->list) : nullptr;
    *out = part ? dictionary_clone(part) : nullptr;
    // The part is borrowed from this reader, so the clone has to be taken before it goes.
    if (file)
        object_free(file);
    return *out ? 0 : -1;
}

qerr clone_part(object *reader, symbol *key, dictionary **out) {
    if (!out)
        return -1;
    *out = nullptr;
    SnapshotReader *x = rec(reader);
    if (!x)
        return -1;
    // Any key other than "snapshot" selects the list, here and in from_reference.
    dictionary *part = key == qor::snapshot_symbols().snapshot ? x->payload : x->list;
    if (part) {
        *out = dictionary_clone(part);
        return *out ? 0 : -1;
    }
    // Reached only when the reader holds no such part; this opens and parses the referenced file
    // on each call.
    return from_reference(x, key, out);
}

// Compares pointers, which works because equal names share one symbol. A null array or a count of
// 0 matches nothing.
bool among(symbol *type, qlong count, symbol **types) {
    for (qlong i = 0; types && i < count; i++)
        if (types[i] == type)
            return true;
    return false;
}

} // namespace

extern "C" {

object *snapshotreader_from_dictionary(dictionary *d) {
    // The reader gets a clone, so the caller keeps its own dictionary and later changes to either
    // do not reach the other.
    return d ? from_owned(dictionary_clone(d)) : nullptr;
}

object *snapshotreader_from_filename(const char *filename, int16_t path) {
    filehandle fh = nullptr;
    if (!filename || path_opensysfile(filename, path, &fh, PATH_READ_PERM) != 0 || !fh)
        return nullptr;
    handle text = sysmem_newhandle(0);
    // Without a handle the read counts as failed, but the file is still closed and an empty reader
    // returned. Nine characters of text fill ten bytes with the zero, and nine are passed on.
    const qerr read =
        text ? sysfile_readtextfile(fh, text, 0, SYSFILE_TEXT_LINEFEEDS | SYSFILE_TEXT_TERMINATE)
             : qerr(-1);
    sysfile_close(fh);
    // The handle ends in the terminating zero the read adds.
    object *reader = read == 0 && *text
                         ? snapshotreader_from_text(*text, sysmem_handlesize(text) - 1)
                         : reinterpret_cast<object *>(empty_reader());
    if (text)
        sysmem_freehandle(text);
    return reader;
}

// The two failures differ: text without a dictionary gives an empty reader, while a dictionary
// lacking a required key gives null through from_owned.
object *snapshotreader_from_text(const char *text, qlong length) {
    dictionary *d = text ? parse_json(text, length) : nullptr;
    if (!d)
        return reinterpret_cast<object *>(empty_reader());
    return from_owned(d);
}

object *snapshotreader_from_userpath(symbol *path, qlong) {
    uint32_t types[TYPELIST_MAX];
    int16_t count = 0;
    typelist_make(types, TYPELIST_SNAPSHOTS, &count);
    char name[PATH_FILENAME_MAX] = "";
    int16_t folder = 0;
    uint32_t type = 0;
    if (path && *path->name) {
        strncpy_zero(name, path->name, PATH_FILENAME_MAX);
        if (locatefile_extended(name, &folder, &type, types, count) != 0) {
            // A name with a dot is taken to carry its extension and fails at once; one without is
            // searched for again with the snapshot suffix.
            if (std::strchr(path->name, '.'))
                return nullptr;
            const std::string suffixed = std::string(path->name) + qor::kSnapshotSuffix;
            strncpy_zero(name, suffixed.c_str(), PATH_FILENAME_MAX);
            if (locatefile_extended(name, &folder, &type, types, count) != 0)
                return nullptr;
        }
    } else {
        dialog_setkey(qor::kSnapshotFileType);
        if (open_dialog(name, &folder, &type, types, count) != 0)
            return nullptr;
    }
    object *reader = snapshotreader_from_filename(name, folder);
    SnapshotReader *x = rec(reader);
    // An empty reader has no dictionary to write a reference into and is returned as it is.
    if (!x || !x->whole)
        return reader;
    char full[PATH_CHARS_MAX] = "";
    path_topotentialname(folder, "", full, 0);
    const auto &s = qor::snapshot_symbols();
    dictionary *ref = dictionary_new();
    char form[PATH_CHARS_MAX] = "";
    // When the folder cannot be conformed it is stored empty, and from_reference then refuses the
    // reference.
    if (path_nameconform(full, form, PATH_STYLE_PROGRAM, PATH_TYPE_INDEX) != 0)
        form[0] = 0;
    dictionary_appendsym(ref, s.name, x->name);
    dictionary_appendsym(ref, s.filename, gensym(name));
    dictionary_appendstring(ref, s.filepath, form);
    dictionary_appendlong(ref, s.filepos, -1);
    dictionary_appendsym(ref, s.fileid, qor::snapshot_makefileid(name, folder, x->origin, -1));
    dictionary_appenddictionary(x->whole, s.fileref, &ref->d_ob);
    // The dictionary was parsed before the new "fileref" went in, so the fields are set by hand to
    // agree with it.
    x->filename = gensym(name);
    x->folder = gensym(form);
    x->position = -1;
    return reader;
}

qerr snapshotreader_getsnapshot(object *reader, dictionary **d) {
    SnapshotReader *x = rec(reader);
    if (!d)
        return -1;
    *d = x && x->whole ? dictionary_clone(x->whole) : nullptr;
    return *d ? 0 : -1;
}

qerr snapshotreader_getpayload(object *reader, dictionary **d) {
    return clone_part(reader, qor::snapshot_symbols().snapshot, d);
}

qerr snapshotreader_getlist(object *reader, dictionary **d) {
    return clone_part(reader, qor::snapshot_symbols().snapshotlist, d);
}

// Tells only of a payload held in the reader itself; snapshotreader_getpayload may still find one
// through the reference when this answers 0.
qlong snapshotreader_haspayload(object *reader) {
    SnapshotReader *x = rec(reader);
    return x && x->payload ? 1 : 0;
}

qlong snapshotreader_haslist(object *reader) {
    SnapshotReader *x = rec(reader);
    return x && x->list ? 1 : 0;
}

symbol *snapshotreader_getname(object *reader) {
    SnapshotReader *x = rec(reader);
    return x ? x->name : qor::snapshot_symbols().empty;
}

symbol *snapshotreader_getorigin(object *reader) {
    SnapshotReader *x = rec(reader);
    return x ? x->origin : qor::snapshot_symbols().empty;
}

symbol *snapshotreader_gettype(object *reader) {
    SnapshotReader *x = rec(reader);
    return x ? x->type : qor::snapshot_symbols().empty;
}

symbol *snapshotreader_getfileid(object *reader) {
    SnapshotReader *x = rec(reader);
    return snapshot_getfileid(x ? x->whole : nullptr);
}

void snapshotreader_getreference(object *reader, symbol **filename, symbol **folder,
                                 qlong *position) {
    SnapshotReader *x = rec(reader);
    symbol *e = qor::snapshot_symbols().empty;
    // Each out pointer may be null when the caller does not want that value.
    if (filename)
        *filename = x ? x->filename : e;
    if (folder)
        *folder = x ? x->folder : e;
    if (position)
        *position = x ? x->position : -1;
}

dictionary *snapshotreader_peek(object *reader) {
    SnapshotReader *x = rec(reader);
    return x ? x->whole : nullptr;
}

qlong snapshotreader_fitstype(object *reader, qlong count, symbol **types, qlong deep) {
    SnapshotReader *x = rec(reader);
    if (!x || !x->whole)
        return 0;
    const auto &s = qor::snapshot_symbols();
    // Without deep, or for a reader that is no list, its own type decides.
    if (!deep || x->type != s.list)
        return among(x->type, count, types) ? 1 : 0;
    qlong n = 0;
    atom *entries = nullptr;
    // A list reader with no list or no entries has nothing that contradicts the types, so it fits.
    if (!x->list || dictionary_getatoms(x->list, s.entries, &n, &entries) != 0)
        return 1;
    for (qlong i = 0; i < n; i++) {
        auto *entry = static_cast<dictionary *>(atom_getobjclass(entries + i, gensym("dictionary")));
        symbol *filetype = nullptr, *type = nullptr, *name = nullptr;
        qlong version = 0;
        // An entry that is no complete snapshot is skipped. With types a and b, entries a and c
        // give 0 because of c; entries a and an incomplete one give 1.
        if (required(entry, &filetype, &type, &name, &version) && !among(type, count, types))
            return 0;
    }
    return 1;
}

} // extern "C"
