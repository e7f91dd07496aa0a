/*
** dataview/inspector/fifo.h
** The recent-items list ("fifo"): at most a fixed number of items, newest
** first; a new item past the capacity pushes the oldest out. Items are
** plain pointers (the inspector's are attribute-name symbols) that the
** list never frees. Internal to the program: plug-ins do not reach these.
*/
#pragma once

#include "qor/linklist.h"
#include "qor/types.h"

struct fifo {
    object ob;
    linklist *items; /* newest at index 0 */
    qlong capacity;
    qlong holdsreferences; /* 1: items are taken out, never freed */
};

/* Makes the class "fifo" in "nobox"; fifo_new calls it on first use. */
void fifo_initclass();
fifo *fifo_new(qlong capacity);
void fifo_free(fifo *x);
qlong fifo_getitemcount(fifo *x);
/* Puts the item first; the item pushed out past the capacity, or null. */
void *fifo_add(fifo *x, void *item);
/* The newest already: nothing. Elsewhere in the list: moved to the front,
   nothing pushed out. Else as fifo_add. */
void *fifo_add_unique(fifo *x, void *item);
void fifo_deleteindex(fifo *x, qlong index);
void fifo_clear(fifo *x);
qlong fifo_contains(fifo *x, void *item);
/* All items newest first, in a new block the caller frees. */
void fifo_getall_newestfirst(fifo *x, qlong *count, void ***items);
/* One symbol atom per item, newest first, in a new array the caller
   frees; an empty list leaves both outputs as they were. */
void fifo_symbols_toatoms_newestfirst(fifo *x, qlong *count, atom **atoms);
/* Flag bits of fifo_symbols_fromatoms. */
enum {
    FIFO_FROMATOMS_UNIQUE = 2,   /* add with fifo_add_unique */
    FIFO_FROMATOMS_REVERSED = 4, /* first atom added first, so it ends oldest */
};
/* Adds the symbols of the atoms; without FIFO_FROMATOMS_REVERSED the
   list then reads in the atoms' order. Atoms that hold no symbol are
   skipped. */
void fifo_symbols_fromatoms(fifo *x, qlong count, atom *atoms, qlong flags);
