/*
** browser/userhistory.h
** The user history: per history class (such as "newobj"), the names the
** user used, newest first, each stamped with the class's use counter.
** Kept in memory for the run; the history file is not read or written
** yet, so a new run starts empty.
*/
#pragma once

#include "qor/types.h"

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

/* Makes the tables; once. */
void userhistory_init(void);
/* Moves text to the front of the class's history with the next stamp;
   null arguments are ignored (other may be null: the empty symbol). */
void userhistory_add(symbol *historyclass, symbol *text, symbol *kind, symbol *other);
/* Every entry of the class whose text contains text (case-sensitive), in
   history order, as a new array the caller frees with sysmem_freeptr
   (null when none). A class never used leaves both outputs untouched. */
void userhistory_search(symbol *historyclass, const char *text, qlong *count,
                        historyentry **entries);
/* Forgets every class; for tests and a reset of the history. */
void userhistory_clear(void);

} // extern "C"
