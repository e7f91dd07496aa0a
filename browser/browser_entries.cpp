/*
** browser/browser_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "browser/browser_entries.h"
#include "browser/history/history_classes.h"
#include "browser/history/objectcollection.h"
#include "browser/qordb.h"
#include "browser/history/userhistory.h"

#include "boxes/base/boxes_hooks.h"
#include "patcher/controller/controller_hooks.h"

#include "core/hooks/install.h"
#include "qor/hashtab.h"
#include "qor/sysmem.h"
#include "files/paths/paths_hooks.h"
#include "runtime/startup/startup_hooks.h"

#include <iterator>

namespace {

hashtab *userhistory_stamps(symbol *historyclass, const char *text) {
    qlong count = 0;
    historyentry *entries = nullptr;
    userhistory_search(historyclass, text, &count, &entries);
    if (!entries)
        return nullptr;
    hashtab *stamps = count > 0 ? hashtab_new(0) : nullptr;
    for (qlong i = 0; stamps && i < count; i++)
        hashtab_storelong(stamps, entries[i].text, entries[i].date);
    sysmem_freeptr(entries);
    return stamps;
}

} // namespace

// Least forms until the code they stand for is built; the database's step
// sets up the history classes meanwhile.
void db_init() { history_initclasses(); }
void snippet_init() {}
void unibrowser_communicator_shutdown() {}

namespace {

constexpr qor::StartupEntry browser_steps[] = {
    {"db_init", db_init},
    {"snippet_init", snippet_init},
    {"unibrowser_communicator_shutdown", unibrowser_communicator_shutdown},
    {"userhistory_save", userhistory_save},
};

void browser_install_hooks() {
    qor::startup_entries_add(browser_steps, std::size(browser_steps));
    qor::paths_hooks().pathname_conform = qordb_pathname_conform;
    qor::BoxesHooks &boxes = qor::boxes_hooks();
    boxes.object_typed = [](symbol *classname) { qordb_object_typed(nullptr, classname); };
    boxes.userhistory_add = userhistory_add;
    boxes.object_tag = qordb_tag;
    boxes.objectcollection_addtext = objectcollection_addtext;
    boxes.qordb_search = qordb_search;
    boxes.qordb_search_or = qordb_search_or;
    boxes.userhistory_stamps = userhistory_stamps;
    qor::controller_hooks().objectcollection_addobject = objectcollection_addobject;
}

} // namespace

QOR_INSTALL_HOOKS(browser_install_hooks);
