/*
** projects/project/project_document.cpp
** The project document: "serialize" builds it in the writer's key order,
** "deserialize" applies one in seven steps, and a project opened from a
** file writes the file back after a change, coalesced into one deferred
** whole-file write.
**
** Format ({"name", "version", "creationdate", "modificationdate",
** "viewrect", "autoorganize", "hideprojectwindow", "showdependencies",
** "autolocalize", "browsertext"?, "contents", "layout", "searchpath",
** "detailsvisible", "qdevtype", "readonly", "devpathtype", "devpath",
** "sortmode", "viewmode"}):
**   contents: {category: {item name: {"kind", "local"?, "toplevel"?,
**              "singleton"?: {"bootpath"?, "projectrelativepath"?}}}}
**   searchpath: {"0": {"bootpath"?, "projectrelativepath"?, "label",
**                "recursive", "enabled", "includeincollective"}, ...}
** A value of the wrong type is ignored as if its key were absent; the
** reader takes nothing past what a value holds.
*/
#include "projects/project/project_internal.h"

#include "files/handles/sysfile_atomic.h"
#include "files/json/json_file.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/qelem.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"

#include <cstring>
#include <string>

namespace qor::project {
namespace {

constexpr uint32_t kProjectType = FOURCC('q', 'P', 'r', 'j');

symbol *sym(const char *s) { return gensym(s); }

// ---- reading values of one type only ----

bool read_long(dictionary *d, const char *key, qlong *out) {
    // *out is written only on success. Callers rely on this by loading their default first and
    // ignoring the result.
    atom a;
    if (dictionary_getatom(d, sym(key), &a) != QERR_NONE)
        return false;
    if (atom_gettype(&a) != ATOM_LONG && atom_gettype(&a) != ATOM_FLOAT)
        return false;
    *out = atom_getlong(&a);
    return true;
}

void read_flag(dictionary *d, const char *key, char *out) {
    // Any nonzero number becomes 1, so a stored 5 sets the flag to 1. A missing or mistyped key
    // leaves the flag as it was.
    qlong v = 0;
    if (read_long(d, key, &v))
        *out = v ? 1 : 0;
}

bool read_symbol(dictionary *d, const char *key, symbol **out) {
    // Arrays and dictionaries are refused before any value is fetched. After that a string is
    // tried first, then a symbol atom. An empty string counts as success, so a caller that needs
    // text must test for it.
    if (dictionary_entryisatomarray(d, sym(key)) || dictionary_entryisdictionary(d, sym(key)))
        return false;
    const char *text = nullptr;
    if (dictionary_entryisstring(d, sym(key)) &&
        dictionary_getstring(d, sym(key), &text) == QERR_NONE && text) {
        *out = gensym(text);
        return true;
    }
    atom a;
    if (dictionary_getatom(d, sym(key), &a) != QERR_NONE || atom_gettype(&a) != ATOM_SYM)
        return false;
    *out = atom_getsym(&a);
    return true;
}

dictionary *read_dictionary(dictionary *d, const char *key) {
    // Null stands for both an absent key and a value of another type, so callers need one test
    // only. They use the result in place and do not free it.
    if (!dictionary_entryisdictionary(d, sym(key)))
        return nullptr;
    object *o = nullptr;
    if (dictionary_getdictionary(d, sym(key), &o) != QERR_NONE)
        return nullptr;
    return reinterpret_cast<dictionary *>(o);
}

// ---- portable and relative folder names ----

// The folder's portable name ("bootpath") and, under the writer's
// conditions, its name relative to the project folder.
void append_folder(ProjectRecord *x, dictionary *into, int16_t folder) {
    char full[PATH_CHARS_MAX];
    if (path_topathname(folder, "", full) != QERR_NONE)
        return;
    char portable[PATH_CHARS_MAX] = "";
    // When no portable name can be made, the buffer is blanked so that the prefix test below
    // compares an empty string and not leftover text.
    if (path_nameconform(full, portable, PATH_STYLE_PROGRAM, PATH_TYPE_INDEX) == QERR_NONE &&
        portable[0])
        dictionary_appendstring(into, sym("bootpath"), portable);
    else
        portable[0] = 0;
    // A relative name needs a project folder to start from. Folders whose portable name begins
    // with "Q52:/", in either case of the letter, are stored by "bootpath" alone.
    if (!has_path(x) || std::strncmp(portable, "Q52:/", 5) == 0 ||
        std::strncmp(portable, "q52:/", 5) == 0)
        return;
    char relative[PATH_CHARS_MAX];
    if (path_torelativepath(x->folder, full, relative) == QERR_NONE && relative[0])
        dictionary_appendstring(into, sym("projectrelativepath"), relative);
}

int16_t folder_of_fullname(const char *text) {
    int16_t id = 0;
    char file[PATH_FILENAME_MAX] = "";
    // The text must name a folder completely. If a file part is left over, the result is 0, which
    // stands for "no folder" throughout this code.
    if (!text || !text[0] || path_frompathname(text, &id, file) != QERR_NONE || file[0])
        return 0;
    return id;
}

// ---- writing ----

void write_contents(ProjectRecord *x, dictionary *doc, bool deviceexport) {
    dictionary *contents = dictionary_new();
    if (!contents)
        return;
    const auto &table = categories();
    // Bounded by both the constant and the table's size, since c indexes the item order and the
    // category table alike.
    for (int c = 0; c < kCategoryCount && size_t(c) < table.size(); c++) {
        const auto &order = x->items->order[c];
        if (order.empty())
            continue;
        dictionary *category = dictionary_new();
        if (!category)
            continue;
        for (DataSpec *d : order) {
            // Implicit items and the project's own item are not stored. A device export also
            // leaves out toplevel items.
            if (!d->explicit_ || is_own_item(x, d) || (deviceexport && d->toplevel))
                continue;
            dictionary *item = dictionary_new();
            if (!item)
                continue;
            dictionary_appendsym(item, sym("kind"), d->kind);
            // The two flags are written only when set; read_item starts both at 0, so a missing
            // key reads back as off.
            if (d->local)
                dictionary_appendlong(item, sym("local"), 1);
            if (d->toplevel)
                dictionary_appendlong(item, sym("toplevel"), 1);
            // Only an item tied to a particular folder gets a "singleton". The device folder
            // marker is not a place that could be named in the file.
            if (d->folder && d->folder != kDeviceFolder) {
                dictionary *singleton = dictionary_new();
                if (singleton) {
                    append_folder(x, singleton, d->folder);
                    dictionary_appenddictionary(item, sym("singleton"),
                                                reinterpret_cast<object *>(singleton));
                }
            }
            // Each dictionary is filled first and then attached to its parent, which owns it from
            // there on; freeing the document frees the whole tree.
            dictionary_appenddictionary(category, d->name, reinterpret_cast<object *>(item));
        }
        dictionary_appenddictionary(contents, table[size_t(c)].name,
                                    reinterpret_cast<object *>(category));
    }
    dictionary_appenddictionary(doc, sym("contents"), reinterpret_cast<object *>(contents));
}

void write_searchpath(ProjectRecord *x, dictionary *doc) {
    dictionary *searchpath = dictionary_new();
    if (!searchpath)
        return;
    int n = 0;
    for (SearchSlot *s : *x->slots) {
        if (s->self || s->path == sym("<none>"))
            continue;
        dictionary *entry = dictionary_new();
        if (!entry)
            continue;
        // A slot without a folder is still written, with its label and flags but no path keys.
        if (s->folder)
            append_folder(x, entry, s->folder);
        dictionary_appendsym(entry, sym("label"), s->label ? s->label : sym(""));
        dictionary_appendlong(entry, sym("recursive"), s->recursive ? 1 : 0);
        dictionary_appendlong(entry, sym("enabled"), s->enabled ? 1 : 0);
        dictionary_appendlong(entry, sym("includeincollective"), s->includeincollective ? 1 : 0);
        char key[16];
        std::snprintf(key, sizeof key, "%d", n++);
        dictionary_appenddictionary(searchpath, sym(key), reinterpret_cast<object *>(entry));
    }
    dictionary_appenddictionary(doc, sym("searchpath"), reinterpret_cast<object *>(searchpath));
}

// ---- reading ----

void read_slot(ProjectRecord *x, dictionary *entry) {
    // The folder may come back null and is passed on as it is, together with the entry. Flags
    // start at 0, so an entry without "enabled" is added as disabled.
    symbol *folder = slot_entry_folder(x, entry);
    symbol *label = sym("");
    read_symbol(entry, "label", &label);
    char recursive = 0, enabled = 0, include = 0;
    read_flag(entry, "recursive", &recursive);
    read_flag(entry, "enabled", &enabled);
    read_flag(entry, "includeincollective", &include);
    searchpath_doadd(x, folder, recursive, -1, enabled, include, label, entry);
}

void open_later(ProjectRecord *x, symbol *, short argc, atom *argv) {
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    // The item is looked up again by name because the call runs later, when the record that asked
    // for it may have been replaced or freed. An item that is already open is left alone.
    DataSpec *d = item_find_anycase(x, atom_getsym(argv)->name);
    if (d && !d->patcher)
        project_open_dataspec_vis(x, d, true);
}

void read_item(ProjectRecord *x, int category, symbol *key, dictionary *item) {
    // Names are normalized before the validity test and the lookup, so differently composed
    // spellings of one name meet the same item.
    symbol *name = nfc(key);
    if (!item_name_valid(name->name)) {
        object_error(&x->ob, "project %s: invalid item name %s", x->name->name, name->name);
        return;
    }
    char local = 0, toplevel = 0;
    symbol *kind = nullptr;
    int16_t folder = 0;
    // item is null when the stored value is not a dictionary. The name is then still added, with
    // no kind, no folder and both flags off.
    if (item) {
        read_flag(item, "local", &local);
        read_flag(item, "toplevel", &toplevel);
        symbol *k = nullptr;
        if (read_symbol(item, "kind", &k) && k && k->name[0])
            kind = k;
        // The portable name is tried first, and the relative one only if it gives no folder.
        // slot_entry_folder below uses the opposite order.
        if (dictionary *singleton = read_dictionary(item, "singleton")) {
            symbol *boot = nullptr;
            if (read_symbol(singleton, "bootpath", &boot))
                folder = folder_of_fullname(boot->name);
            symbol *relative = nullptr;
            if (!folder && has_path(x) && read_symbol(singleton, "projectrelativepath", &relative)) {
                char file[PATH_FILENAME_MAX];
                int16_t found = 0;
                if (path_fromrelativepath(x->folder, relative->name, file, &found, 0) ==
                        QERR_NONE &&
                    !file[0])
                    folder = found;
            }
        }
    }
    if (DataSpec *existing = item_find_anycase(x, name->name)) {
        // A name that is already present and found keeps its record, kind and folder, and only
        // takes over the stored flags. Returning here also means it is not queued for opening.
        if (!existing->missing) {
            existing->explicit_ = 1;
            existing->local = local;
            existing->toplevel = toplevel;
            return;
        }
        // A missing record is replaced by a fresh one built from the stored values. It must leave
        // the item lists before it is freed, or they would keep a dangling pointer.
        item_unlink(x, existing);
        project_free_dataspec(x, existing);
    }
    (void)category;
    DataSpec *d = project_create_dataspec(x, name, kind, 1, local, toplevel, folder);
    if (!d)
        return;
    // On success the project holds d. On failure nobody else does, so it is released here.
    if (!project_add_dataspec(x, d)) {
        object_error(nullptr, "project: error adding dataspec for %s (invalid data type)",
                     name->name);
        dataspec_release(d);
        return;
    }
    const bool patcher = d->kind == sym("patcher") || d->kind == sym("helpfile");
    // Opening is queued, not done at once, so it happens after the reading has returned. The name
    // travels in the atom and the item is found again in open_later.
    if (d->toplevel && patcher && !x->noopen) {
        atom a;
        atom_setsym(&a, d->name);
        defer_low(x, reinterpret_cast<deferfn>(open_later), nullptr, 1, &a);
    }
}

void read_contents(ProjectRecord *x, dictionary *contents) {
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(contents, &count, &keys) != QERR_NONE)
        return;
    for (qlong i = 0; i < count; i++) {
        // The folded name serves only to recognize the category; the dictionary below is fetched
        // by the key as it was stored. An unknown category brings a warning, yet its items are
        // still read.
        const std::string lowered = fold(keys[i]->name);
        const int category = category_named(lowered.c_str());
        if (category < 0)
            object_warn(&x->ob, "invalid category %s in project %s", keys[i]->name,
                        x->name->name);
        dictionary *items = read_dictionary(contents, keys[i]->name);
        if (!items)
            continue;
        qlong n = 0;
        symbol **names = nullptr;
        if (dictionary_getkeys_ordered(items, &n, &names) != QERR_NONE)
            continue;
        for (qlong k = 0; k < n; k++)
            read_item(x, category, names[k], read_dictionary(items, names[k]->name));
        // Each key list is freed with the count it came with, the inner one before the loop moves
        // to the next category.
        dictionary_freekeys(items, n, names);
    }
    dictionary_freekeys(contents, count, keys);
}

bool frozen_device(ProjectRecord *x) {
    // The owner is tested before it is asked for its collective, so a device project without an
    // owner simply counts as not frozen.
    return is_device(x) && x->owner && jpatcher_get_collective(x->owner);
}

void write_now(ProjectRecord *x, symbol *, short, atom *) {
    // Cleared before the write, so a change made while the file is being written can queue another
    // one.
    x->writepending = 0;
    write_file(x);
}

} // namespace

symbol *slot_entry_folder(ProjectRecord *x, dictionary *entry) {
    symbol *relative = nullptr;
    // The relative name comes first, so a project moved together with its folders finds the ones
    // beside it and not those at the old place. This result is a full path name, while the
    // fallback below returns the stored text unchanged.
    if (has_path(x) && read_symbol(entry, "projectrelativepath", &relative)) {
        char file[PATH_FILENAME_MAX];
        int16_t folder = 0;
        char full[PATH_CHARS_MAX];
        if (path_fromrelativepath(x->folder, relative->name, file, &folder, 0) == QERR_NONE &&
            !file[0] && path_topathname(folder, "", full) == QERR_NONE)
            return gensym(full);
    }
    symbol *named = nullptr;
    // "bootpath" is consulted only when the entry has no readable "path". The name must lead to an
    // existing folder, otherwise the slot gets null.
    if ((read_symbol(entry, "path", &named) || read_symbol(entry, "bootpath", &named)) &&
        folder_of_fullname(named->name))
        return named;
    return nullptr;
}

void read_searchpath_and_contents(ProjectRecord *x, dictionary *d) {
    // The old slots go first, so the stored list replaces them and does not add to them. Without a
    // "searchpath" key only the project's own slot remains.
    slots_free(x);
    if (dictionary *searchpath = read_dictionary(d, "searchpath")) {
        qlong n = 0;
        symbol **keys = nullptr;
        if (dictionary_getkeys_ordered(searchpath, &n, &keys) == QERR_NONE) {
            for (qlong i = 0; i < n; i++)
                if (dictionary *entry = read_dictionary(searchpath, keys[i]->name))
                    read_slot(x, entry);
            dictionary_freekeys(searchpath, n, keys);
        }
    }
    // The order matters: the own slot is added and the cache rebuilt before the contents are read,
    // so every item is created with the complete search path in place.
    searchpath_addself(x);
    pathcache_rebuild(x);
    if (dictionary *contents = read_dictionary(d, "contents"))
        read_contents(x, contents);
}

dictionary *serialize(ProjectRecord *x, bool deviceexport) {
    // The caller owns the result and frees it, as write_file does. Null means the document could
    // not be allocated. The order of the calls below is the order of the keys in the file.
    dictionary *doc = dictionary_new();
    if (!doc)
        return nullptr;
    // A device project stores no name, since deserialize takes it from the owner.
    if (!is_device(x))
        dictionary_appendsym(doc, sym("name"), x->name);
    dictionary_appendlong(doc, sym("version"), 1);
    dictionary_appendlong(doc, sym("creationdate"), qlong(x->creationdate));
    dictionary_appendlong(doc, sym("modificationdate"), qlong(x->modificationdate));
    atom rect[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(rect + i, x->rect[i]);
    dictionary_appendatoms(doc, sym("viewrect"), 4, rect);
    dictionary_appendlong(doc, sym("autoorganize"), x->autoorganize);
    dictionary_appendlong(doc, sym("hideprojectwindow"), x->hideprojectwindow);
    dictionary_appendlong(doc, sym("showdependencies"), x->showdependencies);
    dictionary_appendlong(doc, sym("autolocalize"), x->autolocalize);
    if (x->browsertext && x->browsertext->name[0])
        dictionary_appendsym(doc, sym("browsertext"), x->browsertext);
    write_contents(x, doc, deviceexport);
    // Written as an empty dictionary; deserialize does not read it.
    dictionary_appenddictionary(doc, sym("layout"), reinterpret_cast<object *>(dictionary_new()));
    write_searchpath(x, doc);
    dictionary_appendlong(doc, sym("detailsvisible"), x->detailsvisible);
    dictionary_appendlong(doc, sym("qdevtype"), qlong(x->devtype));
    dictionary_appendlong(doc, sym("readonly"), x->readonly);
    dictionary_appendlong(doc, sym("devpathtype"), x->devpathtype);
    dictionary_appendsym(doc, sym("devpath"), x->devpath ? x->devpath : sym("."));
    dictionary_appendlong(doc, sym("sortmode"), x->sortmode);
    dictionary_appendlong(doc, sym("viewmode"), x->viewmode);
    return doc;
}

void deserialize(ProjectRecord *x, dictionary *d) {
    if (!d)
        return;
    // While loading is set, changed() returns at once, so applying a document does not cause it to
    // be written back. The former value is kept in case a load was already under way.
    const char saved_loading = x->loading;
    x->loading = 1;
    // 1. The name.
    if (is_device(x) || (x->owner && x->folder == kDeviceFolder)) {
        symbol *device = nullptr;
        if (x->owner &&
            object_obex_lookupsym(x->owner, sym("##devicename##"), &device) == QERR_NONE && device &&
            device->name[0])
            x->name = nfc(device);
        else
            object_warn(&x->ob, "missing device name");
    } else {
        // The stored name is only compared, never adopted: the project keeps the name it already
        // has, and a difference brings a warning.
        symbol *stored = nullptr;
        if (read_symbol(d, "name", &stored)) {
            stored = nfc(stored);
            if (x->name && stored != x->name)
                object_warn(&x->ob, "project '%s' has been renamed to '%s'", stored->name,
                            x->name->name);
        }
    }
    if (!x->name || !x->name->name[0])
        object_warn(nullptr, "project has invalid name (project_deserialize()): what went wrong?");
    // 2. The plain values.
    qlong version = 0;
    // A newer version only warns, and reading goes on with the keys known here.
    if (read_long(d, "version", &version) && version > 1) {
        symbol *stored = nullptr;
        const char *name = read_symbol(d, "name", &stored) ? stored->name : x->name->name;
        object_warn(&x->ob, "project %s created with a newer version of Qor", name);
    }
    qlong date = 0;
    if (read_long(d, "creationdate", &date))
        x->creationdate = uint64_t(date);
    if (read_long(d, "modificationdate", &date))
        x->modificationdate = uint64_t(date);
    qlong count = 0;
    atom *rect = nullptr;
    if (dictionary_entryisatomarray(d, sym("viewrect")) &&
        dictionary_getatoms(d, sym("viewrect"), &count, &rect) == QERR_NONE && count == 4) {
        // All four values are checked before the first is stored, so a list with one wrong entry
        // leaves the whole rectangle as it was.
        bool numbers = true;
        for (int i = 0; i < 4; i++)
            numbers = numbers && (atom_gettype(rect + i) == ATOM_LONG ||
                                  atom_gettype(rect + i) == ATOM_FLOAT);
        if (numbers)
            for (int i = 0; i < 4; i++)
                x->rect[i] = atom_getfloat(rect + i);
    }
    // For these flags a missing key keeps the present value, whereas "browsertext" falls back to
    // an empty symbol.
    read_flag(d, "preferlocal", &x->preferlocal);
    read_flag(d, "hideprojectwindow", &x->hideprojectwindow);
    read_flag(d, "showdependencies", &x->showdependencies);
    read_flag(d, "autolocalize", &x->autolocalize);
    read_flag(d, "detailsvisible", &x->detailsvisible);
    symbol *text = nullptr;
    x->browsertext = read_symbol(d, "browsertext", &text) ? text : sym("");
    qlong kind = 0;
    // A type that is already set wins over the stored one.
    if (x->devtype == 0 && read_long(d, "qdevtype", &kind))
        x->devtype = uint32_t(kind);
    // The default is 1, so a document without this key makes the project read-only.
    qlong readonly = 1;
    read_long(d, "readonly", &readonly);
    x->readonly = readonly ? 1 : 0;
    qlong devpathtype = 0;
    read_long(d, "devpathtype", &devpathtype);
    set_devpathtype(x, devpathtype);
    symbol *devpath = sym(".");
    read_symbol(d, "devpath", &devpath);
    set_devpath(x, devpath, false);
    // 3. The folder, then organising.
    x->folder = projectfolder(x) ? projectfolder(x) : x->folder;
    // The folder has just been settled from the device path values, and it must be before step 4,
    // because relative names there are resolved against x->folder.
    qlong organize = 0;
    if (read_long(d, "autoorganize", &organize)) {
        x->autoorganize = organize ? 1 : 0;
        x->savedautoorganize = x->autoorganize;
    }
    // 4. The search path; 5. the items.
    read_searchpath_and_contents(x, d);
    // 6. The view's order.
    qlong mode = 0;
    // The sort mode is stored as read, while the view mode is reduced to 0 or 1.
    if (read_long(d, "sortmode", &mode))
        x->sortmode = mode;
    if (read_long(d, "viewmode", &mode))
        x->viewmode = mode ? 1 : 0;
    // 7. A frozen device's files live in its collective: nothing to sort.
    if (!frozen_device(x))
        project_organize_setup(x, true);
    // Restored only after organizing, so changes made by that step do not queue a write either.
    x->loading = saved_loading;
}

qerr write_file(ProjectRecord *x) {
    // A project that does not write its file, or has no folder or name yet, gets an error code
    // without a message, as nothing was attempted.
    if (!x->writesfile || !has_path(x) || !x->name)
        return QERR_GENERIC;
    dictionary *doc = serialize(x, false);
    if (!doc)
        return QERR_OUTOFMEM;
    handle text = json_dictionarytext(doc);
    // The text is a separate handle, so the document can go as soon as it exists, whether or not
    // the conversion worked.
    object_free(doc);
    if (!text)
        return QERR_OUTOFMEM;
    // A project named "demo" is written as "demo.qorproj" in its own folder.
    const std::string file = std::string(x->name->name) + ".qorproj";
    const qerr err =
        sysfile_writetext_atomic(file.c_str(), x->folder, kProjectType, text, SYSFILE_TEXT_NATIVE);
    // Freed before the result is looked at, so a failed write does not leak the text. The error is
    // both posted and returned, since write_now ignores the return value.
    sysmem_freehandle(text);
    if (err != QERR_NONE)
        object_error(&x->ob, "error %d writing %s", int(err), file.c_str());
    return err;
}

void changed(ProjectRecord *x) {
    // Only the first change queues a write. Ten changes in a row set the flag once and give one
    // write, which stores the state at the time it runs, not at the time of the first change.
    if (x->loading || x->freeing || !x->writesfile || x->writepending)
        return;
    x->writepending = 1;
    defer_low(x, reinterpret_cast<deferfn>(write_now), nullptr, 0, nullptr);
}

} // namespace qor::project
