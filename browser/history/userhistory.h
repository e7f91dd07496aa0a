/*
** browser/history/userhistory.h
** The typing history: per history class (such as "newobj"), the names the
** user used, newest first, each stamped with the class's use counter;
** read from "userhistory.qorpref" on first use, written at shut-down.
*/
#pragma once

#include "qor/types.h"

struct _dictionary;

extern "C" {

/* One entry as a search answers it. The header makes the record look
   like the entry objects it stands for; nothing reads it. */
typedef struct _historyentry {
    object ob;
    symbol *text;
    symbol *kind;
    symbol *othertext; /* the empty symbol when none */
    qlong date;        /* the class's use counter when last used */
} historyentry;

/* Makes the tables and, on the first call of the run, restores the file. */
void userhistory_init(void);
/* Moves text to the front of the class's history with the next stamp;
   null arguments are ignored (other may be null: the empty symbol). */
void userhistory_add(symbol *historyclass, symbol *text, symbol *kind, symbol *other);
/* Every entry of the class whose text contains text (case-sensitive), in
   history order, as a new array the caller frees with sysmem_freeptr
   (null when none). A class never used leaves both outputs untouched. */
void userhistory_search(symbol *historyclass, const char *text, qlong *count,
                        historyentry **entries);
/* Writes "userhistory.qorpref" into the preferences folder; nothing is
   written while the history is empty or there is no such folder. */
void userhistory_save(void);
/* Forgets every class; for tests and a reset of the history. */
void userhistory_clear(void);

} // extern "C"

namespace qor::history {

/* Reads "userhistory.qorpref" again into the tables (what the first use
   does once); a missing file reads as nothing. */
void userhistory_restore(void);
/* The same from the file of that name in another folder. */
void userhistory_restorefile(int16_t folder);
/* Replaces the lists of the classes the dictionary holds: entries that
   lack a text or kind symbol, and a text met again, are passed over.
   Answers how many were passed over. */
qlong userhistory_restorefrom(struct _dictionary *d);
/* The history as the file holds it; the caller frees it. */
struct _dictionary *userhistory_todictionary(void);

} // namespace qor::history
