/*
** qor/obex.h
** The object extension: a small table of named values every object may
** carry (its patcher and box, own attributes and methods, retain count,
** registration), per-object methods and attributes, sticky tables, the
** mutex object, namespaces, and the boot and shut-down of the object
** system.
*/
#ifndef QOR_OBEX_H
#define QOR_OBEX_H

#include "qor/class.h"

QOR_BEGIN_DECLS

/* Bits of the extension's flag word. */
enum obex_flag {
    OBEX_FLAG_SELFNOTIFY = 0x01,  /* object_notify also calls the object's own notify */
    OBEX_FLAG_REGISTERED = 0x02,  /* registered by name */
    OBEX_FLAG_HASCLIENTS = 0x04,  /* its registration has attached clients */
    OBEX_FLAG_SCHEDPURGE = 0x10,  /* freeing purges its clocks */
    OBEX_FLAG_QUEUEPURGE = 0x20,  /* freeing purges its queue elements */
    OBEX_FLAG_CONSOLEPURGE = 0x40 /* freeing first purges the console */
};

/* Entry flags of stored values (the hash-table flags). */
#define OBEX_STORE_OWNED 0x0 /* an object, freed with the extension */
#define OBEX_STORE_REF 0x2   /* never freed */
#define OBEX_STORE_RAW 0x4   /* raw memory, freed with sysmem_freeptr */

/* Extension access. The extension is a hash table (an object); it is
   handed out as an untyped pointer. */

QOR_API void *object_obex_get(void *x);
/* Stores the pointer where the object's class keeps it; -1 when the
   object cannot hold one. */
QOR_API qerr object_obex_set(void *x, void *obex);
/* Stores it in the object's inlet chain, making an extension container
   when the chain is empty. */
QOR_API qerr object_obex_set_sneaky(void *x, void *obex);
/* The extension, made when missing; null when the object cannot have one. */
QOR_API void *object_obex_enforce(void *x);

/* 0 when found, -1 when not (the out value is cleared first). */
QOR_API qerr object_obex_lookup(void *x, symbol *key, void **value);
QOR_API qerr object_obex_lookuplong(void *x, symbol *key, qlong *value);
QOR_API qerr object_obex_lookupsym(void *x, symbol *key, symbol **value);
/* "#P", "#B" and "#S" live only in the fixed record; "attributes" and
   "time" in both. */
QOR_API qerr object_obex_storeflags(void *x, symbol *key, void *value, qlong flags);
QOR_API qerr object_obex_store(void *x, symbol *key, void *value);
QOR_API qerr object_obex_storelong(void *x, symbol *key, qlong value);
QOR_API qerr object_obex_storesym(void *x, symbol *key, symbol *value);
/* Removes the key without freeing its value. */
QOR_API qerr object_obex_chuck(void *x, symbol *key);

/* Sends the message through the outlet stored under "dumpout": 0; when
   there is none, the lookup's result (-1 without the entry). */
QOR_API qerr object_obex_dumpout(void *x, symbol *selector, qlong argc, atom *argv);

/* The end of an extension, run by freeobject after the destructors. */
QOR_API void object_obex_free_internal(void *x);
/* Frees an extension and what it owns ("dumpout", "#P", "#B" excepted). */
QOR_API void obex_free(void *obex);
/* Kept in the interface; does nothing. */
QOR_API void object_obex_free(void);
/* Obsolete; only warns. */
QOR_API void object_obex_quickref(void *x, qlong *count, symbol **names);

/* Flags */

QOR_API qlong object_obex_flags_get(void *x);
QOR_API qerr object_obex_autostimulate_set(void *x, qlong flag);
QOR_API qerr object_obex_needsschedpurge_set(void *x, qlong flag);
QOR_API qerr object_obex_needsqueuepurge_set(void *x, qlong flag);
QOR_API qlong object_obex_needsconsolepurge_get(void *x);
/* The object's "notify" function, looked up once per object; null when
   it has none. */
QOR_API method object_obex_notify_get(void *x);

/* Per-object methods and attributes */

/* Argument types follow the name, ended by 0 (at most seven). */
QOR_API qerr object_addmethod(void *x, method m, const char *name, ...);
QOR_API qerr object_deletemethod(void *x, symbol *s);
QOR_API qerr object_chuckmethod(void *x, symbol *s);
QOR_API qerr object_addattr(void *x, object *attr);
QOR_API qerr object_deleteattr(void *x, symbol *attrname);
QOR_API qerr object_chuckattr(void *x, symbol *attrname);
/* Stores value under key in the extension's table named by stickyname. */
QOR_API qerr object_sticky(void *x, symbol *stickyname, symbol *key, object *value);
/* A null key or "all" removes the whole table. */
QOR_API qerr object_sticky_clear(void *x, symbol *stickyname, symbol *key);

/* Namespaces: the empty symbol when there is none. */
QOR_API symbol *class_namespace(qorclass *c);
QOR_API symbol *object_namespace(void *x);

/* Mutex object: an object owning one system mutex (flags 2: recursive). */
QOR_API qerr mutex_object_init(void);
QOR_API object *mutex_object_new(qlong flags);
QOR_API void mutex_object_free(object *x);

/* Extension container: holds the extension of an object without inlets. */
QOR_API qerr obex_container_init(void);
QOR_API object *obex_container_new(void *owner);

/* Nonzero: the registry and the extension post their diagnostic lines. */
QOR_API extern int16_t g_qor_debug;

/* Boot and shut-down of the object system, in their fixed order. The
   second and later calls of obex_init return 0 at once. */
QOR_API qerr obex_init(void);
QOR_API qerr obex_shutdown(void);

QOR_END_DECLS

#endif
