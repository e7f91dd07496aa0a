/*
** core/objects/obex_boot.cpp
** Boot and shut-down of the object system. The boot makes the container
** classes before the class registry (itself a hash table), registers them,
** makes the registry's own tables, and then lets every class family set
** itself up in a fixed order, since later families make objects of earlier
** ones.
*/
#include "core/classes/class_registry.h"
#include "core/containers/container_classes.h"
#include "core/objects/obex_hooks.h"
#include "core/objects/obex_record.h"
#include "core/objects/obex_services.h"
#include "core/objects/object_internal.h"
#include "qor/attr.h"
#include "qor/obex.h"
#include "qor/post.h"
#include "qor/quickmap.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <atomic>

namespace {

std::atomic<qor::BootState> bootstate{qor::BootState::off};
hashtab *registered_namespace_table = nullptr;
hashtab *registered_pointer_map = nullptr;

constexpr qlong pointer_map_slots = 3499;

void intern_boot_symbols() {
    for (const char *text : {"default", "object_clone", "methods", "stdargs", "all", "time", "#S",
                             "stylenames", "parentstyle"})
        gensym(text);
}

void register_container_classes() {
    symbol *nobox = qor::obex_keys().nobox;
    class_register(nobox, qor::linklist_class());
    class_register(nobox, qor::hashtab_class());
    class_register(nobox, qor::hashtab_entry_class());
}

// A family of a higher folder that has not installed itself yet makes
// nothing.
void run(void (*family)()) {
    if (family)
        family();
}

// Each family registers its own classes; the order matters.
void init_class_families() {
    const qor::ObexHooks &h = qor::obex_hooks();
    method_object_initclass();
    atomarray_initclass();
    attr_init();
    run(h.scheduler_init);
    reg_object_init();
    outlet_cache_init();
    object_reference_init();
    string_initclass();
    dictionary_initclass();
    obex_tester_initclass();
    run(h.sketch_image_init);
    run(h.obfile_init);
    run(h.object_refpage_init);
    quickmap_initclass();
    symobject_initclass();
    if (h.xmltree_init)
        h.xmltree_init();
    run(h.parameter_init);
    run(h.multigraph_init);
    run(h.dictobj_initclass);
    run(h.project_init);
}

} // namespace

namespace qor {

BootState obex_bootstate() { return bootstate.load(std::memory_order_acquire); }

hashtab *registered_namespaces() { return registered_namespace_table; }

hashtab *registered_pointers() { return registered_pointer_map; }

} // namespace qor

extern "C" {

qerr obex_init(void) {
    qor::BootState expected = qor::BootState::off;
    if (!bootstate.compare_exchange_strong(expected, qor::BootState::booting))
        return QERR_NONE;
    rand_setseed(0);
    rerand();
    class_messentries_init(qor::as_method(object_attr_getdump),
                           qor::as_method(object_attr_setvalueof));
    intern_boot_symbols();
    linklist_initclass();
    hashtab_initclass();
    if (class_registry_init() != QERR_NONE) {
        error("couldn't make class namespace");
        return QERR_GENERIC;
    }
    register_container_classes();
    registered_namespace_table = hashtab_new(0);
    if (!registered_namespace_table) {
        error("couldn't make registered object namespace");
        return QERR_GENERIC;
    }
    registered_pointer_map = hashtab_new(pointer_map_slots);
    init_class_families();
    bootstate.store(qor::BootState::complete, std::memory_order_release);
    return QERR_NONE;
}

qerr obex_shutdown(void) {
    const qor::ObexHooks &h = qor::obex_hooks();
    run(h.backgroundtask_terminate);
    if (h.object_refpage_free)
        h.object_refpage_free();
    run(h.parameter_free);
    if (!h.project_shutdown)
        return QERR_NONE;
    return h.project_shutdown();
}

} // extern "C"
