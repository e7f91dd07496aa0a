/*
** files/loading/newload.cpp
** newload: making an object box's object from its class name. Loaded
** classes first (without regard to case), then the class loader, the
** built-in creation list under the file name the object-name table gives,
** and the search path: an external object, or a patcher file of that name
** loaded as an abstraction with the box's arguments.
*/
#include "files/loading/document_internal.h"
#include "files/loading/loading_hooks.h"
#include "files/loading/loading_internal.h"
#include "files/translation/translation.h"

#include "core/legacy/legacy_creation.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/filekind.h"
#include "qor/legacy.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/nametab.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <cstring>

namespace {

constexpr uint32_t kText = FOURCC('T', 'E', 'X', 'T');

// Zero means no forced place. With a path set, resolve skips the search and takes the type as
// given; with a type alone, it searches for that one type.
int16_t g_forced_path = 0;
uint32_t g_forced_type = 0;

symbol *box_ns() { return gensym("box"); }

// Step 2: a loaded class makes the object; `stop` when nothing more may
// be tried (a class was found but its constructor refused).
void *make_loaded(symbol *name, qlong argc, atom *argv, bool &stop) {
    stop = false;
    qorclass *c = class_getifloaded_casefree(box_ns(), name);
    if (!c)
        return nullptr;
    // The lookup ignored case, so the object is made under the class's own spelling rather than
    // the one asked for.
    void *x = object_new_typed(box_ns(), class_nameget(c), argc, argv);
    stop = x == nullptr;
    return x;
}

bool is_external_type(uint32_t type) {
    uint32_t types[TYPELIST_MAX];
    int16_t count = 0;
    typelist_make(types, TYPELIST_EXTERNALS, &count);
    return typelist_included(type, types, count) && count > 0;
}

// The first package on the server list whose externals hold a file of
// the name (without its suffix), or null.
symbol *package_offering(symbol *name) {
    // Without the hook, or when it gives no dictionary, no package is suggested and the plain
    // error stands alone.
    auto listed = qor::loading_hooks().serverpackages;
    dictionary *packages = listed ? listed() : nullptr;
    qlong count = 0;
    symbol **keys = nullptr;
    if (!packages || dictionary_getkeys_ordered(packages, &count, &keys) != QERR_NONE)
        return nullptr;
    symbol *found = nullptr;
    for (qlong i = 0; i < count && !found; i++) {
        object *package = nullptr, *filelist = nullptr;
        qlong n = 0;
        atom *files = nullptr;
        if (dictionary_getdictionary(packages, keys[i], &package) != QERR_NONE || !package ||
            dictionary_getdictionary(reinterpret_cast<dictionary *>(package), gensym("filelist"),
                                     &filelist) != QERR_NONE ||
            !filelist ||
            dictionary_getatoms(reinterpret_cast<dictionary *>(filelist), gensym("externals"), &n,
                                &files) != QERR_NONE)
            continue;
        for (qlong k = 0; k < n && !found; k++) {
            if (files[k].a_type != ATOM_SYM)
                continue;
            const char *file = files[k].a_w.w_sym->name;
            const char *dot = std::strrchr(file, '.');
            // The last dot ends the stem. "ring.ext" has a stem of 4 and matches ring; the length
            // test is needed because strncmp compares 4 characters and would accept rings too.
            // Case counts here, unlike in the class lookup.
            const size_t stem = dot ? size_t(dot - file) : std::strlen(file);
            if (stem == std::strlen(name->name) && std::strncmp(file, name->name, stem) == 0)
                found = keys[i];
        }
    }
    dictionary_freekeys(packages, count, keys);
    return found;
}

// Posts the error against the object bound to #B, then a second message if a listed package holds
// the external.
void no_such_object(symbol *name) {
    object *box = gensym("#B")->thing;
    object_error(box, "%s: %s", name->name, gensym_tr("No such object")->name);
    if (symbol *package = package_offering(name))
        object_bug(box, "%s: object is available in the %s package", name->name, package->name);
}

// Each step returns a result or falls through to the next. The stop flag separates a class that is
// not loaded from one whose constructor refused; in the second case no file is searched for, and
// the null goes back to newload_internal.
void *resolve(symbol *name, qlong argc, atom *argv, bool setclass) {
    bool stop = false;
    if (void *x = make_loaded(name, argc, argv, stop); x || stop)
        return x;
    if (class_load(name) == QERR_NONE)
        if (void *x = make_loaded(name, argc, argv, stop); x || stop)
            return x;
    char file[PATH_FILENAME_MAX];
    // The file buffer is used below whether or not the name is mapped. The flag decides two
    // things: the built-in creation list is consulted for mapped names only, and the check for an
    // already loaded class before extload for unmapped ones only.
    const bool mapped = nametab_filename(file, name) != 0;
    if (mapped && qor::legacy_creation_entry(gensym(file)))
        return newinstance(gensym(file), argc, argv);
    int16_t path = g_forced_path;
    uint32_t type = g_forced_type;
    if (!path) {
        uint32_t types[TYPELIST_MAX];
        int16_t count = 0;
        typelist_make(types, TYPELIST_DOCUMENTS | TYPELIST_EXTERNALS, &count);
        if (type) {
            types[0] = type;
            count = 1;
        }
        if (locatefile_extended(file, &path, &type, types, count) != QERR_NONE)
            return nullptr;
    }
    // Cleared before the file is loaded, so that objects made during the load do not inherit the
    // forced place.
    g_forced_path = 0;
    g_forced_type = 0;
    if (is_external_type(type)) {
        // The class may already be loaded under the file's name; the object is then made from it
        // without loading the external again.
        if (!mapped && class_getifloaded_casefree(box_ns(), gensym(file)))
            return make_loaded(gensym(file), argc, argv, stop);
        return extload(file, path, name, argc, argv);
    }
    // A text file that filekind_getname reports as a reffile is not handed to intload_type; the
    // result is null.
    if (type == kText) {
        symbol *kind = nullptr;
        if (filekind_getname(file, path, &kind) == QERR_NONE && kind == gensym("reffile"))
            return nullptr;
    }
    object *x = intload_type(file, path, type, 0, argc, argv, 0);
    if (x && setclass && jpatcher_is_patcher(x))
        object_method(x, gensym("setclass"));
    return x;
}

} // namespace

extern "C" {

// Meant to be called right before newload, which clears both values when it is done, whether they
// were used or not.
void loader_setpath(uint32_t type, int16_t path) {
    g_forced_type = type;
    g_forced_path = path;
}

// Loads the external, then makes the object under classname. If no such class is loaded, the file
// name without its suffix is tried: for the file "ring.ext" and the class name bell, that is ring.
// If both names are the same there is nothing new to try and the result is null.
void *extload(const char *filename, int16_t path, symbol *classname, qlong argc, atom *argv) {
    if (!filename || !classname || external_load(filename, path, classname) != QERR_NONE)
        return nullptr;
    bool stop = false;
    if (void *x = make_loaded(classname, argc, argv, stop); x || stop)
        return x;
    // Stripping the suffix edits the text in place, so it works on a copy and filename stays
    // untouched.
    char stripped[PATH_FILENAME_MAX];
    strncpy_zero(stripped, filename, sizeof stripped);
    uint32_t types[TYPELIST_MAX];
    int16_t count = 0;
    typelist_make(types, TYPELIST_EXTERNALS, &count);
    fileformat_stripsuffix(stripped, types, count);
    if (std::strcmp(stripped, classname->name) == 0)
        return nullptr;
    return make_loaded(gensym(stripped), argc, argv, stop);
}

void *newload_internal(symbol *classname, qlong argc, atom *argv, qlong setclass) {
    if (!classname)
        return nullptr;
    // The binding of #P is saved here and put back after resolve, on success and failure alike, so
    // a load that rebinds it does not disturb the caller.
    symbol *loading = gensym("#P");
    object *remembered = loading->thing;
    void *x = resolve(classname, argc, argv, setclass != 0);
    // When a class of this name is loaded, the name is known and its constructor gave no object,
    // so "No such object" would be misleading.
    if (!x && !class_getifloaded_casefree(box_ns(), classname))
        no_such_object(classname);
    loading->thing = remembered;
    return x;
}

// Clears the forced place itself because resolve can return before it gets that far, for instance
// when a loaded class makes the object.
void *newload(symbol *classname, qlong argc, atom *argv) {
    void *x = newload_internal(classname, argc, argv, 1);
    g_forced_path = 0;
    g_forced_type = 0;
    return x;
}

} // extern "C"
