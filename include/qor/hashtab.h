/*
** qor/hashtab.h
** The hash table: a fixed, odd number of slots, each a linked list of entry
** objects, keyed by pointer value (symbols, objects).
*/
#ifndef QOR_HASHTAB_H
#define QOR_HASHTAB_H

#include "qor/linklist.h"

QOR_BEGIN_DECLS

/* Table and entry flags. 1, 2 and 4 are the ownership flags of linklist.h. */
enum hashtab_flag {
    HASHTAB_REFERENCE = 1,         /* values are held by reference, never freed */
    HASHTAB_DATA = 2,              /* values are not objects, never freed */
    HASHTAB_RAWMEMORY = 4,         /* values are memory blocks (sysmem_freeptr) */
    HASHTAB_SILENT = 0x100,        /* no notifications */
    HASHTAB_DUPLICATE = 0x20000000 /* storeflags: add an entry even when the key is there */
};

/* The slot count of hashtab_new(0). */
#define HASHTAB_DEFAULT_SLOTS 59

struct _hashtab {
    object t_ob;
    qlong t_slotcount;  /* always odd */
    linklist **t_slots; /* a bucket list per slot, made on first store */
    qlong t_readonly;   /* handed to every bucket */
    qlong t_flags;
    void *t_extra; /* not interpreted by the table */
};
typedef struct _hashtab hashtab;

struct _hashtab_entry {
    object e_ob;
    void *e_key;
    void *e_value;
    qlong e_flags; /* as the table flags; HASHTAB_DUPLICATE is never stored */
    hashtab *e_owner;
};
typedef struct _hashtab_entry hashtab_entry;

/* Called on each entry (hashtab_funall) or value (hashtab_objfunall, hashtab_findfirst). */
typedef qlong (*hashtab_fun)(void *item, void *data);

/* Creation and destruction */
QOR_API hashtab *hashtab_new(qlong slotcount);
QOR_API void hashtab_free(hashtab *x);
QOR_API qerr hashtab_chuck(hashtab *x);
QOR_API qerr hashtab_clear(hashtab *x);

/* Storing */
QOR_API qerr hashtab_storeflags(hashtab *x, void *key, void *value, qlong flags);
QOR_API qerr hashtab_store(hashtab *x, void *key, void *value);
QOR_API qerr hashtab_storelong(hashtab *x, void *key, qlong number);
QOR_API qerr hashtab_storesym(hashtab *x, void *key, symbol *value);
QOR_API qerr hashtab_store_safe(hashtab *x, void *key, void *value);

/* Looking up */
QOR_API qerr hashtab_lookup(hashtab *x, void *key, void **value);
QOR_API qerr hashtab_lookuplong(hashtab *x, void *key, qlong *number);
QOR_API qerr hashtab_lookupsym(hashtab *x, void *key, symbol **value);
QOR_API qerr hashtab_lookupentry(hashtab *x, void *key, hashtab_entry **entry);
QOR_API qerr hashtab_lookupflags(hashtab *x, void *key, void **value, qlong *flags);
QOR_API qlong hashtab_getkeyflags(hashtab *x, void *key);
QOR_API qerr hashtab_keyflags(hashtab *x, void *key, qlong flags);

/* Removing */
QOR_API qerr hashtab_delete(hashtab *x, void *key);
QOR_API qerr hashtab_chuckkey(hashtab *x, void *key);

/* Walking: slot order, then bucket order */
QOR_API qerr hashtab_funall(hashtab *x, hashtab_fun fn, void *data);
QOR_API qerr hashtab_funall_sorted(hashtab *x, hashtab_fun fn, void *data, linklist_cmp cmp);
QOR_API qerr hashtab_objfunall(hashtab *x, hashtab_fun fn, void *data);
QOR_API qerr hashtab_methodall(hashtab *x, symbol *selector, ...);
/* The same with the seven words spelled out, for callers that cannot
   pass a variable argument list. */
QOR_API qerr hashtab_methodall_imp(hashtab *x, symbol *selector, void *p1, void *p2, void *p3,
                                   void *p4, void *p5, void *p6, void *p7);
QOR_API qerr hashtab_findfirst(hashtab *x, void **value, hashtab_fun test, void *data);

/* Bulk access */
QOR_API qlong hashtab_getsize(hashtab *x);
QOR_API qerr hashtab_getkeys(hashtab *x, qlong *count, symbol ***keys);
QOR_API linklist *hashtab_tolinklist(hashtab *x, linklist *list);
QOR_API linklist *hashtab_entriestolinklist(hashtab *x, linklist *list);
QOR_API void hashtab_print(hashtab *x);
QOR_API void hashtab_readonly(hashtab *x, qlong readonly);
QOR_API void hashtab_flags(hashtab *x, qlong flags);
QOR_API qlong hashtab_getflags(hashtab *x);

/* Entries */
QOR_API hashtab_entry *hashtab_entry_new(void *key, void *value);
QOR_API void hashtab_entry_free(hashtab_entry *x);
QOR_API void *hashtab_entry_forward(hashtab_entry *x, symbol *selector, ...);
QOR_API void hashtab_entry_objfun(hashtab_entry *x, hashtab_fun fn, void *data);
QOR_API void hashtab_entry_null(hashtab_entry *x);

/* Makes the classes "hashtab" and "hashtab_entry" (once); the object system's
** boot registers them. */
QOR_API void hashtab_initclass(void);

QOR_END_DECLS

#endif
