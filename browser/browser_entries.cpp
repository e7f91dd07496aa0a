/*
** browser/browser_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "browser/browser_entries.h"
#include "browser/objectcollection.h"
#include "browser/qordb.h"
#include "browser/userhistory.h"

#include "boxes/base/boxes_hooks.h"

#include "core/hooks/install.h"
#include "files/paths/paths_hooks.h"
#include "runtime/startup/startup_hooks.h"

#include <iterator>

// Least forms until the code they stand for is built.
void db_init() {}
void snippet_init() {}
void unibrowser_communicator_shutdown() {}
void userhistory_save() {}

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
}

} // namespace

QOR_INSTALL_HOOKS(browser_install_hooks);
