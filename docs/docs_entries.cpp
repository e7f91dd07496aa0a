/*
** docs/docs_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "docs/docs_entries.h"

#include "core/classes/classes_hooks.h"
#include "core/hooks/install.h"
#include "core/objects/obex_hooks.h"
#include "docs/class_info.h"
#include "runtime/startup/startup_hooks.h"

// Least forms until the code they stand for is built.
uint8_t g_clue_startupwind = 0;
void object_refpage_init() {}
void *object_refpage_free() { return nullptr; }

namespace {

bool clue_startupwind() { return g_clue_startupwind != 0; }

void docs_install_hooks() {
    qor::startup_hooks().clue_startupwind = clue_startupwind;
    qor::ObexHooks &obex = qor::obex_hooks();
    obex.object_refpage_init = object_refpage_init;
    obex.object_refpage_free = object_refpage_free;
    qor::classes_hooks().gather_class_info = class_getclassinfo_private;
}

} // namespace

QOR_INSTALL_HOOKS(docs_install_hooks);
