/*
** runtime/application/interface/interface_extras.cpp
** The program's own part of the Extras menu: the patchers of its "extras"
** folder as items, and opening the one behind a chosen item or a name.
** The folder is the interface language's own when it brings one;
** otherwise the installation's, and only while the interface is English.
*/
#include "runtime/application/interface/interface.h"
#include "runtime/application/interface/interface_hooks.h"
#include "runtime/application/application_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/hashtab.h"
#include "qor/object.h"
#include "qor/onecopy.h"
#include "qor/patcher.h"
#include "qor/pathlist.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using qor::ApplicationObject;

struct ExtrasMenu {
    bool looked = false; // the folder is found once, on first listing
    int16_t folder = 0;  // 0: this part of the menu stays empty
    hashtab *items = nullptr; // item id text to {"name", "path"}
};

ExtrasMenu &extras() {
    static ExtrasMenu menu;
    return menu;
}

bool english(object *x) {
    symbol *language = x ? object_attr_getsym(x, gensym("translation")) : nullptr;
    return language && std::strstr(language->name, "(en)");
}

int16_t find_folder(object *x) {
    if (auto translated = qor::interface_hooks().translation_extraspath)
        if (const int16_t folder = translated())
            return folder;
    if (!english(x))
        return 0;
    int16_t folder = 0;
    if (path_sysnameinpath("extras", &folder) == QERR_NONE && folder)
        return folder;
    if (nameinpath("extras", &folder) == QERR_NONE && folder)
        return folder;
    return 0;
}

bool file_of(void *kept, symbol **name, qlong *path) {
    auto *file = static_cast<dictionary *>(kept);
    return file && dictionary_getsym(file, gensym("name"), name) == QERR_NONE && *name &&
           dictionary_getlong(file, gensym("path"), path) == QERR_NONE;
}

} // namespace

namespace qor {

bool extras_samename(const char *file, const char *wanted) {
    if (!std::strcmp(file, wanted))
        return true;
    const char *dot = std::strrchr(file, '.');
    return dot && std::strlen(wanted) == size_t(dot - file) &&
           !std::strncmp(file, wanted, size_t(dot - file));
}

// Only patchers are extras.
qlong extras_filter(uint32_t, const char *name, int16_t) {
    return name && std::strstr(name, ".qorpat") ? 0 : 1;
}

void extras_openfile(symbol *name, qlong path) {
    object *opened = onecopy_fileload(name->name, static_cast<int16_t>(path));
    if (!opened || object_classname(opened) != gensym("jpatcher"))
        return;
    // An extra is a tool of the program, not one of the user's windows.
    if (object *view = jpatcher_get_firstview(opened))
        object_attr_setlong(view, gensym("listwindow"), 0);
}

void extras_reset() {
    ExtrasMenu &m = extras();
    if (m.items)
        object_free(m.items);
    m = ExtrasMenu{};
}

void extras_enumerate(ApplicationObject *, object *menu, object *command) {
    extras_initdefault();
    ExtrasMenu &m = extras();
    auto fill = interface_hooks().jmenu_enumerate_path;
    if (!m.folder || !fill)
        return;
    if (m.items)
        object_free(m.items);
    m.items = hashtab_new(0);
    if (m.items)
        fill(menu, command, m.folder, 1 | 2, extras_filter, TYPELIST_DOCUMENTS,
             reinterpret_cast<object *>(m.items));
}

// A chosen item: its id comes second.
qerr extras_fromcmd(ApplicationObject *x, symbol *s, qlong argc, atom *argv, atom *rv) {
    if (rv)
        atom_setlong(rv, 0);
    if (argc < 2 || !argv || atom_gettype(argv + 1) != ATOM_LONG) {
        object_error(x, "%s: expects an item id", s ? s->name : "extra");
        return QERR_NONE;
    }
    ExtrasMenu &m = extras();
    if (!m.items)
        return QERR_NONE;
    const std::string key = std::to_string(atom_getlong(argv + 1));
    void *kept = nullptr;
    symbol *name = nullptr;
    qlong path = 0;
    if (hashtab_lookup(m.items, gensym(key.c_str()), &kept) == QERR_NONE &&
        file_of(kept, &name, &path))
        extras_openfile(name, path);
    return QERR_NONE;
}

void extras_fromname(ApplicationObject *x, symbol *s, qlong argc, atom *argv) {
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM) {
        object_error(x, "%s: expects a name", s ? s->name : "extrabyname");
        return;
    }
    ExtrasMenu &m = extras();
    const char *wanted = atom_getsym(argv)->name;
    // The program's own extras first, then the packages'.
    auto packages = interface_hooks().extras_packages_fromname;
    if (!m.items) {
        if (packages)
            packages(wanted);
        return;
    }
    qlong count = 0;
    symbol **keys = nullptr;
    if (hashtab_getkeys(m.items, &count, &keys) != QERR_NONE)
        return;
    // The table is keyed by item id; the first item in menu order wins.
    symbol *found = nullptr;
    qlong found_id = 0, found_path = 0;
    for (qlong i = 0; i < count; ++i) {
        void *kept = nullptr;
        symbol *name = nullptr;
        qlong path = 0;
        const qlong id = std::strtol(keys[i]->name, nullptr, 10);
        if (hashtab_lookup(m.items, keys[i], &kept) == QERR_NONE && file_of(kept, &name, &path) &&
            extras_samename(name->name, wanted) && (!found || id < found_id)) {
            found = name;
            found_id = id;
            found_path = path;
        }
    }
    sysmem_freeptr(keys);
    if (found)
        extras_openfile(found, found_path);
    else if (packages)
        packages(wanted);
}

} // namespace qor

extern "C" {

void extras_initdefault(void) {
    ExtrasMenu &m = extras();
    if (m.looked)
        return;
    m.looked = true;
    m.folder = find_folder(gensym("qor")->thing);
}

} // extern "C"
