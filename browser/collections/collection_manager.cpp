/*
** browser/collections/collection_manager.cpp
** The collection manager: one object for the whole run, registered in
** "nobox" and bound to "##collectionmanager##", so that browser
** categories attach to it and hear "modified" and "delete" with the name
** of a user collection whose file was written or deleted. Registering the
** three classes makes it.
*/
#include "browser/collections/collection_internal.h"
#include "browser/collections/collections.h"

#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include "core/classes/class_record.h"

#include <mutex>

namespace qor::collections {
namespace {

struct t_collectionmanager {
    object ob;
};

qorclass *s_class = nullptr;
object *s_manager = nullptr;

void *manager_alloc() { return s_class ? object_alloc(s_class) : nullptr; }

} // namespace

void register_manager_class() {
    qorclass *c = class_new("collectionmanager", as_method(manager_alloc), nullptr,
                            sizeof(t_collectionmanager), nullptr, 0);
    if (!c)
        return;
    class_register(gensym("nobox"), c);
    s_class = c;
    auto *manager = static_cast<object *>(manager_alloc());
    if (!manager)
        return;
    // Lives for the run: the registration keeps it reachable by name.
    s_manager = static_cast<object *>(object_register(gensym("nobox"), symbol_unique(), manager));
    if (!s_manager)
        s_manager = manager;
    gensym("##collectionmanager##")->thing = s_manager;
}

} // namespace qor::collections

extern "C" {

void collection_initclass(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        qor::collections::register_collection_class();
        qor::collections::register_collectionlist_class();
        qor::collections::register_manager_class();
    });
}

object *collection_manager(void) {
    collection_initclass();
    return qor::collections::s_manager;
}

void collection_manager_notify(symbol *message, symbol *name) {
    if (object *manager = collection_manager())
        object_notify(manager, message, name);
}

} // extern "C"
