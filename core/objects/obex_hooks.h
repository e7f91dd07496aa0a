/*
** core/objects/obex_hooks.h
** What the object system's boot, shut-down, allocation and free path ask
** of the folders above it. Each folder fills its slots when the library
** loads; a null slot is a service not built yet, and the object system
** does without it as noted.
*/
#pragma once

#include "qor/types.h"

namespace qor {

struct ObexHooks {
    // Class families made at boot, in the boot's order; null: none made.
    void (*scheduler_init)();
    void (*sketch_image_init)();
    void (*obfile_init)();
    void (*object_refpage_init)();
    qerr (*xmltree_init)();
    void (*parameter_init)();
    void (*multigraph_init)();
    void (*dictobj_initclass)();
    void (*project_init)();
    // Shut-down; null: nothing to release.
    void (*backgroundtask_terminate)();
    void *(*object_refpage_free)();
    void (*parameter_free)();
    qerr (*project_shutdown)(); // null: QERR_NONE
    // A new instance of a parameter-enabled class; null: no parameter state.
    qerr (*object_parameter_alloc)(void *x);
    // An object flagged for the console is freed; null: nothing to purge.
    void (*object_consolepurge)();
    // Reads and clears the object box's fresh-box flag; null: never set.
    bool (*freshbox_take)();
};

ObexHooks &obex_hooks();

} // namespace qor
