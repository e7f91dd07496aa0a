/*
** files/preferences/preference_editors.cpp
** The menu of preference-editor patchers that come with the installation:
** one item per document of its "preference-editors" folder, and opening
** the editor of a chosen item once.
*/
#include "files/preferences/preferences_internal.h"

#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/hashtab.h"
#include "qor/object.h"
#include "qor/onecopy.h"
#include "qor/pathlist.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "runtime/application/interface/interface_hooks.h"

#include <cstring>
#include <string>

namespace qor {
namespace {

struct EditorsMenu {
    bool looked = false; // the folder is looked for once per run
    int16_t folder = 0;  // 0: the installation has none
    hashtab *items = nullptr;
};

EditorsMenu &editors() {
    static EditorsMenu menu;
    return menu;
}

// The audio status window has a command of its own.
qlong leave_out(uint32_t, const char *name, int16_t) {
    return name && std::strstr(name, "Audio Status") ? 1 : 0;
}

} // namespace

void prefeditors_reset() {
    EditorsMenu &m = editors();
    if (m.items)
        object_free(reinterpret_cast<object *>(m.items));
    m = EditorsMenu{};
}

void prefeditors_enumerate(object *menu, object *command) {
    EditorsMenu &m = editors();
    if (!m.looked) {
        m.looked = true;
        if (path_sysnameinpath("preference-editors", &m.folder) != QERR_NONE)
            m.folder = 0;
    }
    if (!m.folder)
        return;
    if (m.items)
        object_free(reinterpret_cast<object *>(m.items));
    m.items = hashtab_new(0);
    auto fill = interface_hooks().jmenu_enumerate_path;
    if (fill && m.items)
        fill(menu, command, m.folder, 2 | 4, leave_out, TYPELIST_DOCUMENTS,
             reinterpret_cast<object *>(m.items));
}

void prefeditors_fromcmd(qlong id) {
    cpost("prefeditors_fromcmd cmd %lx\n", static_cast<unsigned long>(id));
    EditorsMenu &m = editors();
    void *kept = nullptr;
    const std::string key = std::to_string(id);
    if (!m.items || hashtab_lookup(m.items, gensym(key.c_str()), &kept) != QERR_NONE || !kept)
        return;
    auto *file = static_cast<dictionary *>(kept);
    symbol *name = nullptr;
    qlong path = 0;
    if (dictionary_getsym(file, gensym("name"), &name) != QERR_NONE || !name ||
        dictionary_getlong(file, gensym("path"), &path) != QERR_NONE)
        return;
    onecopy_fileload(name->name, static_cast<int16_t>(path));
}

} // namespace qor
