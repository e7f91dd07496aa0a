/*
** files/preferences/preference_editors.cpp
** The menu of preference-editor patchers that come with the installation:
** one item per document of its "preference-editors" folder, and opening
** the editor of a chosen item once.
*/
#include "files/preferences/preferences_internal.h"

#include "files/loading/folder_menu.h"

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

FolderMenu &editors() {
    static FolderMenu menu;
    return menu;
}

// The audio status window has a command of its own.
qlong leave_out(uint32_t, const char *name, int16_t) {
    return name && std::strstr(name, "Audio Status") ? 1 : 0;
}

} // namespace

void prefeditors_reset() {
    folder_menu_reset(editors());
}

void prefeditors_enumerate(object *menu, object *command) {
    FolderMenu &m = editors();
    if (!m.looked) {
        m.looked = true;
        if (path_sysnameinpath("preference-editors", &m.folder) != QERR_NONE)
            m.folder = 0;
    }
    folder_menu_fill(m, menu, command, 2 | 4, leave_out);
}

void prefeditors_fromcmd(qlong id) {
    cpost("prefeditors_fromcmd cmd %lx\n", static_cast<unsigned long>(id));
    symbol *name = nullptr;
    int16_t path = 0;
    if (folder_menu_file(editors(), id, &name, &path))
        onecopy_fileload(name->name, path);
}

} // namespace qor
