/*
** qor/commonsyms.h
** The common-symbols table: pre-made symbols that every subsystem and every
** external object reads by a fixed slot number. The slot order is part of
** the plug-in interface and never changes.
*/
#ifndef QOR_COMMONSYMS_H
#define QOR_COMMONSYMS_H

#include "qor/types.h"

QOR_BEGIN_DECLS

#define COMMON_SYMBOLS_SLOTS 1454
/* What word 0 of the table holds. */
#define COMMON_SYMBOLS_WORD0 500

/* One memory block of 64-bit words: word 0, then slot n in word n. */
typedef struct common_symbols_table {
    qlong cs_word0;
    symbol *cs_slots[COMMON_SYMBOLS_SLOTS]; /* slot n at cs_slots[n - 1] */
} common_symbols_table;

/* Slot n (1 to COMMON_SYMBOLS_SLOTS) of a table. */
#define COMMON_SYMBOL(table, n) ((table)->cs_slots[(n)-1])

/* Builds the table once; later calls do nothing. */
QOR_API void common_symbols_init(void);
/* The table, built first when it does not exist yet. */
QOR_API common_symbols_table *common_symbols_gettable(void);

QOR_END_DECLS

#endif
