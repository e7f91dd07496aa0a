/*
** browser/owners/querykind.h
** The "querykind" class: a named, labelled way of listing names from the
** content index. Whoever lists objects by kind hands query kinds around
** and asks them for their rows ("execute") and their label ("getlabel").
*/
#pragma once

#include "qor/types.h"

extern "C" {

struct _querykind;
typedef struct _querykind querykind;

/* What "execute" runs: fills *result with a database result whose rows'
   first two fields are a name and a label; 0, or nonzero for no rows
   (the result is then freed when one was made). names and labels are the
   execute call's own outs, handed through. */
typedef qlong (*querykind_executefn)(querykind *x, object **result, symbol ***names,
                                     symbol ***labels);

/* Registers "querykind" in "nobox" (once). */
void querykind_initclass(void);

/* A new query kind: object_new(gensym("nobox"), gensym("querykind"),
   name, label, execute function, extra word); every argument kept as it
   is. */
querykind *querykind_new(symbol *name, symbol *label, querykind_executefn fn, void *extra);

/* The message "execute": *count the rows of the function's result, with
   *names (and *labels when given) new arrays of that many symbols the
   caller frees with sysmem_freeptr; 0 rows and nothing allocated when the
   function fails or finds nothing. */
void querykind_execute(querykind *x, qlong *count, symbol ***names, symbol ***labels);

/* The message "getlabel". */
void querykind_getlabel(querykind *x, symbol **label);

/* The name and extra word given at construction. */
symbol *querykind_getname(querykind *x);
void *querykind_getextra(querykind *x);

} // extern "C"
