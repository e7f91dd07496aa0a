/*
** parameters/snapshots/snapshot_dictionary.cpp
** Reading and changing one snapshot dictionary in place, its file id,
** and locating and deleting the file its reference names.
*/
#include "parameters/snapshots/snapshot_dictionary.h"
#include "parameters/snapshots/snapshot_hooks.h"

#include "qor/crypto.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/locatefile.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cstring>
#include <string>

namespace qor {

// Resolves what one snapshot dictionary says about itself and its file. Plain entries are read
// through sym_or_empty, while the file's details come from the nested "fileref" dictionary, which
// reference_of unpacks into a Reference. Finding and deleting both start from that Reference but
// try two places in opposite order: finding takes the search path first, deleting takes the
// reference's own folder first. A missing dictionary or key gives a default such as the empty
// symbol, so callers can read a symbol's name without a null check.
const SnapshotSymbols &snapshot_symbols() {
    // The initialisers fill the struct by position, so their order has to match the field order in
    // the header. The fields zipped and fileid stand for the keys "snapshot_is_zipped" and
    // "snapshotfileid".
    static const SnapshotSymbols s = {
        gensym("filetype"),     gensym("version"),          gensym("minorversion"),
        gensym("name"),         gensym("origin"),           gensym("type"),
        gensym("subtype"),      gensym("embed"),            gensym("snapshot_is_zipped"),
        gensym("snapshot"),     gensym("snapshotlist"),     gensym("fileref"),
        gensym("filename"),     gensym("filepath"),         gensym("filepos"),
        gensym("snapshotfileid"), gensym("Q52Snapshot"),    gensym("patcher"),
        gensym("list"),         gensym("Undefined"),        gensym("current_snapshot"),
        gensym("entries"),      gensym("momentary_snapshot"), gensym(""),
        gensym("ID"),
    };
    return s;
}

symbol *snapshot_makefileid(const char *filename, int16_t folder, symbol *origin,
                            qlong position) {
    char full[PATH_CHARS_MAX];
    if (!filename || !*filename || path_topotentialname(folder, filename, full, 0) != 0)
        return snapshot_symbols().empty;
    // The three parts are joined without separators, so origin "synth" and position -1 end the
    // hashed text with "synth-1". Changing the form of any part would stop ids already stored in
    // references from matching.
    std::string text = full;
    text += origin ? origin->name : "";
    text += std::to_string(position);
    char *digest = nullptr;
    if (md5_hash(text.data(), qlong(text.size()), &digest) != 0 || !digest)
        return snapshot_symbols().empty;
    symbol *id = gensym(digest);
    sysmem_freeptr(digest);
    return id;
}

int16_t snapshot_folderid(symbol *folder) {
    if (!folder || !*folder->name)
        return 0;
    int16_t path = 0;
    char name[PATH_FILENAME_MAX] = "";
    // A file name left over means that the path names a file rather than a folder, which also
    // gives 0.
    if (path_frompathname(folder->name, &path, name) != 0 || *name)
        return 0;
    return path;
}

} // namespace qor

namespace {

using qor::snapshot_symbols;

symbol *sym_or_empty(dictionary *d, symbol *key) {
    symbol *s = nullptr;
    if (!d || dictionary_getsym(d, key, &s) != 0 || !s)
        return snapshot_symbols().empty;
    return s;
}

dictionary *fileref_of(dictionary *d) {
    object *ref = nullptr;
    if (!d || dictionary_getdictionary(d, snapshot_symbols().fileref, &ref) != 0)
        return nullptr;
    return reinterpret_cast<dictionary *>(ref);
}

struct Reference {
    symbol *filename;
    const char *folder;
    qlong position;
};

// Fills all three fields even when it returns false, which snapshot_reference relies on. The
// result tells only whether there is a file name; a missing folder or position does not make it
// false.
bool reference_of(dictionary *d, Reference *r) {
    dictionary *ref = fileref_of(d);
    if (!ref) {
        r->filename = snapshot_symbols().empty;
        r->folder = "";
        r->position = -1;
        return false;
    }
    const auto &s = snapshot_symbols();
    r->filename = sym_or_empty(ref, s.filename);
    r->folder = "";
    dictionary_getdefstring(ref, s.filepath, &r->folder, "");
    dictionary_getdeflong(ref, s.filepos, &r->position, -1);
    return *r->filename->name != 0;
}

// The file in the reference's own folder.
qerr locate_in_folder(const Reference &r, char *filename, int16_t *path) {
    // Without this check the joined text would begin with "/" and name a file at the root.
    if (!*r.folder)
        return -1;
    std::string full = std::string(r.folder) + "/" + r.filename->name;
    return path_frompathname(full.c_str(), path, filename);
}

qerr locate_on_search_path(const Reference &r, char *filename, int16_t *path) {
    uint32_t types[TYPELIST_MAX];
    int16_t count = 0;
    typelist_make(types, TYPELIST_SNAPSHOTS, &count);
    // The lookup is handed the caller's buffer, so the name is copied there first and the symbol's
    // own text stays untouched.
    strncpy_zero(filename, r.filename->name, PATH_FILENAME_MAX);
    uint32_t type = 0;
    return locatefile_extended(filename, path, &type, types, count);
}

} // namespace

namespace qor {

void snapshot_reference(dictionary *d, symbol **filename, symbol **folder, qlong *position) {
    Reference r{snapshot_symbols().empty, "", -1};
    reference_of(d, &r);
    *filename = r.filename;
    *folder = gensym(r.folder);
    *position = r.position;
}

} // namespace qor

extern "C" {

symbol *snapshot_getname(dictionary *d) { return sym_or_empty(d, snapshot_symbols().name); }
symbol *snapshot_getorigin(dictionary *d) { return sym_or_empty(d, snapshot_symbols().origin); }
symbol *snapshot_gettype(dictionary *d) { return sym_or_empty(d, snapshot_symbols().type); }
symbol *snapshot_getsubtype(dictionary *d) { return sym_or_empty(d, snapshot_symbols().subtype); }

qlong snapshot_getembed(dictionary *d) {
    qlong embed = 0;
    if (d)
        dictionary_getdeflong(d, snapshot_symbols().embed, &embed, 0);
    // Any nonzero stored value reads as 1; a null dictionary or a missing key reads as 0.
    return embed ? 1 : 0;
}

void snapshot_setname(dictionary *d, symbol *name) {
    if (d && name)
        dictionary_appendsym(d, snapshot_symbols().name, name);
}

void snapshot_setembed(dictionary *, qlong) {}

symbol *snapshot_getfileid(dictionary *d) {
    return sym_or_empty(fileref_of(d), snapshot_symbols().fileid);
}

qerr snapshot_getfilenameandvol(dictionary *d, char *filename, int16_t *path) {
    if (!filename || !path)
        return -1;
    Reference r;
    qerr err = -1;
    // The reference's folder is tried only when the search path finds nothing, so a file of the
    // same name on the search path wins here.
    if (reference_of(d, &r)) {
        err = locate_on_search_path(r, filename, path);
        if (err != 0)
            err = locate_in_folder(r, filename, path);
    }
    if (err != 0)
        *filename = 0;
    return err;
}

qlong snapshot_fileexists(dictionary *d) {
    char name[PATH_FILENAME_MAX];
    int16_t path = 0;
    return snapshot_getfilenameandvol(d, name, &path) == 0 ? 1 : 0;
}

void snapshot_deletefile(dictionary *d) {
    Reference r;
    if (!reference_of(d, &r))
        return;
    char name[PATH_FILENAME_MAX];
    int16_t path = 0;
    // A file of the same name elsewhere on the search path may be another
    // snapshot's: only the reference's own file goes.
    bool found = locate_in_folder(r, name, &path) == 0;
    // The id is rebuilt from the place where the file was found, together with this snapshot's
    // origin and position. A match therefore speaks for the full path, not for the file's
    // contents.
    if (!found && locate_on_search_path(r, name, &path) == 0)
        found = qor::snapshot_makefileid(name, path, snapshot_getorigin(d), r.position) ==
                snapshot_getfileid(d);
    if (!found)
        return;
    char full[PATH_CHARS_MAX];
    // The full name is made while the file still exists, because the hook needs it after the
    // deletion. The database is told only when both steps succeeded.
    const bool named = path_topathname(path, name, full) == 0;
    if (path_deletefile(name, path) != 0 || !named)
        return;
    if (auto forget = qor::snapshot_hooks().qordb_removefile)
        forget(full);
}

} // extern "C"
