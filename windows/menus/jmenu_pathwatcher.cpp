/*
** windows/menus/jmenu_pathwatcher.cpp
** A watcher that lists its command's items again when its folder
** changes. The command is found by name when the change arrives, so a
** command the interface file replaced in the meantime is the one listed.
*/
#include "windows/menus/jmenu_pathwatcher.h"

#include "core/classes/class_record.h"
#include "windows/menus/jmenu.h"
#include "qor/class.h"
#include "qor/filewatcher.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <mutex>

namespace {

struct t_pathwatcher {
    object w_ob;
    symbol *w_command; /* the name of the command it serves */
    int16_t w_path;
    object *w_watcher; /* the file watcher of the folder */
};

qorclass *s_class = nullptr;

void pathwatcher_filechanged(t_pathwatcher *x, const char *, void *) {
    if (x->w_command)
        jmenu_command_invalidate(x->w_command, nullptr, nullptr);
}

void pathwatcher_free(t_pathwatcher *x) {
    if (x->w_watcher)
        object_free(x->w_watcher);
}

qorclass *pathwatcher_class() {
    static std::once_flag once;
    std::call_once(once, [] {
        s_class = class_new("jmenu_pathwatcher", nullptr, qor::as_method(pathwatcher_free),
                            sizeof(t_pathwatcher), nullptr, 0);
        if (!s_class)
            return;
        class_addmethod(s_class, qor::as_method(pathwatcher_filechanged), "filechanged",
                        ATOM_CANT, 0);
        class_register(gensym("nobox"), s_class);
    });
    return s_class;
}

qlong same_path(void *item, void *path) {
    return static_cast<t_pathwatcher *>(item)->w_path == *static_cast<int16_t *>(path);
}

} // namespace

extern "C" {

qerr jcommand_watchpath(t_jcommand *command, int16_t path, qlong) {
    qorclass *c = pathwatcher_class();
    if (!command || !c)
        return QERR_GENERIC;
    auto *x = static_cast<t_pathwatcher *>(object_alloc(c));
    if (!x)
        return QERR_GENERIC;
    x->w_command = command->c_name;
    x->w_path = path;
    x->w_watcher = filewatcher_new(&x->w_ob, path, nullptr);
    if (!x->w_watcher || filewatcher_start(x->w_watcher) != QERR_NONE) {
        object_free(&x->w_ob);
        return QERR_GENERIC;
    }
    jcommand_addpathwatcher(command, &x->w_ob);
    return QERR_NONE;
}

qlong jcommand_iswatchingpath(t_jcommand *command, int16_t path) {
    if (!command || !command->c_pathwatchers)
        return 0;
    void *found = nullptr;
    linklist_findfirst(command->c_pathwatchers, &found, same_path, &path);
    return found ? 1 : 0;
}

void jcommand_addpathwatcher(t_jcommand *command, object *watcher) {
    if (!command || !watcher)
        return;
    if (!command->c_pathwatchers)
        command->c_pathwatchers = linklist_new();
    if (command->c_pathwatchers)
        linklist_append(command->c_pathwatchers, watcher);
    else
        object_free(watcher);
}

} // extern "C"
