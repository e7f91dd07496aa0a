/*
** projects/packages/package_watcher.cpp
** The package watcher: one file watcher per package root, and the rebuild
** a change in a root sets off, told to the Extras menu and to the package
** manager page.
*/
#include "projects/packages/package_table.h"
#include "projects/projects_entries.h"

#include "core/classes/class_record.h"
#include "windows/menus/jmenu.h"

#include "qor/class.h"
#include "qor/filewatcher.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <mutex>
#include <vector>

namespace qor::packages {
namespace {

struct t_packagewatcher {
    object w_ob;
    std::vector<object *> *w_watchers; // one file watcher per root
};

qorclass *s_class = nullptr;
t_packagewatcher *s_watcher = nullptr;

void packagewatcher_filechanged(t_packagewatcher *, const char *, void *) {
    packages_rebuild(1);
}

void packagewatcher_free(t_packagewatcher *x) {
    if (!x->w_watchers)
        return;
    for (object *w : *x->w_watchers)
        object_free(w);
    delete x->w_watchers;
    x->w_watchers = nullptr;
}

qorclass *watcher_class() {
    static std::once_flag once;
    std::call_once(once, [] {
        s_class = class_new("packagewatcher", nullptr, as_method(packagewatcher_free),
                            sizeof(t_packagewatcher), nullptr, 0);
        if (!s_class)
            return;
        class_addmethod(s_class, as_method(packagewatcher_filechanged), "filechanged", ATOM_CANT, 0);
        class_register(gensym("nobox"), s_class);
    });
    return s_class;
}

void watcher_quit(void *) { watcher_stop(); }

} // namespace

void watcher_start() {
    qorclass *c = watcher_class();
    if (s_watcher || !c)
        return;
    s_watcher = static_cast<t_packagewatcher *>(object_alloc(c));
    if (!s_watcher)
        return;
    s_watcher->w_watchers = new std::vector<object *>;
    for (int16_t root : roots())
        if (object *w = filewatcher_new(&s_watcher->w_ob, root, nullptr)) {
            filewatcher_start(w);
            s_watcher->w_watchers->push_back(w);
        }
    static std::once_flag quit_once;
    std::call_once(quit_once, [] { quittask_install(watcher_quit, nullptr); });
}

// A root made after the watcher started (the installation folder at the
// first install) is watched from then on.
void watcher_add(int16_t root) {
    if (!s_watcher || !root)
        return;
    if (object *w = filewatcher_new(&s_watcher->w_ob, root, nullptr)) {
        filewatcher_start(w);
        s_watcher->w_watchers->push_back(w);
    }
}

void watcher_stop() {
    if (s_watcher)
        object_free(&s_watcher->w_ob);
    s_watcher = nullptr;
}

void notify_manager() {
    symbol *page = gensym("##velmoray_pman##");
    if (page->thing)
        object_method(page->thing, gensym("package_changed"));
}

void reset() {
    watcher_stop();
    reset_table();
    reset_preferences();
}

} // namespace qor::packages

extern "C" void packages_notifymanager() { qor::packages::notify_manager(); }

extern "C" void packages_initpaths() { qor::packages::initpaths(); }

extern "C" void packages_rebuild(qlong notify) {
    packages_path_build();
    extras_update();
    if (notify)
        qor::packages::notify_manager();
}
