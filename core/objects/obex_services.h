/*
** core/objects/obex_services.h
** The entry points that the object system's boot and shut-down, object
** allocation and the free path call in other subsystems, and in parts of
** this one that register their classes themselves. Each is defined in its
** own subsystem's folder; several are still empty there.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* Classes of this subsystem, in boot order. */
QOR_API void atomarray_initclass(void);
QOR_API void attr_init(void);
QOR_API void reg_object_init(void);
QOR_API void outlet_cache_init(void);
QOR_API void object_reference_init(void);
QOR_API void string_initclass(void);
QOR_API void dictionary_initclass(void);
QOR_API void obex_tester_initclass(void);
QOR_API void symobject_initclass(void);

/* Attribute access: the attribute an object answers to by name (its own,
   then its class's), and the object that holds its storage. */
QOR_API object *object_attr_get(void *x, symbol *attrname);
QOR_API void *object_attr_gettarget(void *x, symbol *attrname);

/* Registration by name: what freeing an object needs of it. */
QOR_API qerr object_unregister(void *x);
QOR_API qerr object_detach_byptr(void *client, void *registered);
QOR_API qerr object_decrement_registered(void *x);

/* Scheduler and runtime (subsystem 2). */
QOR_API void scheduler_init(void);
QOR_API void multigraph_init(void);
QOR_API void backgroundtask_terminate(void);

/* Files (subsystem 3). */
QOR_API void obfile_init(void);
QOR_API qerr xmltree_init(void);

/* Drawing (subsystem 6). */
QOR_API void sketch_image_init(void);

/* Console (subsystem 10). */
QOR_API void object_consolepurge(void);

/* Parameters (subsystem 11). */
QOR_API void parameter_init(void);
QOR_API void parameter_free(void);
QOR_API qerr object_parameter_alloc(void *x);

/* Built-in object classes (subsystem 12). */
QOR_API void dictobj_initclass(void);

/* Projects (subsystem 15). */
QOR_API void project_init(void);
QOR_API qerr project_shutdown(void);

/* Reference pages (subsystem 16). */
QOR_API void object_refpage_init(void);
QOR_API void *object_refpage_free(void);

} // extern "C"

namespace qor {

/* The fresh-box flag of the object box (subsystem 5): set while the box
   makes the object from its text, so that the new object learns its box. */
void freshbox_set(bool fresh);
/* Reads and clears the flag. */
bool freshbox_take();

} // namespace qor
