/*
** styles/defaults/defaults_files.cpp
** Definition files: JSON entries {"class", "attr", "style", "label",
** "default", "enumvals"} under "definitions", read from every
** "default-definitions" folder at start-up; and the dump that writes a
** class's named defaults as "<class>.qordefines" in the first folder.
*/
#include "styles/defaults/defaults_store.h"

#include "core/classes/class_record.h"
#include "files/json/json_file.h"
#include "patcher/prototypes/prototypes_hooks.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"
#include "styles/styles_entries.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// Moves default definitions between JSON files and the defaults store. On the way in,
// defaults_getdefinitions collects the folders and reads each file, defaults_defineall walks the
// file's array, and defaults_fromdictionary turns one entry into a definition and adds it to the
// store. On the way out, defaults_dumpclass builds entries of the same form from a class's
// attributes. It writes into the first folder the reading pass found, so it runs the start-up
// itself when that list is still empty.
constexpr uint32_t kJson = FOURCC('J', 'S', 'O', 'N');

std::vector<int16_t> &folders() {
    static std::vector<int16_t> list;
    return list;
}

symbol *sym(const char *s) { return gensym(s); }

// A missing key and a value of another type both give null, so a number under "label" counts as no
// label.
symbol *entry_sym(dictionary *d, const char *key) {
    atom a;
    if (dictionary_getatom(d, sym(key), &a) != QERR_NONE || atom_gettype(&a) != ATOM_SYM)
        return nullptr;
    return atom_getsym(&a);
}

// An attribute-attribute of the class attribute as atoms, appended to the entry.
void append_property(dictionary *entry, qorclass *c, symbol *attr, const char *prop) {
    qlong n = 0;
    atom *a = nullptr;
    if (class_attr_attr_getvalueof(c, attr, sym(prop), &n, &a) == QERR_NONE && n > 0) {
        // A single value is stored bare and not as an array of one, which is the form entry_sym
        // can read back for "label" and "style".
        if (n == 1)
            dictionary_appendatom(entry, sym(prop), a);
        else
            dictionary_appendatoms(entry, sym(prop), n, a);
    }
    // Freed even when the property was empty and nothing was appended.
    if (a)
        sysmem_freeptr(a);
}

// The format table may not know ".json" (it is filled from the interface
// definition); a definition file is taken by its suffix too.
bool json_named(const char *name) {
    // The comparison ignores case and needs something before the suffix: "a.JSON" (6 characters
    // against 5) is compared from its second character and matches, while a file called just
    // ".json" does not.
    const size_t n = std::strlen(name);
    for (const char *suffix : {".json", ".qordefines"}) {
        const size_t k = std::strlen(suffix);
        if (n > k && strcasecmp(name + n - k, suffix) == 0)
            return true;
    }
    return false;
}

} // namespace

namespace qor {

const std::vector<int16_t> &defaults_definition_folders() { return folders(); }

} // namespace qor

extern "C" {

// "class" and "attr" must be non-empty symbols or the entry is dropped without a message. A
// missing label or style becomes the empty symbol, a missing default the integer 0.
void defaults_fromdictionary(object *store, dictionary *entry) {
    if (!store || !entry)
        return;
    symbol *classname = entry_sym(entry, "class");
    symbol *attrname = entry_sym(entry, "attr");
    if (!classname || !attrname || !classname->name[0] || !attrname->name[0])
        return;
    symbol *style = entry_sym(entry, "style");
    symbol *label = entry_sym(entry, "label");
    atom value;
    atom_setlong(&value, 0);
    atom found;
    if (dictionary_getatom(entry, sym("default"), &found) == QERR_NONE) {
        value = found;
        if (atom_gettype(&found) == ATOM_OBJ) {
            // The object belongs to the entry, and the whole dictionary is freed once its file is
            // done, so the definition has to get a clone of its own.
            auto *o = static_cast<object *>(atom_getobj(&found));
            // Only an array becomes a value; a nested dictionary is no default.
            if (o && object_classname(o) == sym("atomarray"))
                atom_setobj(&value, object_clone(o));
            else
                atom_setlong(&value, 0);
        }
    }
    qlong enumcount = 0;
    atom *enumvals = nullptr;
    // A copy, freed at the end. Count and pointer start out empty, so an entry without the key
    // defines no choices.
    dictionary_copyatoms(entry, sym("enumvals"), &enumcount, &enumvals);
    // Patcher defaults are filed under "Patcher" and not under their class name;
    // patcher_tab_filter picks the rows of the inspector's common tab by this very symbol.
    symbol *category = classname == sym("jpatcher") ? sym("Patcher") : classname;
    object *definition = defaults_define(classname, attrname, label ? label : sym(""),
                                         style ? style : sym(""), category, enumcount, enumvals,
                                         &value);
    // Once there is a definition, the cloned array is left to it. Without one the clone still has
    // no other owner and is freed here.
    if (definition)
        defaults_class_addattr(store, classname, definition);
    else if (atom_gettype(&value) == ATOM_OBJ && atom_getobj(&value))
        object_free(atom_getobj(&value));
    if (enumvals)
        sysmem_freeptr(enumvals);
}

void defaults_defineall(object *store, dictionary *d) {
    object *array = nullptr;
    // The array stays the dictionary's property, so neither it nor its atoms are freed here.
    if (!store || !d || dictionary_getatomarray(d, sym("definitions"), &array) != QERR_NONE ||
        !array)
        return;
    qlong n = 0;
    atom *atoms = nullptr;
    atomarray_getatoms(reinterpret_cast<atomarray *>(array), &n, &atoms);
    for (qlong i = 0; i < n; ++i) {
        // An element that is no dictionary is skipped and the rest of the array is still read.
        auto *o = atom_gettype(atoms + i) == ATOM_OBJ ? static_cast<object *>(atom_getobj(atoms + i))
                                                      : nullptr;
        if (o && object_classname(o) == sym("dictionary"))
            defaults_fromdictionary(store, reinterpret_cast<dictionary *>(o));
    }
}

void defaults_getdefinitions(object *store) {
    std::vector<int16_t> &list = folders();
    // Started afresh, so a second start-up does not list each folder twice.
    list.clear();
    int16_t *paths = nullptr;
    qlong count = 0;
    // Without the hook the count stays 0 and no definitions are read.
    if (auto make = qor::prototypes_hooks().createsubpathlist)
        count = make("default-definitions", 1, &paths);
    for (qlong i = 0; i < count; ++i)
        list.push_back(paths[i]);
    if (paths)
        sysmem_freeptr(paths);
    for (int16_t folder : list) {
        t_folder_iterator *it = path_openfolder(folder);
        if (!it)
            continue;
        char name[PATH_FILENAME_MAX];
        uint32_t type = 0;
        while (path_foldernextfile(it, &type, name, 0)) {
            // Either sign is enough: the file type from the format table or the suffix.
            if (type != kJson && !json_named(name))
                continue;
            // A file that can't be read is passed over, and the others in the folder still count.
            if (dictionary *d = qor::json_readdictionary_file(name, folder)) {
                defaults_defineall(store, d);
                object_free(d);
            }
        }
        path_closefolder(it);
    }
}

void defaults_dumpclass(object *, symbol *classname, symbol *name_space) {
    if (!classname)
        return;
    // Without a namespace the class is looked up among the boxes.
    if (!name_space || !name_space->name[0])
        name_space = sym("box");
    qorclass *c = class_findbyname(name_space, classname);
    if (!c) {
        error("defaults dump: unknown class %s", classname->name);
        return;
    }
    // The folder list is filled by start-up, so an empty one may only mean that it has not run. If
    // the list is still empty afterwards, there is nowhere to write.
    if (qor::defaults_definition_folders().empty())
        defaults_startup();
    if (qor::defaults_definition_folders().empty()) {
        error("defaults dump: no default-definitions folder");
        return;
    }
    atomarray *entries = atomarray_new(0, nullptr);
    if (!entries)
        return;
    // With this flag the entries go when the array is freed, so the loop keeps no track of the
    // dictionaries it appends.
    atomarray_flags(entries, ATOMARRAY_OWNS_OBJECTS);
    qlong count = 0;
    symbol **names = nullptr;
    if (c->c_attributes)
        hashtab_getkeys(c->c_attributes, &count, &names);
    for (qlong i = 0; i < count; ++i) {
        qlong n = 0;
        atom *value = nullptr;
        // Only attributes with a "defaultname" property are dumped. The buffer is freed on this
        // path too, as the call may have returned one with no atoms in it.
        if (class_attr_attr_getvalueof(c, names[i], sym("defaultname"), &n, &value) != QERR_NONE ||
            n < 1) {
            if (value)
                sysmem_freeptr(value);
            continue;
        }
        dictionary *entry = dictionary_new();
        // The same single or array form as in append_property, so that a one-atom default reads
        // back as a plain value.
        if (n == 1)
            dictionary_appendatom(entry, sym("default"), value);
        else
            dictionary_appendatoms(entry, sym("default"), n, value);
        sysmem_freeptr(value);
        dictionary_appendsym(entry, sym("class"), classname);
        dictionary_appendsym(entry, sym("attr"), names[i]);
        append_property(entry, c, names[i], "label");
        append_property(entry, c, names[i], "style");
        append_property(entry, c, names[i], "enumvals");
        atom a;
        atom_setobj(&a, entry);
        atomarray_appendatom(entries, &a);
    }
    if (names)
        sysmem_freeptr(names);
    // A class with no named defaults leaves no file behind; the array is freed directly because no
    // dictionary holds it yet.
    if (atomarray_getsize(entries) == 0) {
        object_free(entries);
        return;
    }
    dictionary *d = dictionary_new();
    // From here on the dictionary owns the array, and freeing it at the end releases the entries
    // as well.
    dictionary_appendatomarray(d, sym("definitions"), reinterpret_cast<object *>(entries));
    char file[512];
    std::snprintf(file, sizeof file, "%s.qordefines", classname->name);
    // Taking the first folder relies on the check for an empty list above. A failed write is
    // posted and not returned, as the function has no result.
    const qerr err = qor::json_writedictionary_file(d, file, qor::defaults_definition_folders()[0]);
    if (err != QERR_NONE)
        error("error %d writing %s", int(err), file);
    object_free(d);
}

} // extern "C"
