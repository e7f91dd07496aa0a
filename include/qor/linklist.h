/*
** qor/linklist.h
** The linked list: an ordered container of item pointers (usually objects),
** guarded by a lock chosen at creation, that may be walked while the walk's
** callbacks add, remove or free items of the same list.
*/
#ifndef QOR_LINKLIST_H
#define QOR_LINKLIST_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Ownership flags of a list and of its elements (shared by every container):
** an item that leaves a list is freed with freeobject unless one of these is set. */
enum linklist_ownership {
    LINKLIST_REFERENCE = 1, /* held by reference, never freed */
    LINKLIST_DATA = 2,      /* not an object, never freed */
    LINKLIST_RAWMEMORY = 4  /* a memory block, freed with sysmem_freeptr */
};

/* Lock kinds (the list's locktype). Any other value: no lock. */
enum linklist_locktype {
    LINKLIST_LOCK_MUTEX = 0,
    LINKLIST_LOCK_RWLOCK = 1,
    LINKLIST_LOCK_NONE = 2
};

/* Flag of linklist_prune: remove without freeing the item. */
#define LINKLIST_PRUNE_CHUCK 1

typedef struct _linklist_element {
    void *item; /* null for an element emptied during a walk */
    struct _linklist_element *next;
    struct _linklist_element *prev;
    qlong flags;  /* ownership flags of this element */
    qlong marked; /* emptied during a walk, waits for the sweep */
} linklist_element;

struct _linklist_walk;

struct _linklist {
    object l_ob;
    qlong l_count; /* marked elements included */
    linklist_element *l_head;
    linklist_element *l_tail;
    qlong l_readonly; /* a mutex list then takes no lock at all */
    void *l_lock;     /* the mutex or read-write lock, by l_locktype */
    linklist_element *l_position;
    qlong l_flags;
    linklist_element *l_visiting; /* element of the innermost walk */
    int32_t l_iterating;          /* walks in progress; atomic */
    qlong l_sweep;                /* marked elements wait for the sweep */
    intptr_t l_locktype;
    /* Bookkeeping that keeps every walk off freed elements. */
    struct _linklist_walk *l_walks; /* walks in progress, innermost first */
    linklist_element *l_orphans;    /* cleared during a walk, freed by the sweep */
    qlong l_edits; /* write-side entries so far; a walk between two calls compares it */
};
typedef struct _linklist linklist;

/* A walk's callback, or a search test: (item, data); non-zero stops or matches. */
typedef qlong (*linklist_fun)(void *item, void *data);
/* An ordering: non-zero when a may stand before b. */
typedef qlong (*linklist_cmp)(void *a, void *b);

/* Creation and destruction */
QOR_API linklist *linklist_new(void);
QOR_API linklist *linklist_new_locktype(qlong locktype);
QOR_API linklist *linklist_new_readonly(qlong readonly);
QOR_API void linklist_free(linklist *x);
QOR_API void linklist_chuck(linklist *x);

/* Reading */
QOR_API qlong linklist_getsize(linklist *x);
QOR_API void *linklist_getindex(linklist *x, qlong index);
QOR_API qlong linklist_objptr2index(linklist *x, void *item);
QOR_API qlong linklist_makearray(linklist *x, void **array, qlong size);
QOR_API qlong linklist_makeatomarray(linklist *x, atom *atoms, qlong size);
QOR_API void linklist_next(linklist *x, void *item, void **out);
QOR_API void linklist_prev(linklist *x, void *item, void **out);
QOR_API void linklist_last(linklist *x, void **out);
QOR_API qlong linklist_getflags(linklist *x);
QOR_API qlong linklist_getobjptrflags(linklist *x, void *item);
QOR_API qlong linklist_isiterating(linklist *x);
QOR_API linklist_element *linklist_objptr2nodeptr(linklist *x, void *item);
QOR_API qlong linklist_findfirst_hashkey(linklist *x, void **out, void *key);

/* Searching; the test runs under the list's lock and must not lock the list */
QOR_API qlong linklist_findfirst(linklist *x, void **out, linklist_fun test, void *data);
QOR_API void linklist_findall(linklist *x, linklist **out, linklist_fun test, void *data);
QOR_API qlong linklist_match(void *a, void *b);
QOR_API qlong linklist_issorted(linklist *x, linklist_cmp cmp);

/* Changing */
QOR_API qlong linklist_append(linklist *x, void *item);
QOR_API qlong linklist_append_nolock(linklist *x, void *item);
QOR_API qlong linklist_append_unique(linklist *x, void *item);
QOR_API qlong linklist_insertindex(linklist *x, void *item, qlong index);
QOR_API qlong linklist_insert_sorted(linklist *x, void *item, linklist_cmp cmp);
QOR_API linklist_element *linklist_insertafterobjptr(linklist *x, void *item, void *ref);
QOR_API linklist_element *linklist_insertbeforeobjptr(linklist *x, void *item, void *ref);
QOR_API linklist_element *linklist_moveafterobjptr(linklist *x, void *item, void *ref);
QOR_API linklist_element *linklist_movebeforeobjptr(linklist *x, void *item, void *ref);
QOR_API qlong linklist_substitute(linklist *x, void *old, void *replacement);
QOR_API void linklist_swap(linklist *x, qlong a, qlong b);
QOR_API void linklist_reverse(linklist *x);
QOR_API void linklist_rotate(linklist *x, qlong n);
QOR_API void linklist_shuffle(linklist *x);
QOR_API void linklist_sort(linklist *x, linklist_cmp cmp);
QOR_API void linklist_readonly(linklist *x, qlong readonly);
QOR_API void linklist_flags(linklist *x, qlong flags);
QOR_API void linklist_objptrflags(linklist *x, void *item, qlong flags);

/* Removing */
QOR_API qlong linklist_deleteindex(linklist *x, qlong index);
QOR_API qlong linklist_chuckindex(linklist *x, qlong index);
QOR_API qerr linklist_deleteobject(linklist *x, void *item);
QOR_API qerr linklist_chuckobject(linklist *x, void *item);
QOR_API qlong linklist_deleteptr(linklist *x, linklist_element *element);
QOR_API qlong linklist_chuckptr(linklist *x, linklist_element *element);
QOR_API qlong linklist_removenode(linklist *x, linklist_element *element);
QOR_API qlong linklist_removenode_nolock(linklist *x, linklist_element *element);
QOR_API void linklist_clear(linklist *x);
QOR_API void linklist_prune(linklist *x, linklist_fun test, void *data, qlong flags);

/* Walks: the lock is released around every call, so calls may change the list */
QOR_API qerr linklist_funall(linklist *x, linklist_fun fn, void *data);
QOR_API qlong linklist_funall_break(linklist *x, linklist_fun fn, void *data);
QOR_API qerr linklist_methodall(linklist *x, symbol *selector, ...);
QOR_API void *linklist_methodindex(linklist *x, qlong index, symbol *selector, ...);
/* The same with the words spelled out, for callers that cannot pass a
   variable argument list: eight to every item, seven to the one at index
   (its method's result, or null when there is none). Nothing is sent to
   a list whose items are not objects. */
QOR_API qerr linklist_methodall_imp(linklist *x, symbol *selector, void *p1, void *p2, void *p3,
                                    void *p4, void *p5, void *p6, void *p7, void *p8);
QOR_API void *linklist_methodindex_imp(linklist *x, qlong index, symbol *selector, void *p1,
                                       void *p2, void *p3, void *p4, void *p5, void *p6,
                                       void *p7);
QOR_API qlong linklist_funindex(linklist *x, qlong index, linklist_fun fn, void *data);

/* Makes the class "linklist" (once); the object system's boot registers it. */
QOR_API void linklist_initclass(void);

QOR_END_DECLS

#endif
