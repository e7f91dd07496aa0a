/*
** browser/collections/collection_sources.cpp
** Where collections come from, and the changes to the user's: the user
** "collections" folder (one file each), the factory list
** "factory_content.json" in the "interfaces" folder, and the
** "collections" folders of the packages. Sources are always taken in
** that order, so a user collection hides a factory one of its name.
*/
#include "browser/collections/collection_internal.h"
#include "browser/collections/collections.h"

#include "patcher/prototypes/prototypes_hooks.h"

#include "qor/atom.h"
#include "qor/dictionaryfile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>

namespace qor::collections {
namespace {

// Finds, lists and changes collections across several places on disk. The lookups turn the source
// flags into an ordered list of places with sources_of, then read each one either as a list file
// or as a folder with one file per collection. Deleting, renaming and updating work on the user's
// folder alone, and the manager is notified as files are written or deleted. A path of 0 means
// there is no folder, and in collection_getnamedinvol it selects the user's. Objects handed out
// belong to the caller.
constexpr const char *kFolder = "collections";
constexpr const char *kFactoryList = "factory_content.json";
// The four characters are packed with the first in the highest byte, which gives 0x71517572.
constexpr uint32_t kCollectionType = uint32_t('q') << 24 | uint32_t('Q') << 16 |
                                     uint32_t('u') << 8 | uint32_t('r');

// A folder's collection files: type "qQur" and ".qorcoll" in the name.
template <typename F> bool each_file(int16_t path, F &&f) {
    // False means that the folder could not be opened, or that the path is 0. An opened folder
    // without matching files returns true, so callers can tell an empty folder from a missing one.
    t_folder_iterator *it = path ? path_openfolder(path) : nullptr;
    if (!it)
        return false;
    char name[PATH_FILENAME_MAX];
    uint32_t type = 0;
    while (path_foldernextfile(it, &type, name, 0))
        if (type == kCollectionType && std::strstr(name, ".qorcoll"))
            f(name);
    // The iterator has to be closed after the last name; a callback that left by an exception
    // would skip this.
    path_closefolder(it);
    return true;
}

// Collects the names at one place and reports through ok whether it could be read, since an empty
// vector alone does not tell. Names from a list file are full names such as "Drums/Kicks"; those
// from a folder are bare file names.
std::vector<symbol *> names_in(const char *listfile, int16_t path, bool &ok) {
    std::vector<symbol *> names;
    ok = false;
    if (listfile) {
        collectionlist *list = nullptr;
        if (collectionlist_read(listfile, path, &list) != QERR_NONE)
            return names;
        qlong n = 0;
        symbol **all = nullptr;
        collectionlist_getnames(list, &n, &all);
        // The symbols are copied out before the block is freed; they do not belong to the block
        // and stay valid.
        names.assign(all, all + n);
        sysmem_freeptr(all);
        object_free(list);
        ok = true;
        return names;
    }
    ok = each_file(path, [&](const char *file) {
        // The name is what stands before the suffix: "Kicks.qorcoll" gives "Kicks". The search
        // cannot fail here, because each_file passes on only names that contain the suffix.
        names.push_back(gensym(std::string(file, std::strstr(file, ".qorcoll")).c_str()));
    });
    return names;
}

// One place to look. A null listfile means a folder with a file for each collection; otherwise it
// names the list file inside path.
struct Source {
    const char *listfile;
    int16_t path;
};

// The order of the three tests is the order of precedence. Places without a folder are left out,
// and the user's folder is not created merely to be searched.
std::vector<Source> sources_of(qlong flags) {
    std::vector<Source> out;
    if (flags & COLLECTION_SOURCE_USER)
        if (int16_t user = collection_userfolder(false))
            out.push_back({nullptr, user});
    if (flags & COLLECTION_SOURCE_FACTORY)
        if (int16_t factory = collection_factoryfolder())
            out.push_back({kFactoryList, factory});
    if (flags & COLLECTION_SOURCE_PACKAGES)
        for (const collection_packagefolder &p : collection_packagefolders())
            out.push_back({nullptr, p.path});
    return out;
}

} // namespace
} // namespace qor::collections

using namespace qor::collections;

extern "C" {

// Returns the existing folder if there is one and creates it only when make is set. Callers that
// write pass true, those that read or delete pass false, and all must handle 0.
int16_t collection_userfolder(bool make) {
    const int16_t user = path_userqorfolder();
    if (!user)
        return 0;
    int16_t folder = 0;
    if (path_getpath(user, kFolder, &folder) == QERR_NONE)
        return folder;
    if (make && path_createfolder(user, kFolder, &folder) == QERR_NONE)
        return folder;
    return 0;
}

int16_t collection_factoryfolder(void) {
    int16_t interfaces = 0;
    if (path_sysnameinpath("interfaces", &interfaces) != QERR_NONE)
        return 0;
    return interfaces;
}

std::vector<collection_packagefolder> collection_packagefolders(void) {
    std::vector<collection_packagefolder> out;
    auto list = qor::prototypes_hooks().createsubpathlist;
    int16_t *paths = nullptr;
    // Without the hook there are no package folders, and the loop below does not run.
    const qlong n = list ? list(kFolder, 0, &paths) : 0;
    for (qlong i = 0; i < n; i++) {
        char name[PATH_FILENAME_MAX] = "", package[PATH_FILENAME_MAX] = "";
        int16_t parent = 0, above = 0;
        // The first call is there for the parent: for a folder "collections" inside "Foo" it
        // yields "Foo", whose own name, fetched by the second call, is the package name. Entries
        // that fail either step are skipped.
        if (!paths[i] || path_getname(paths[i], name, &parent) != QERR_NONE || !name[0] ||
            path_getname(parent, package, &above) != QERR_NONE || !package[0])
            continue;
        out.push_back({paths[i], package});
    }
    // The block of paths is released here; the entries in out hold their own path numbers.
    if (paths)
        sysmem_freeptr(paths);
    return out;
}

// Returns a collection the caller must free, or null. With a list file the name is a full one, and
// the result carries just its last part: "Drums/Kicks" gives a collection named "Kicks".
collection *collection_getnamedinvol(const char *listfile, int16_t path, symbol *name) {
    if (!name || !name->name[0])
        return nullptr;
    if (!path)
        path = collection_userfolder(false);
    if (!path)
        return nullptr;
    if (listfile) {
        collectionlist *list = nullptr;
        if (collectionlist_read(listfile, path, &list) != QERR_NONE)
            return nullptr;
        // The match belongs to the list, so it is cloned before the list is freed. When nothing
        // matches, collection_clone passes the null through.
        collection *found = collection_clone(collectionlist_getnamed(list, name));
        object_free(list);
        return found;
    }
    // Here the name becomes a file name, so one with a slash is refused before any path is built
    // from it.
    if (!collection_name_isfilename(name->name))
        return nullptr;
    dictionary *d = nullptr;
    if (dictionary_read(file_name(name).c_str(), path, &d) != QERR_NONE || !d)
        return nullptr;
    collection *c = collection_fromdictionary(d);
    object_free(d);
    return c;
}

// Goes through the places in order of precedence and returns the first match that can be read. If
// a file is listed but fails to load, the search goes on, and a later source may still supply the
// name.
collection *collection_findnamed(symbol *name, qlong sources) {
    if (!name || !name->name[0])
        return nullptr;
    for (const Source &s : sources_of(sources)) {
        bool ok = false;
        const std::vector<symbol *> names = names_in(s.listfile, s.path, ok);
        for (symbol *n : names)
            if (n == name)
                if (collection *c = collection_getnamedinvol(s.listfile, s.path, name))
                    return c;
    }
    return nullptr;
}

qerr collection_getnamesinvol(const char *listfile, int16_t path, qlong *count, symbol ***names) {
    if (!count || !names)
        return QERR_GENERIC;
    *count = 0;
    *names = nullptr;
    bool ok = false;
    const std::vector<symbol *> found = names_in(listfile, path, ok);
    if (!ok)
        return QERR_GENERIC;
    *count = qlong(found.size());
    *names = names_for(found);
    return QERR_NONE;
}

// Returns whole dictionaries, not collections. An array may be empty; null means that the list
// file or folder could not be read. Containers from a list file stay nested, unlike in the name
// lists, where they are flattened.
atomarray *collection_getatomarrayforvol(const char *listfile, int16_t path) {
    if (listfile) {
        dictionary *d = nullptr;
        if (dictionary_read(listfile, path, &d) != QERR_NONE || !d)
            return nullptr;
        atomarray *out = atomarray_new(0, nullptr);
        atomarray_flags(out, ATOMARRAY_OWNS_OBJECTS);
        qlong n = 0;
        atom *atoms = nullptr;
        if (dictionary_getatoms(d, gensym("collections"), &n, &atoms) == QERR_NONE)
            for (qlong i = 0; i < n; i++)
                if (atom_gettype(atoms + i) == ATOM_OBJ && atom_getobj(atoms + i) &&
                    object_classname(atom_getobj(atoms + i)) == gensym("dictionary")) {
                    atom a;
                    // The dictionary read from the file is freed below, so each entry is cloned
                    // for the array to own.
                    atom_setobj(&a, dictionary_clone(
                                        reinterpret_cast<dictionary *>(atom_getobj(atoms + i))));
                    atomarray_appendatom(out, &a);
                }
        object_free(d);
        return out;
    }
    atomarray *out = atomarray_new(0, nullptr);
    atomarray_flags(out, ATOMARRAY_OWNS_OBJECTS);
    const bool ok = each_file(path, [&](const char *file) {
        dictionary *d = nullptr;
        // Each file is a dictionary of its own and goes to the array without a clone. A file that
        // cannot be read is skipped.
        if (dictionary_read(file, path, &d) == QERR_NONE && d) {
            atom a;
            atom_setobj(&a, d);
            atomarray_appendatom(out, &a);
        }
    });
    if (!ok) {
        object_free(out);
        return nullptr;
    }
    return out;
}

// A name present in several sources appears once for each. Finding no names at all is an error
// here, whereas collection_getall reports success with an empty array.
qerr collection_getallnames(atomarray **names, qlong sources) {
    if (!names)
        return QERR_GENERIC;
    *names = nullptr;
    std::vector<atom> all;
    for (const Source &s : sources_of(sources)) {
        bool ok = false;
        for (symbol *n : names_in(s.listfile, s.path, ok)) {
            atom a;
            atom_setsym(&a, n);
            all.push_back(a);
        }
    }
    if (all.empty())
        return QERR_GENERIC;
    *names = atomarray_new(qlong(all.size()), all.data());
    return *names ? QERR_NONE : QERR_GENERIC;
}

qerr collection_getall(atomarray **all, qlong sources) {
    if (!all)
        return QERR_GENERIC;
    *all = atomarray_new(0, nullptr);
    if (!*all)
        return QERR_GENERIC;
    atomarray_flags(*all, ATOMARRAY_OWNS_OBJECTS);
    for (const Source &s : sources_of(sources)) {
        atomarray *some = collection_getatomarrayforvol(s.listfile, s.path);
        // A source that cannot be read adds nothing and does not stop the others.
        if (!some)
            continue;
        qlong n = 0;
        atom *atoms = nullptr;
        atomarray_getatoms(some, &n, &atoms);
        // The objects move over: the emptied array no longer owns them.
        atomarray_appendatoms(*all, n, atoms);
        atomarray_flags(some, 0);
        object_free(some);
    }
    return QERR_NONE;
}

// Only the user's folder is searched, so factory and package collections cannot be deleted through
// this call.
qerr collection_deletenamed(symbol *name) {
    if (!name || !collection_name_isfilename(name->name))
        return QERR_GENERIC;
    const int16_t folder = collection_userfolder(false);
    if (!folder || !path_exists(folder, file_name(name).c_str()))
        return QERR_GENERIC;
    if (path_deletefile(file_name(name).c_str(), folder) != QERR_NONE)
        return QERR_GENERIC;
    // Sent once the file is gone, so listeners that list the folder again no longer find it.
    collection_manager_notify(gensym("delete"), name);
    return QERR_NONE;
}

// Writes the collection under its new name and then deletes the old file. In that order a failed
// write leaves the old file in place. Listeners hear "modified" with the new name first, then
// "delete" with the old one.
qerr collection_renamenamed(symbol *oldname, symbol *newname) {
    if (!oldname || !newname || !collection_name_isfilename(newname->name))
        return QERR_GENERIC;
    const int16_t folder = collection_userfolder(false);
    if (!folder)
        return QERR_GENERIC;
    collection *c = collection_getnamedinvol(nullptr, folder, oldname);
    if (!c)
        return QERR_GENERIC;
    // Writing and then deleting the one file would lose it.
    if (oldname == newname) {
        object_free(c);
        return QERR_NONE;
    }
    atomarray *contents = collection_getcontents(c);
    qlong n = 0;
    atom *atoms = nullptr;
    atomarray_getatoms(contents, &n, &atoms);
    // collection_new copies the atoms, so the array they point into may be freed only after this
    // call.
    collection *renamed = collection_new(newname, collection_getkind(c), n, atoms);
    object_free(contents);
    object_free(c);
    qerr err = collection_write(renamed, folder);
    object_free(renamed);
    if (err != QERR_NONE)
        return err;
    return collection_deletenamed(oldname);
}

qerr collection_updatefromdictionary(dictionary *d) {
    collectionlist *list = collectionlist_fromdictionary(d);
    if (!list)
        return QERR_GENERIC;
    // The list can exist and still be empty, when "collections" held nothing usable.
    if (collectionlist_getsize(list) == 0) {
        object_free(list);
        return QERR_GENERIC;
    }
    collectionlist_writeindividual(list, 0);
    object_free(list);
    return QERR_NONE;
}

// Builds a set for membership tests: each file name becomes a key with the value 1, and repeats
// fall on the same symbol. Once out is given, it receives a dictionary the caller owns; for null,
// containers and unknown kinds it stays empty.
qerr collection_maketestdictionary(collection *x, dictionary **out) {
    if (!out)
        return QERR_GENERIC;
    *out = dictionary_new();
    if (!x)
        return QERR_NONE;
    if (collection_getkind(x) == COLLECTION_KIND_FILELIST) {
        for (const std::string &text : collection_texts(x))
            if (!text.empty())
                dictionary_appendlong(*out, gensym(text.c_str()), 1);
        return QERR_NONE;
    }
    if (collection_getkind(x) != COLLECTION_KIND_QUERY)
        return QERR_NONE;
    std::string search;
    // The texts are joined with single spaces into one search: "kick" and "loop" become "kick
    // loop".
    for (const std::string &text : collection_texts(x))
        search += (search.empty() ? "" : " ") + text;
    dictionary *result = dictionary_new();
    // A search that fails leaves the set empty and is not reported as an error.
    if (unibrowser_search_dosearch(search.c_str(), result) == QERR_NONE) {
        qlong n = 0;
        atom *rows = nullptr;
        if (dictionary_getatoms(result, gensym("sqlresult"), &n, &rows) == QERR_NONE)
            for (qlong i = 0; i < n; i++) {
                if (atom_gettype(rows + i) != ATOM_OBJ)
                    continue;
                auto *row = reinterpret_cast<dictionary *>(atom_getobj(rows + i));
                // Rows without a file name are passed over, since an empty key would match nothing
                // useful.
                const std::string file = text_value(row, "_filename");
                if (!file.empty())
                    dictionary_appendlong(*out, gensym(file.c_str()), 1);
            }
    }
    // The rows point into this dictionary, so it is freed only after the loop has read them.
    object_free(result);
    return QERR_NONE;
}

} // extern "C"
