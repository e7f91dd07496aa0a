/*
** windows/menus/jmenu_extras.cpp
** The packages' part of the Extras menu: the patchers of every package's
** "extras" folder in one table, the first folder listed afresh and the
** others appended, and the file behind a chosen item opened; and File >
** New, an untitled patcher in a window of its own.
*/
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_enumerate_path.h"
#include "windows/wind/jwind.h"

#include "files/loading/loading_hooks.h"
#include "patcher/document/patcher_vis.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/prototypes/patcher_templates.h"
#include "patcher/prototypes/prototypes_hooks.h"
#include "runtime/application/interface/interface.h"
#include "runtime/application/interface/interface_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/fileformat.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdlib>
#include <cstring>

namespace {

struct PackagesExtras {
    bool made = false;
    int16_t *folders = nullptr; // from sysmem, freed with it
    qlong count = 0;
    hashtab *items = nullptr;
};

PackagesExtras &packages() {
    static PackagesExtras p;
    return p;
}

// A new list of the packages' "extras" folders into the record.
void make_list(PackagesExtras &p) {
    p.folders = nullptr;
    p.count = 0;
    if (auto list = qor::prototypes_hooks().createsubpathlist)
        p.count = list("extras", 0, &p.folders);
    if (p.count <= 0 || !p.folders)
        p.count = 0;
}

void packages_enumerate(object *menu, object *command) {
    PackagesExtras &p = packages();
    if (!p.made) {
        p.made = true;
        make_list(p);
    }
    if (!p.count || object_classname(menu) != gensym("menu") ||
        object_classname(command) != gensym("command"))
        return;
    if (p.items)
        object_free(p.items);
    p.items = hashtab_new(0);
    for (qlong i = 0; i < p.count && p.items; ++i)
        jmenu_enumerate_path(reinterpret_cast<t_jmenu *>(menu),
                             reinterpret_cast<t_jcommand *>(command), p.folders[i],
                             i == 0 ? 3 : 11, qor::extras_filter, TYPELIST_DOCUMENTS, p.items,
                             nullptr);
}

void packages_fromcmd(qlong id) {
    PackagesExtras &p = packages();
    uint32_t type = 0;
    char name[PATH_FILENAME_MAX];
    int16_t folder = 0;
    if (p.items && jmenu_enumerate_getfile(p.items, id, &type, name, &folder, nullptr) == QERR_NONE)
        qor::extras_openfile(gensym(name), folder);
}

// The lowest id is the first item in menu order.
bool packages_fromname(const char *wanted) {
    PackagesExtras &p = packages();
    qlong count = 0;
    symbol **keys = nullptr;
    if (!p.items || !wanted || hashtab_getkeys(p.items, &count, &keys) != QERR_NONE || !keys)
        return false;
    qlong best = -1;
    char name[PATH_FILENAME_MAX], best_name[PATH_FILENAME_MAX] = "";
    int16_t folder = 0, best_folder = 0;
    for (qlong i = 0; i < count; ++i) {
        const qlong id = std::strtoll(keys[i]->name, nullptr, 10);
        uint32_t type = 0;
        if ((best == -1 || id < best) &&
            jmenu_enumerate_getfile(p.items, id, &type, name, &folder, nullptr) == QERR_NONE &&
            qor::extras_samename(name, wanted)) {
            best = id;
            std::strcpy(best_name, name);
            best_folder = folder;
        }
    }
    sysmem_freeptr(keys);
    if (best == -1)
        return false;
    qor::extras_openfile(gensym(best_name), best_folder);
    return true;
}

void newpatcher() { jmenu_newpatcher(); }

} // namespace

extern "C" {

object *jmenu_newpatcher() {
    jpatcher_initclass();
    object *patcher = templates_loaddefault(gensym("box"));
    // A patcher made without arguments is locked; a new one is for
    // editing. A template's keeps the template's lock.
    const bool plain = !patcher;
    if (plain)
        patcher = static_cast<object *>(
            object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    if (!patcher)
        return nullptr;
    if (!jpatcher_is_patcher(patcher)) {
        object_free(patcher);
        return nullptr;
    }
    object_attr_setsym(patcher, gensym("name"), jwind_nextuntitled());
    if (plain)
        jpatcher_set_locked(patcher, 0);
    jpatcher_vis(patcher);
    if (auto bang = qor::loading_hooks().loadbang_patcher)
        bang(patcher);
    return patcher;
}

void extras_update() {
    PackagesExtras &p = packages();
    int16_t *old = p.folders;
    make_list(p);
    p.made = true;
    if (object *app = gensym("qor")->thing) {
        atom which;
        atom_setsym(&which, gensym("extrapackage"));
        object_method_typed(app, gensym("refreshmenu"), 1, &which, nullptr);
    }
    if (old)
        sysmem_freeptr(old);
}

} // extern "C"

namespace qor {

void jmenu_install_extras_hooks() {
    InterfaceHooks &h = interface_hooks();
    h.newpatcher = newpatcher;
    h.extras_packages_enumerate = packages_enumerate;
    h.extras_packages_fromcmd = packages_fromcmd;
    h.extras_packages_fromname = packages_fromname;
}

} // namespace qor
